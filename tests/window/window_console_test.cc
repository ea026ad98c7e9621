// The window console on SDL's offscreen video driver: what it draws, pixel
// by pixel, against the renderer's drawing of the same screen; the picture's
// place when the window changes size; the cursor on a virtual clock; and
// SDL's events as the program receives them.
#include "platform/window/window_console.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/machine.h"

namespace vexo::platform {
namespace {

// Time stands still here unless a test adds to `now` or the code under test sleeps, so the blink
// phase at each check is exact and no test really waits.
class VirtualClock final : public MillisecondClock {
 public:
  std::uint64_t NowMs() override { return now; }
  void SleepMs(int ms) override { now += static_cast<std::uint64_t>(ms); }
  std::uint64_t now = 0;
};

// 8 * 1000 / 70 is 114.28, cut to whole milliseconds. Counting from 0, the cursor is lit at first,
// dark at 114 and lit again at 228.
constexpr std::uint64_t kCursorPhaseMs = 114;  // 8 frames of 70 Hz

// A screen with every attribute and character somewhere on it.
TextScreen Sample() {
  TextScreen s;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenColumns; ++col) {
      const int i = (row - 1) * kScreenColumns + (col - 1);
      // There are 2000 cells, so the characters run through all 256 codes several times. The
      // attribute wraps modulo 256 in the cast; 7 is odd, so 256 cells in a row get 256 different
      // attributes: i = 37 gives 259, stored as 3.
      s.at(col, row) = Cell{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i * 7)};
    }
  }
  s.cursorShape = CursorShape::kHidden;
  return s;
}

class WindowConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the bodies can rely on console_
    // and window_ being set.
    if (!std::filesystem::exists(kVgaFontPath)) GTEST_SKIP() << "console-data is not installed";
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    font_ = *LoadPsfFont(kVgaFontPath, &error);
    WindowOptions options;
    // At scale 2 a cell of 8 by 16 font pixels covers 16 by 32 window pixels; the pixel positions
    // in the tests below are worked out from that.
    options.scale = 2;
    options.blinkClock = &clock_;
    console_ = WindowConsole::Open(options, &error);
    ASSERT_NE(console_, nullptr) << error;
    for (Uint32 id = 1; id < 100 && window_ == nullptr; ++id) window_ = SDL_GetWindowFromID(id);
    ASSERT_NE(window_, nullptr);
  }

  // Lets the console take what SDL has queued.
  void Drain() {
    // Events taken here are thrown away. Even with nothing queued, the one WaitEvent call gives
    // the console its chance to redraw for the clock, which the blink test relies on.
    while (console_->WaitEvent(0)) {}
  }

  // The window shows `screen` at the console's place and black around it.
  ::testing::AssertionResult Shows(const TextScreen& screen) {
    const PicturePlace place = console_->Place();
    const Picture want = DrawScreen(screen, font_, place.scale);
    const Picture got = console_->WindowPixels();
    int wrong = 0;
    std::string first;
    for (int y = 0; y < got.height; ++y) {
      for (int x = 0; x < got.width; ++x) {
        const int px = x - place.left, py = y - place.top;
        const bool inside = px >= 0 && py >= 0 && px < want.width && py < want.height;
        const Rgb expected = inside ? want.at(px, py) : Rgb{0, 0, 0};
        if (got.at(x, y) == expected) continue;
        if (wrong++ == 0) first = "first at " + std::to_string(x) + "," + std::to_string(y);
      }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ, " << first;
  }

  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
  SDL_Event Key(SDL_Scancode sc, SDL_Keycode sym, Uint16 mods) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mods;
    return e;
  }

  // Members are destroyed in reverse order, so console_ goes before the clock whose address it was
  // given.
  VirtualClock clock_;
  BitmapFont font_;
  std::unique_ptr<WindowConsole> console_;
  SDL_Window* window_ = nullptr;
};

TEST_F(WindowConsoleTest, ShowsTheRenderersPixelsAndRedrawsWhatChanged) {
  TextScreen s = Sample();
  console_->Present(s);
  EXPECT_TRUE(Shows(s));
  // A bright background (bit 7) and a new character: only that cell changes.
  s.at(40, 13) = Cell{'#', 0xF1};
  s.at(1, 25) = Cell{0xDB, 0x4E};
  console_->Present(s);
  EXPECT_TRUE(Shows(s));
}

