/*
 * Shows the text screen in an SDL window and turns SDL's events into the program's input events.
 * Present compares the new screen with the one last drawn, draws the changed cells into a 32-bit
 * surface and sends the touched rectangles to the display. WaitEvent hands out queued input first,
 * then fetches SDL events through NextSdlEvent, which also blinks the cursor, and lets Handle
 * queue what they mean. Drawing and input share the last screen, the cursor mark and the repaint
 * flag. Open comes before everything else, and closing the window ends the process.
 */
#include "platform/window/window_console.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/child_process.h"
#include "platform/sound/millisecond_clock.h"
#include "platform/terminal/exit_guard.h"
#include "platform/window/sdl_video.h"
#include "platform/window/window_input.h"
#include "support/visible_text.h"

namespace vexo::platform {
namespace {

constexpr int kPictureWidth = kScreenColumns * kGlyphWidth;
// The colour text mode's cursor blinks every 16 frames at 70 Hz: on for 8, off for 8.
constexpr std::uint64_t kCursorPhaseMs = 8 * 1000 / 70;
// The BIOS's bell on the speaker: 896 Hz (the timer divisor 1331), held briefly.
constexpr std::uint16_t kBellHz = 896;
constexpr int kBellMs = 125;
// What the screen of a finished child program shows: light grey on black.
constexpr Cell kChildScreenCell{' ', 0x07};
// A shell reports death by a signal as 128 plus its number, so SIGHUP (1) gives 129.
constexpr int kHangUpExitCode = 128 + SIGHUP;

WindowConsole* g_open = nullptr;  // the one open window

// Where the cursor is drawn, if anywhere.
struct CursorMark {
  bool on = false;
  int col = 0, row = 0;
  friend bool operator==(const CursorMark&, const CursorMark&) = default;
};

}  // namespace

struct WindowConsole::Impl {
  WindowOptions options;
  BitmapFont font;
  SteadyMillisecondClock steady;
  // Points at the member above unless the options supply a clock, so an Impl must stay where it
  // was built. A supplied clock has to outlive the console.
  MillisecondClock* blinkClock = &steady;

  SDL_Window* window = nullptr;
  // Set once InitSdlVideo has succeeded, so that Close takes the video down once, even after an
  // opening that failed halfway.
  bool videoUp = false;
  // The surface drawn on: the window's own when its pixels are 32 bits,
  // otherwise a 32-bit copy blitted to it.
  SDL_Surface* windowSurface = nullptr;
  // The size the surface had when it was taken, for TakeSurface to notice a change.
  int surfaceW = 0, surfaceH = 0;
  SDL_Surface* shadow = nullptr;
  std::array<Uint32, 16> palette{};
  PicturePlace place;

  TextScreen shown;  // what the window shows (when fullRepaint is false)
  CursorMark cursor;
  // While set, Draw paints all cells without comparing them with `shown`.
  bool fullRepaint = true;
  std::vector<SDL_Rect> rects;  // the parts of the window drawn by one Present

  WindowKeyboard keyboard;
  WindowMouse mouse;
  std::deque<InputEvent> pending;
  bool mouseOn = true;
  int pointerX = 0, pointerY = 0;  // the pointer's last position in the window
  // Set between SuspendForChild and ResumeAfterChild; without it WaitAfterChild and
  // ResumeAfterChild do nothing.
  bool suspended = false;

  ~Impl() { Close(); }
  bool OpenWindow(std::string* error);
  void Close();

  // --- drawing ---
  bool TakeSurface();
  SDL_Surface* DrawingSurface() const { return shadow != nullptr ? shadow : windowSurface; }
  CursorMark CursorWanted(const TextScreen& s) const;
  void DrawCell(int col, int row, Cell c, bool withCursor);
  void Draw(const TextScreen& s);
  void Show();
  void Repaint();

