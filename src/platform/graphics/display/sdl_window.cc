// The SDL2 window back end of the graphics display.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/cga_render.h"
#include "platform/graphics/display/displays.h"

namespace vexo::platform {
namespace {

// 640x200 at 4:3, twice the width: every source pixel covers 2 x 4.8 window
// pixels, drawn nearest-neighbour.
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 960;

// Keys without a character of their own, as PC keyboard words.
struct SpecialKey {
  SDL_Keycode sym;
  KeyWord word;
};
// clang-format off
constexpr SpecialKey kSpecialKeys[] = {
    {SDLK_RETURN, keys::kEnter},   {SDLK_KP_ENTER, keys::kEnter}, {SDLK_ESCAPE, keys::kEsc},
    {SDLK_BACKSPACE, keys::kBackspace}, {SDLK_TAB, keys::kTab},   {SDLK_UP, keys::kUp},
    {SDLK_DOWN, keys::kDown},      {SDLK_LEFT, keys::kLeft},      {SDLK_RIGHT, keys::kRight},
    {SDLK_HOME, keys::kHome},      {SDLK_END, keys::kEnd},        {SDLK_PAGEUP, keys::kPgUp},
    {SDLK_PAGEDOWN, keys::kPgDn},  {SDLK_INSERT, keys::kInsert},  {SDLK_DELETE, keys::kDelete},
};
// clang-format on

// SDL's modifier bits as the BIOS shift-state bits: Left and Right Shift apart.
ShiftState ShiftOf(Uint16 mod) {
  std::uint8_t bits = 0;
  if (mod & KMOD_RSHIFT) bits |= ShiftState::kRightShift;
  if (mod & KMOD_LSHIFT) bits |= ShiftState::kLeftShift;
  if (mod & KMOD_CTRL) bits |= ShiftState::kCtrl;
  if (mod & KMOD_ALT) bits |= ShiftState::kAlt;
  return ShiftState{bits};
}

bool IsModifier(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI: return true;
    default: return false;
  }
}

std::optional<KeyWord> WordOf(SDL_Keycode sym, ShiftState s) {
  for (const SpecialKey& k : kSpecialKeys) {
    if (k.sym == sym) return k.word;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return FunctionKey(static_cast<int>(sym - SDLK_F1) + 1, s);
  if (sym < 0x20 || sym >= 0x7F) return std::nullopt;
  auto c = static_cast<char>(sym);
  if (s.alt()) return AltKey(c);
  if (s.ctrl() && c >= 'a' && c <= 'z') return CtrlKey(c);
  if (s.shift() && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return CharKey(static_cast<std::uint8_t>(c));
}

class WindowDisplay final : public GraphicsDisplay {
 public:
  ~WindowDisplay() override { Close(); }

  bool Open(std::string_view title, std::string* error) {
    // Nearest-neighbour scaling keeps every pixel sharp.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(error);
    inited_ = true;
    // Without a reachable display SDL falls back to drivers that show
    // nothing; a window there could never be seen or closed. They count only
    // when asked for by name (SDL_VIDEODRIVER, as the tests do).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    bool invisible = driver != nullptr &&
                     (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && (asked == nullptr || std::strcmp(asked, driver) != 0)) {
      if (error) *error = std::string("no display (SDL found only its ") + driver + " driver)";
      Close();
      return false;
    }
    std::string t(title);
    window_ = SDL_CreateWindow(t.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kWindowWidth, kWindowHeight, 0);
    if (window_ == nullptr) return Fail(error);
    // The software renderer: a 1280x960 nearest-neighbour copy costs little,
    // and no GPU driver is loaded for it.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) return Fail(error);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
  }

  void Show(const CgaMemory& memory, std::uint8_t biosMode) override {
    if (renderer_ == nullptr) return;
    IndexedImage img = RenderCga(memory, biosMode);
    if (texture_ == nullptr || textureWidth_ != img.width) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                   img.width, img.height);
      textureWidth_ = img.width;
      if (texture_ == nullptr) return;
    }
    std::vector<std::uint8_t> rgb(img.pixels.size() * 3);
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
      const Rgb& c = img.palette[img.pixels[i]];
      rgb[i * 3] = c.r;
      rgb[i * 3 + 1] = c.g;
      rgb[i * 3 + 2] = c.b;
    }
    SDL_UpdateTexture(texture_, nullptr, rgb.data(), img.width * 3);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  bool HasKeyboard() const override { return window_ != nullptr; }

  std::optional<InputEvent> WaitEvent(int timeoutMs) override {
    if (window_ == nullptr) return std::nullopt;
    SDL_Event ev;
    Uint32 start = SDL_GetTicks();
    for (;;) {
      int wait = timeoutMs < 0 ? -1 : timeoutMs - static_cast<int>(SDL_GetTicks() - start);
      if (timeoutMs >= 0 && wait < 0) wait = 0;
      int got = wait < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, wait);
      if (!got) return std::nullopt;
      if (auto e = Translate(ev)) return e;
      if (timeoutMs >= 0 && static_cast<int>(SDL_GetTicks() - start) >= timeoutMs)
        return std::nullopt;
    }
  }

  void Close() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (inited_) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      // The last part of SDL in use takes SDL down with it.
      if (SDL_WasInit(0) == 0) SDL_Quit();
    }
    inited_ = false;
  }

 private:
  bool Fail(std::string* error) {
    if (error) *error = SDL_GetError();
    Close();
    return false;
  }

  std::optional<InputEvent> Translate(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        // Closing the window works like Enter.
        return InputEvent::Key(keys::kEnter, ShiftOf(SDL_GetModState()));
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) return InputEvent::Key(keys::kEnter, {});
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED && renderer_ && texture_) {
          SDL_RenderClear(renderer_);
          SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
          SDL_RenderPresent(renderer_);
        }
        return std::nullopt;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        ShiftState s = ShiftOf(ev.key.keysym.mod);
        if (IsModifier(ev.key.keysym.sym)) {
          InputEvent e;
          e.kind = InputEvent::Kind::kShift;
          e.shift = s;
          return e;
        }
        if (ev.type == SDL_KEYUP) return std::nullopt;
        if (auto w = WordOf(ev.key.keysym.sym, s)) return InputEvent::Key(*w, s);
        return std::nullopt;
      }
      default: return std::nullopt;
    }
  }

  bool inited_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
};

}  // namespace

std::unique_ptr<GraphicsDisplay> OpenWindowDisplay(std::string_view title, std::string* error) {
  auto d = std::make_unique<WindowDisplay>();
  if (!d->Open(title, error)) return nullptr;
  return d;
}

}  // namespace vexo::platform
