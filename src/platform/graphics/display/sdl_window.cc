// The SDL2 window back end of the graphics display.
#include <SDL.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/cga_render.h"
#include "platform/graphics/display/displays.h"
#include "platform/window/sdl_video.h"
#include "platform/window/window_input.h"

namespace vexo::platform {
namespace {

// 640x200 drawn at 4:3: the picture is 640x480 times a whole scale, so that
// every source pixel covers `scale` window pixels across and 2.4 times that
// down, drawn nearest-neighbour.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr int kMaxScale = 8;

class WindowDisplay final : public GraphicsDisplay {
 public:
  ~WindowDisplay() override { Close(); }

  bool Open(std::string_view title, std::string* error) {
    if (!InitSdlVideo(error)) return false;
    inited_ = true;
    // At the start, the largest whole scale that fits the display; the window
    // can then be resized, and the picture follows (Draw).
    const int scale = LargestScaleOnDisplay(kPictureWidth, kPictureHeight, kMaxScale);
    std::string t(title);
    window_ = SDL_CreateWindow(t.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kPictureWidth * scale, kPictureHeight * scale, SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) return Fail(error);
    SDL_SetWindowMinimumSize(window_, kPictureWidth, kPictureHeight);
    // The software renderer: a nearest-neighbour copy costs little, and no
    // GPU driver is loaded for it.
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
    Draw();
  }

  bool HasKeyboard() const override { return window_ != nullptr; }

  std::optional<InputEvent> WaitEvent(int timeoutMs) override {
    if (window_ == nullptr) return std::nullopt;
    SDL_Event ev;
    Uint32 start = SDL_GetTicks();
    for (;;) {
      if (!pending_.empty()) {
        InputEvent e = pending_.front();
        pending_.pop_front();
        return e;
      }
      int wait = timeoutMs < 0 ? -1 : timeoutMs - static_cast<int>(SDL_GetTicks() - start);
      if (timeoutMs >= 0 && wait < 0) wait = 0;
      int got = wait < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, wait);
      if (!got) return std::nullopt;
      Translate(ev);
      if (pending_.empty() && timeoutMs >= 0 &&
          static_cast<int>(SDL_GetTicks() - start) >= timeoutMs) {
        return std::nullopt;
      }
    }
  }

  void Close() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (inited_) QuitSdlVideo();
    inited_ = false;
  }

 private:
  // The picture at the largest whole scale the window holds, centred on black.
  void Draw() {
    SDL_RenderClear(renderer_);
    if (texture_ != nullptr) {
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(renderer_, &w, &h);
      const PicturePlace p = FitPicture(w, h, kPictureWidth, kPictureHeight, kMaxScale);
      const SDL_Rect to{p.left, p.top, kPictureWidth * p.scale, kPictureHeight * p.scale};
      SDL_RenderCopy(renderer_, texture_, nullptr, &to);
    }
    SDL_RenderPresent(renderer_);
  }

  bool Fail(std::string* error) {
    // The message is copied before Close, whose SDL calls could replace it.
    if (error) *error = SDL_GetError();
    Close();
    return false;
  }

  // The keys of the PC keyboard, as in vexo's window.
  void Translate(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        // Closing the window works like Enter.
        pending_.push_back(InputEvent::Key(keys::kEnter, ShiftOfSdlMods(SDL_GetModState())));
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
          pending_.push_back(InputEvent::Key(keys::kEnter, {}));
        } else if ((ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
                   renderer_ != nullptr) {
          Draw();
        }
        break;
      case SDL_KEYDOWN:
        keyboard_.KeyDown(ev.key.keysym.scancode, ev.key.keysym.sym, ev.key.keysym.mod, pending_);
        break;
      case SDL_KEYUP:
        keyboard_.KeyUp(ev.key.keysym.scancode, ev.key.keysym.sym, ev.key.keysym.mod, pending_);
        break;
      case SDL_TEXTINPUT: keyboard_.Text(ev.text.text, SDL_GetModState(), pending_); break;
      default: break;
    }
  }

  bool inited_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  WindowKeyboard keyboard_;
  std::deque<InputEvent> pending_;
};

}  // namespace

std::unique_ptr<GraphicsDisplay> OpenWindowDisplay(std::string_view title, std::string* error) {
  auto d = std::make_unique<WindowDisplay>();
  // A failed Open has already filled `error` and closed what it had opened.
  if (!d->Open(title, error)) return nullptr;
  return d;
}

}  // namespace vexo::platform