  // --- input ---
  bool NextSdlEvent(SDL_Event& ev, std::optional<std::uint64_t> until);
  void Handle(const SDL_Event& ev);
  void HandleWindowEvent(const SDL_WindowEvent& ev);
  void PointerAt(int x, int y, int& col, int& row);
  void ToggleFullScreen();
  [[noreturn]] void HangUp();
};

// --- opening and closing ---

std::unique_ptr<WindowConsole> WindowConsole::Open(const WindowOptions& options,
                                                   std::string* error) {
  if (g_open != nullptr) {
    if (error) *error = "a window is open already";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  if (options.blinkClock != nullptr) impl->blinkClock = options.blinkClock;
  impl->mouseOn = options.mouse;
  // LoadPsfFont writes its reason without a null check, while the caller's `error` may be null, so
  // the reason goes to a local string first.
  std::string fontError;
  std::optional<BitmapFont> font =
      LoadPsfFont(options.fontPath.empty() ? kVgaFontPath : options.fontPath, &fontError);
  if (!font) {
    if (error) *error = fontError + " (Debian package console-data)";
    return nullptr;
  }
  impl->font = std::move(*font);
  // The font has to be in place by now, because its height sets the window's size.
  if (!impl->OpenWindow(error)) return nullptr;
  ExitGuard::CatchQuitSignals();
  auto console = std::unique_ptr<WindowConsole>(new WindowConsole(std::move(impl)));
  // Set last, so that a failed opening leaves the way free for another try.
  g_open = console.get();
  return console;
}

WindowConsole::WindowConsole(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WindowConsole::~WindowConsole() {
  impl_->Close();
  if (g_open == this) g_open = nullptr;
}

bool WindowConsole::Impl::OpenWindow(std::string* error) {
  if (!InitSdlVideo(error)) return false;
  videoUp = true;
  const int pictureH = kScreenRows * font.height;
  // Zero or a negative scale means the largest that fits the display; a request of 12 is cut to 8.
  const int scale = options.scale > 0
                        ? std::clamp(options.scale, kMinPixelScale, kMaxPixelScale)
                        : LargestScaleOnDisplay(kPictureWidth, pictureH, kMaxPixelScale);
  const std::string title(options.programName);
  window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            kPictureWidth * scale, pictureH * scale, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    // The message is read before Close, whose own SDL calls could replace it.
    if (error) *error = std::string("SDL cannot open a window: ") + SDL_GetError();
    Close();
    return false;
  }
  // The smallest size is the picture at scale 1, 640 x 400 with a 16-line font.
  SDL_SetWindowMinimumSize(window, kPictureWidth, pictureH);
  if (!TakeSurface()) {
    if (error) *error = std::string("SDL cannot draw in the window: ") + SDL_GetError();
    Close();
    return false;
  }
  // The PC's pointer is drawn in the cells; the system's would cover it.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  // Until the first Present this shows a default TextScreen: blanks with the cursor at the top
  // left.
  Repaint();
  return true;
}

// Runs from a failed opening, HangUp and both destructors, so each handle is cleared and a second
// call finds nothing to do. The shadow is freed here, but the window's surface belongs to SDL and
// is just forgotten. The window goes before the video that carries it.
void WindowConsole::Impl::Close() {
  if (shadow != nullptr) SDL_FreeSurface(shadow);
  shadow = nullptr;
  windowSurface = nullptr;
  if (window != nullptr) {
    SDL_StopTextInput();
    SDL_ShowCursor(SDL_ENABLE);
    SDL_DestroyWindow(window);
  }
  window = nullptr;
  if (videoUp) QuitSdlVideo();
  videoUp = false;
}

// --- drawing ---

// The window's surface as it is now; a new one (the window changed size or
// went full screen) places the picture afresh and is drawn in full.
bool WindowConsole::Impl::TakeSurface() {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (s == nullptr) return false;
  // An unchanged surface keeps its pixels, palette and placing. The size is compared as well as
  // the pointer, since a new surface may get the old one's address.
  if (s == windowSurface && s->w == surfaceW && s->h == surfaceH) return true;
  windowSurface = s;
  surfaceW = s->w;
  surfaceH = s->h;
  if (shadow != nullptr) SDL_FreeSurface(shadow);
  shadow = nullptr;
  // DrawCell writes 32-bit pixels, so a window with, say, 16-bit ones needs a copy that Show
  // converts. The copy has the window's size and is made again with each new surface.
  if (s->format->BytesPerPixel != 4) {
    shadow = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_XRGB8888);
    if (shadow == nullptr) return false;
  }
  // Colours are mapped for the surface drawn on, which is the shadow when there is one.
  const SDL_PixelFormat* format = DrawingSurface()->format;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = SDL_MapRGB(format, kPcPalette[i].r, kPcPalette[i].g, kPcPalette[i].b);
  }
  place = FitPicture(s->w, s->h, kPictureWidth, kScreenRows * font.height, kMaxPixelScale);
  fullRepaint = true;
  return true;
}