TEST_F(WindowConsoleTest, AResizedWindowShowsThePictureWholeAndCentred) {
  const TextScreen s = Sample();
  console_->Present(s);
  struct Case {
    int w, h;
    PicturePlace place;
  };
  // For 2000x1250 both 2000 / 640 and 1250 / 400 give 3 whole times; the picture is then
  // 1920x1200, and half of the 80 and 50 pixels left over gives the place 40, 25.
  for (const Case c : {Case{1500, 1000, {110, 100, 2}}, Case{1000, 700, {180, 150, 1}},
                       Case{2000, 1250, {40, 25, 3}}}) {
    SDL_SetWindowSize(window_, c.w, c.h);
    Drain();
    EXPECT_EQ(console_->Place().scale, c.place.scale) << c.w;
    EXPECT_EQ(console_->Place().left, c.place.left) << c.w;
    EXPECT_EQ(console_->Place().top, c.place.top) << c.w;
    EXPECT_EQ(console_->WindowPixels().width, c.w);
    // Nothing was presented since the resize, so the console must redraw from the screen it keeps.
    EXPECT_TRUE(Shows(s)) << c.w << "x" << c.h;
  }
}

TEST_F(WindowConsoleTest, TheCursorIsABlinkingUnderlineWhereItIsShown) {
  TextScreen s = Sample();
  s.at(3, 4) = Cell{'A', 0x1E};
  s.cursorCol = 3;
  s.cursorRow = 4;
  s.cursorShape = CursorShape::kNormal;
  TextScreen underlined = s;
  console_->Present(s);
  // Lines 13 and 14 of the cell are the foreground colour, the rest the glyph.
  const Picture got = console_->WindowPixels();
  // DrawScreen leaves the cursor out though s asks for one, which makes it the reference for the
  // cell's other lines and for the dark half.
  const Picture plain = DrawScreen(s, font_, 2);
  const int x0 = 2 * 8 * 2, y0 = 3 * 16 * 2;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool line = y / 2 == 13 || y / 2 == 14;
      const Rgb want = line ? kPcPalette[0x0E] : plain.at(x0 + x, y0 + y);
      ASSERT_EQ(got.at(x0 + x, y0 + y), want) << x << "," << y;
    }
  }
  // Half a blink later, while the program waits, it is gone; then back.
  clock_.now += kCursorPhaseMs;
  Drain();
  EXPECT_TRUE(Shows(s));
  clock_.now += kCursorPhaseMs;
  Drain();
  EXPECT_EQ(console_->WindowPixels().at(x0 + 5, y0 + 27), kPcPalette[0x0E]);
  // Hidden, it is not drawn in either half.
  underlined.cursorShape = CursorShape::kHidden;
  // The clock stands in a lit half again, so the hidden shape alone must keep the cursor away.
  console_->Present(underlined);
  EXPECT_TRUE(Shows(underlined));
}

TEST_F(WindowConsoleTest, SdlsEventsReachTheProgramAsPcKeysAndClicks) {
  SDL_SetWindowSize(window_, 1500, 1000);
  Drain();
  Push(Key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0));
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "\xC3\xA9");
  Push(text);
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.state = SDL_PRESSED;
  // The offset 110, 100 of the resized picture must be taken off first: 257 - 110 = 147, and 147 /
  // 16 gives 9 cells to the left, so column 10; 258 - 100 = 158, and 158 / 32 gives 4 cells above,
  // so row 5.
  click.button.x = 110 + 16 * 9 + 3;  // cell (10, 5)
  click.button.y = 100 + 32 * 4 + 30;
  Push(click);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -1;
  Push(wheel);

  std::optional<InputEvent> e = console_->WaitEvent(0);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->key, keys::kPgDn);
  e = console_->WaitEvent(0);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->key, (KeyWord{0x82, 0}));
  e = console_->WaitEvent(0);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, InputEvent::Kind::kMousePress);
  EXPECT_EQ(e->button, MouseButton::kLeft);
  EXPECT_EQ(e->col, 10);
  EXPECT_EQ(e->row, 5);
  e = console_->WaitEvent(0);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, InputEvent::Kind::kWheel);
  // SDL counts a turn towards the user as negative, the program as positive.
  EXPECT_EQ(e->wheel, 1);
  EXPECT_EQ(e->col, 10);  // where the pointer is
}

TEST_F(WindowConsoleTest, ThePcPointerIsDrawnWhileThePointerIsOverTheWindow) {
  Machine machine(*console_);
  machine.screen() = Sample();
  machine.screen().cursorShape = CursorShape::kHidden;
  // The first word masks the cell under the pointer, the second is then combined in: with 0
  // nothing of the cell survives, and 0x0704 is character 4 with attribute 0x07.
  machine.SetTextPointer(0x0000, 0x0704);
  machine.ShowMouse();
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 16 * 9 + 1;  // cell (10, 5)
  move.motion.y = 32 * 4 + 1;
  Push(move);
  // ReadKey blocks until a key comes. The motion is queued ahead of Esc, so it has been handled by
  // the time ReadKey returns.
  Push(Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0));
  EXPECT_EQ(machine.ReadKey(), keys::kEsc);
  machine.Flush();
  TextScreen withPointer = machine.screen();
  withPointer.at(10, 5) = Cell{4, 0x07};  // ♦ in light grey
  EXPECT_TRUE(Shows(withPointer));

  SDL_Event leave{};
  leave.type = SDL_WINDOWEVENT;
  leave.window.event = SDL_WINDOWEVENT_LEAVE;
  Push(leave);
  Push(Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0));
  EXPECT_EQ(machine.ReadKey(), keys::kEsc);
  machine.Flush();
  EXPECT_TRUE(Shows(machine.screen()));
}