// A phase lasts 114 ms (8000 / 70, rounded down): at 100 ms the quotient is 0 and the cursor
// shows, at 150 ms it is 1 and the cursor is off, at 230 ms it is 2 and it shows again. All
// invisible cases give the same empty mark, so comparing two of them asks for no drawing.
CursorMark WindowConsole::Impl::CursorWanted(const TextScreen& s) const {
  const bool visible = s.cursorShape == CursorShape::kNormal &&
                       TextScreen::Contains(s.cursorCol, s.cursorRow) &&
                       (blinkClock->NowMs() / kCursorPhaseMs) % 2 == 0;
  return visible ? CursorMark{true, s.cursorCol, s.cursorRow} : CursorMark{};
}

void WindowConsole::Impl::DrawCell(int col, int row, Cell c, bool withCursor) {
  SDL_Surface* s = DrawingSurface();
  // SDL's pitch is in bytes and the view's in pixels, hence the division by 4.
  const PixelView<Uint32> view{static_cast<Uint32*>(s->pixels), s->pitch / 4, s->w, s->h};
  DrawCellPixels(view, place, col, row, c, font, palette, withCursor);
}

// Draws what differs from what the window shows (everything after a
// repaint), and notes the parts of the window drawn.
void WindowConsole::Impl::Draw(const TextScreen& s) {
  rects.clear();
  SDL_Surface* surface = DrawingSurface();
  // Remembered so that the unlock below matches a lock that was really taken.
  const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
  // Also clears the margins around the picture, which no cell covers.
  if (fullRepaint) SDL_FillRect(surface, nullptr, palette[0]);
  // The blink clock is read once for the whole drawing, so the phase cannot flip between two
  // cells.
  const CursorMark want = CursorWanted(s);
  const int cellW = kGlyphWidth * place.scale, cellH = font.height * place.scale;
  for (int row = 1; row <= kScreenRows; ++row) {
    int first = 0, last = 0;
    for (int col = 1; col <= kScreenColumns; ++col) {
      const bool cursorHere = want.on && want.col == col && want.row == row;
      // The cell the cursor has left is drawn again even with the same content, or the old
      // underline would stay.
      const bool cursorWas = cursor.on && cursor.col == col && cursor.row == row;
      if (!fullRepaint && s.at(col, row) == shown.at(col, row) && cursorHere == cursorWas) {
        continue;
      }
      DrawCell(col, row, s.at(col, row), cursorHere);
      if (first == 0) first = col;
      last = col;
    }
    // One rectangle spans the row's first to last changed cell: changes in columns 3 and 70 give
    // 68 cells. The unchanged ones between them can be sent too, since the surface still holds
    // their pixels. The same goes for the sides of a union of rows with different spans.
    if (first != 0 && !fullRepaint) {
      const SDL_Rect r{place.left + (first - 1) * cellW, place.top + (row - 1) * cellH,
                       (last - first + 1) * cellW, cellH};
      // Rows changed one below the other go to the display as one rectangle.
      if (!rects.empty() && rects.back().y + rects.back().h == r.y) {
        SDL_UnionRect(&rects.back(), &r, &rects.back());
      } else {
        rects.push_back(r);
      }
    }
  }
  if (locked) SDL_UnlockSurface(surface);
  // The whole surface is sent, margins included, in place of rectangles for the rows.
  if (fullRepaint) rects.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
  shown = s;
  cursor = want;
  fullRepaint = false;
}

// Sends the parts drawn to the display.
void WindowConsole::Impl::Show() {
  // Only what lies inside the window is sent.
  const SDL_Rect whole{0, 0, surfaceW, surfaceH};
  // The list is compacted in place: `kept` does not get ahead of the loop, so no rectangle is
  // overwritten before it has been read.
  std::size_t kept = 0;
  for (const SDL_Rect& r : rects) {
    SDL_Rect inside;
    if (SDL_IntersectRect(&r, &whole, &inside)) rects[kept++] = inside;
  }
  rects.resize(kept);
  if (rects.empty()) return;
  if (shadow != nullptr) {
    for (SDL_Rect r : rects) {
      // SDL writes the clipped rectangle back to the destination argument, so it gets a copy of
      // its own.
      SDL_Rect to = r;
      SDL_BlitSurface(shadow, &r, windowSurface, &to);
    }
  }
  SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
}

// Draws the last screen again when the window, not the program, caused the change. Draw assigns
// its argument to `shown`, so it is given a copy.
void WindowConsole::Impl::Repaint() {
  if (!TakeSurface()) return;
  fullRepaint = true;
  TextScreen s = shown;
  Draw(s);
  Show();
}

void WindowConsole::Present(const TextScreen& screen) {
  Impl& w = *impl_;
  // The surface is taken afresh each time, because the window may have changed size since the last
  // drawing; a new one makes Draw paint everything.
  if (w.window == nullptr || !w.TakeSurface()) return;
  w.Draw(screen);
  w.Show();
}

// --- input ---

void WindowConsole::Impl::PointerAt(int x, int y, int& col, int& row) {
  // Kept for the wheel, which Handle places at the pointer's last position.
  pointerX = x;
  pointerY = y;
  CellAtPixel(place, font.height, x, y, col, row);
}

void WindowConsole::Impl::ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // The window's surface changes with its size, so the picture is placed and drawn again at once.
  Repaint();
}

void WindowConsole::Impl::HangUp() {
  // The window has gone: end as a hang-up ends a terminal program, a command
  // running now (a print job's, polled while it runs) with its whole group.
  Close();
  // Close came first because raising the signal runs no destructors. The default action is
  // restored before the raise, so that a handler set earlier does not run and the parent sees a
  // death by SIGHUP. The exit below is reached when the signal does not end the process, for
  // example while it is blocked.
  SignalRunningChildren(SIGHUP);
  std::signal(SIGHUP, SIG_DFL);
  std::raise(SIGHUP);
  std::_Exit(kHangUpExitCode);
}

void WindowConsole::Impl::HandleWindowEvent(const SDL_WindowEvent& ev) {
  switch (ev.event) {
    // HangUp does not return, so control cannot fall into the next case.
    case SDL_WINDOWEVENT_CLOSE: HangUp();
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN: Repaint(); break;
    case SDL_WINDOWEVENT_EXPOSED:
      // With the same surface its pixels are still right and are just sent again; a new one has
      // set fullRepaint and must be drawn first.
      if (TakeSurface() && !fullRepaint) {
        SDL_UpdateWindowSurface(window);
      } else {
        Repaint();
      }
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
      // The window has the keyboard again: the residents should hear of it.
      InputEvent e;
      e.kind = InputEvent::Kind::kFocusIn;
      e.shift = ShiftOfSdlMods(SDL_GetModState());
      pending.push_back(e);
      break;
    }
    case SDL_WINDOWEVENT_LEAVE:
      if (mouseOn) {
        if (auto e = mouse.Leave(ShiftOfSdlMods(SDL_GetModState()))) pending.push_back(*e);
      }
      break;
    default: break;
  }
}

void WindowConsole::Impl::Handle(const SDL_Event& ev) {
  int col = 0, row = 0;
  switch (ev.type) {
    case SDL_QUIT: HangUp();
    case SDL_WINDOWEVENT: HandleWindowEvent(ev.window); break;
    case SDL_KEYDOWN:
      if (keyboard.KeyDown(ev.key.keysym.scancode, ev.key.keysym.sym, ev.key.keysym.mod, pending) ==
          WindowAction::kToggleFullScreen) {
        // Repeats are ignored, or holding the key down would switch back and forth.
        if (ev.key.repeat == 0) ToggleFullScreen();
      }
      break;
    case SDL_KEYUP:
      keyboard.KeyUp(ev.key.keysym.scancode, ev.key.keysym.sym, ev.key.keysym.mod, pending);
      break;
    case SDL_TEXTINPUT: keyboard.Text(ev.text.text, SDL_GetModState(), pending); break;
    case SDL_MOUSEMOTION:
      if (!mouseOn) break;
      PointerAt(ev.motion.x, ev.motion.y, col, row);
      if (auto e = mouse.Move(col, row, ShiftOfSdlMods(SDL_GetModState()))) pending.push_back(*e);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (!mouseOn) break;
      PointerAt(ev.button.x, ev.button.y, col, row);
      if (auto e = mouse.Button(ev.button.button, ev.type == SDL_MOUSEBUTTONDOWN, col, row,
                                ShiftOfSdlMods(SDL_GetModState()))) {
        pending.push_back(*e);
      }
      break;
    case SDL_MOUSEWHEEL:
      if (!mouseOn) break;
      // The cell is worked out again from the stored pixel position, as the picture may have moved
      // or been scaled since the pointer did.
      PointerAt(pointerX, pointerY, col, row);
      mouse.Wheel(ev.wheel.y, ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED, col, row,
                  ShiftOfSdlMods(SDL_GetModState()), pending);
      break;
    default: break;
  }
}