TEST_F(WindowConsoleTest, AFailedChildsLineWaitsForAnyKeyAndKeysTypedMeanwhileAreDropped) {
  clock_.now = kCursorPhaseMs;  // the cursor's dark half
  console_->Present(Sample());
  console_->SuspendForChild();
  // Queued before the wait, this key is the one that ends it; without it WaitAfterChild would have
  // nothing to return for.
  Push(Key(SDL_SCANCODE_A, 'a', 0));
  console_->WaitAfterChild("[exit status 3] Press Enter to return");
  TextScreen line;
  const std::string text = "[exit status 3] Press Enter to return";
  for (std::size_t i = 0; i < text.size(); ++i) {
    line.at(static_cast<int>(i) + 1, 1) = Cell{static_cast<std::uint8_t>(text[i]), 0x07};
  }
  EXPECT_TRUE(Shows(line));
  Push(Key(SDL_SCANCODE_B, 'b', 0));  // typed while the child still had the streams
  console_->ResumeAfterChild();
  // Back from the child the program has the keyboard again; the keys typed
  // meanwhile are not commands.
  std::optional<InputEvent> e = console_->WaitEvent(0);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, InputEvent::Kind::kFocusIn);
  EXPECT_FALSE(console_->WaitEvent(0).has_value());
}

TEST_F(WindowConsoleTest, TheWindowGettingTheKeyboardIsAFocusIn) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  e.window.windowID = SDL_GetWindowID(window_);
  Push(e);
  std::optional<InputEvent> got = console_->WaitEvent(0);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->kind, InputEvent::Kind::kFocusIn);
}

TEST_F(WindowConsoleTest, TheTitleNamesTheDocumentVisibly) {
  EXPECT_STREQ(SDL_GetWindowTitle(window_), "vexo");
  console_->SetTitle("GUIDE.DOC");
  EXPECT_STREQ(SDL_GetWindowTitle(window_), "GUIDE.DOC");
  // Control characters come out as a caret and the character 0x40 higher: 0x1B becomes ^[ and 0x07
  // becomes ^G.
  console_->SetTitle("odd\x1b]0;x\a.doc");
  EXPECT_STREQ(SDL_GetWindowTitle(window_), "odd^[]0;x^G.doc");
  console_->SetTitle({});
  EXPECT_STREQ(SDL_GetWindowTitle(window_), "vexo");
}

TEST(WindowConsoleDeathTest, ClosingTheWindowEndsTheProgramAsAHangUp) {
  if (!std::filesystem::exists(kVgaFontPath)) GTEST_SKIP() << "console-data is not installed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit codes 2 and 3 mark a console that did not open and a WaitEvent that came back; either
  // fails the test, which accepts death by SIGHUP alone.
  EXPECT_EXIT(
      {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::unique_ptr<WindowConsole> console = WindowConsole::Open({});
        if (console == nullptr) std::_Exit(2);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        console->WaitEvent(-1);
        std::_Exit(3);
      },
      ::testing::KilledBySignal(SIGHUP), "");
}

TEST(WindowConsoleOpen, WithoutADisplayTheReasonIsGiven) {
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    // The value is copied before unsetenv, which may invalidate getenv's pointer; `had` tells an
    // unset variable from an empty one.
    const char* v = std::getenv(names[i]);
    had[i] = v != nullptr;
    if (v != nullptr) saved[i] = v;
    ::unsetenv(names[i]);
  }
  std::string error;
  EXPECT_EQ(WindowConsole::Open({}, &error), nullptr);
  EXPECT_EQ(error, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  WindowOptions badFont;
  badFont.fontPath = "/nonexistent/font.psf";
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_EQ(WindowConsole::Open(badFont, &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/font.psf"), std::string::npos) << error;
  // The checks above are EXPECTs, which do not return, so the environment is put back for later
  // tests even after a failure.
  for (int i = 0; i < 3; ++i) {
    if (had[i]) {
      ::setenv(names[i], saved[i].c_str(), 1);
    } else {
      ::unsetenv(names[i]);
    }
  }
}

}  // namespace
}  // namespace vexo::platform