// The next event of SDL's, waiting until `until` at most (none: without
// limit; a time passed: SDL is still asked once). The cursor blinks meanwhile.
bool WindowConsole::Impl::NextSdlEvent(SDL_Event& ev, std::optional<std::uint64_t> until) {
  for (;;) {
    // The phase has flipped since the last drawing, so the cursor's cell is drawn or cleared
    // before the next wait.
    if (!(CursorWanted(shown) == cursor)) {
      TextScreen s = shown;
      Draw(s);
      Show();
    }
    const std::uint64_t now = MonotonicUs() / 1000;
    // SDL takes -1 as a wait without limit and 0 as a single look at the queue.
    int wait = -1;
    if (until) wait = *until > now ? static_cast<int>(*until - now) : 0;
    if (shown.cursorShape == CursorShape::kNormal) {
      // The wait ends at the next phase change if that comes first: at 300 ms on the blink clock,
      // 300 % 114 is 72 and 42 ms remain.
      const std::uint64_t toBlink = kCursorPhaseMs - blinkClock->NowMs() % kCursorPhaseMs;
      wait = wait < 0 ? static_cast<int>(toBlink) : std::min(wait, static_cast<int>(toBlink));
    }
    if (SDL_WaitEventTimeout(&ev, wait) != 0) return true;
    // A wait that ran out may have ended for the blink alone, so the deadline is checked on the
    // clock. Without a deadline this function returns with an event or not at all.
    if (until && MonotonicUs() / 1000 >= *until) return false;
  }
}

std::optional<InputEvent> WindowConsole::WaitEvent(int timeoutMs) {
  Impl& w = *impl_;
  if (w.window == nullptr) return std::nullopt;
  std::optional<std::uint64_t> until;
  // The deadline is fixed once, so events that yield no input do not lengthen the wait. A negative
  // timeout sets none.
  if (timeoutMs >= 0) until = NowMs() + static_cast<std::uint64_t>(timeoutMs);
  for (;;) {
    // One SDL event can queue several input events, or none; the queue is emptied in order before
    // SDL is asked again.
    if (!w.pending.empty()) {
      InputEvent e = w.pending.front();
      w.pending.pop_front();
      return e;
    }
    SDL_Event ev;
    if (!w.NextSdlEvent(ev, until)) return std::nullopt;
    w.Handle(ev);
  }
}

ShiftState WindowConsole::Shift() const { return ShiftOfSdlMods(SDL_GetModState()); }

bool WindowConsole::HasMouse() const { return impl_->mouseOn; }

std::uint64_t WindowConsole::NowMs() { return MonotonicUs() / 1000; }

void WindowConsole::SleepMs(int ms) {
  // A negative number would turn into a huge unsigned one, so it is dropped here.
  if (ms > 0) SleepMicroseconds(static_cast<std::uint64_t>(ms) * 1000);
}

std::uint64_t WindowConsole::NowUs() { return MonotonicUs(); }

void WindowConsole::SleepUs(std::uint64_t us) { SleepMicroseconds(us); }

void WindowConsole::Bell() {
  Impl& w = *impl_;
  if (w.options.bellSpeaker != nullptr) {
    w.options.bellSpeaker->On(kBellHz);
    // With a speaker the call blocks for the 125 ms of the tone; the flash of the window below
    // needs no such wait.
    SleepMs(kBellMs);
    w.options.bellSpeaker->Off();
  } else if (w.window != nullptr) {
    SDL_FlashWindow(w.window, SDL_FLASH_BRIEFLY);
  }
}

// --- lending the standard streams to a child program ---

void WindowConsole::SuspendForChild() { impl_->suspended = true; }

// Puts the line on a screen of its own and waits for a key or button. It works between
// SuspendForChild and ResumeAfterChild; the program's own screen comes back with its next Present.
void WindowConsole::WaitAfterChild(std::string_view line) {
  Impl& w = *impl_;
  if (!w.suspended || w.window == nullptr) return;
  TextScreen s;
  s.Fill(kChildScreenCell);
  const std::string visible = VisibleText(line);
  int col = 1, row = 1;
  for (char ch : visible) {
    const auto code = static_cast<std::uint8_t>(ch);
    // Each byte takes one cell, and one of 0x80 or above shows as a question mark.
    s.Put(col, row,
          Cell{code < 0x80 ? code : static_cast<std::uint8_t>('?'), kChildScreenCell.attr});
    // Wraps after column 80 and stays on row 25 once there. The cursor ends just past the text and
    // on the screen: 80 characters leave it at column 1 of row 2.
    if (++col > kScreenColumns) {
      col = 1;
      row = std::min(row + 1, kScreenRows);
    }
  }
  s.cursorCol = col;
  s.cursorRow = row;
  Present(s);
  // Any key (a modifier alone is none) or mouse button ends the wait.
  for (;;) {
    SDL_Event ev;
    // The result can be ignored: with no deadline the call returns once `ev` is filled.
    w.NextSdlEvent(ev, std::nullopt);
    if (ev.type == SDL_KEYDOWN && !IsModifierKey(ev.key.keysym.scancode, ev.key.keysym.sym)) {
      return;
    }
    if (ev.type == SDL_MOUSEBUTTONDOWN) return;
    // Other input is dropped, but window events still count, so that a resize repaints and a close
    // ends the process.
    if (ev.type == SDL_QUIT || ev.type == SDL_WINDOWEVENT) w.Handle(ev);
  }
}

void WindowConsole::ResumeAfterChild() {
  Impl& w = *impl_;
  if (!w.suspended) return;
  w.suspended = false;
  // Keys typed for the child, or while it ran, are not commands.
  SDL_PumpEvents();
  // The range takes in key, text and mouse events; quit and window events lie below it and stay
  // queued. Pumping first brings in what the system still holds, which the flush would otherwise
  // miss.
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  // Emptied before the focus event is added below, which has to survive.
  w.pending.clear();
  // The next Present then draws the whole screen, whatever `shown` holds.
  w.fullRepaint = true;
  // Back from the child, the program has the keyboard again.
  InputEvent e;
  e.kind = InputEvent::Kind::kFocusIn;
  e.shift = ShiftOfSdlMods(SDL_GetModState());
  w.pending.push_back(e);
}

void WindowConsole::SetTitle(std::string_view title) {
  Impl& w = *impl_;
  if (w.window == nullptr) return;
  // An empty title brings back the program's name.
  const std::string shown = title.empty() ? std::string(w.options.programName) : VisibleText(title);
  SDL_SetWindowTitle(w.window, shown.c_str());
}

// --- for tests and the benchmark ---

Picture WindowConsole::WindowPixels() const {
  const Impl& w = *impl_;
  Picture p;
  // With a shadow its pixels are read, before the conversion to the window's format. Without a
  // surface the picture stays empty, 0 x 0.
  SDL_Surface* s = w.DrawingSurface();
  if (s == nullptr) return p;
  p.width = s->w;
  p.height = s->h;
  p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
  for (int y = 0; y < s->h; ++y) {
    // The pitch counts bytes, so the step to row y is taken on a byte pointer before the cast to
    // pixels.
    const auto* line = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                       static_cast<std::ptrdiff_t>(y) * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      Rgb& c = p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                        static_cast<std::size_t>(x)];
      SDL_GetRGB(line[x], s->format, &c.r, &c.g, &c.b);
    }
  }
  return p;
}

PicturePlace WindowConsole::Place() const { return impl_->place; }

}  // namespace vexo::platform
