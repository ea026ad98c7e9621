#pragma once
// WindowConsole: the Console of a window of its own (SDL2), pixel for pixel
// the PC's colour text screen. The 80x25 screen is drawn as 640x400 pixels
// times a whole scale: each cell the 8x16 glyph of its CP437 byte from the
// VGA font, in the 16 PC colours, with the same drawing as `vexo --render
// --png` (platform/video/text_pixels.h); a bright background where the
// attribute's bit 7 is set, as the text screen has blinking off. The picture
// stands centred on black at the largest whole scale the window holds, so
// the window can be resized freely; Alt+Enter switches full screen on and
// off. The cursor is the PC's: an underline in the cell's foreground colour
// that blinks (16 frames of the 70 Hz text mode a blink), drawn only where
// the program shows it.
//
// Input is the PC keyboard and mouse (platform/window/window_input.h); Esc
// arrives at once. The system's pointer is hidden over the window and the
// program draws the PC's pointer into the cells (ShowsOwnPointer is false);
// when the pointer leaves the window it moves to no cell. The window is drawn
// on its surface (SDL's software path): only the cells that changed are drawn
// and sent to the display.
//
// Closing the window ends the program as a hang-up of its terminal does: the
// window goes, and the process ends by SIGHUP. A child program (a PROGRAM:
// button) runs with the standard streams the program was started with; the
// window keeps its picture meanwhile, and takes no keys.
//
// Call order: Open, then any Console calls, then destruction (the window
// goes, SDL's video is given back). At most one is open at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/sound/speaker.h"
#include "platform/video/text_pixels.h"

namespace vexo::platform {

struct WindowOptions {
  int scale = 0;  // pixels per font pixel at the start, 1..8; 0: the largest that fits the display
  bool mouse = true;                      // the mouse works in the window
  std::string fontPath;                   // empty: the installed VGA font (kVgaFontPath)
  std::string_view programName = "vexo";  // the title while no document is named
  // The bell sounds on this speaker, as the PC's BIOS sounds it; without one
  // the window asks the desktop for attention instead. Outlives the console.
  Speaker* bellSpeaker = nullptr;
  // The clock the cursor blinks by (tests give a virtual one); null: the
  // console's own. Outlives the console.
  MillisecondClock* blinkClock = nullptr;
};

class WindowConsole final : public Console {
 public:
  // Opens the window; nothing when it cannot be opened (no display, SDL
  // cannot make a window, no font), with the reason in `error`.
  static std::unique_ptr<WindowConsole> Open(const WindowOptions& options = {},
                                             std::string* error = nullptr);
  ~WindowConsole() override;
  WindowConsole(const WindowConsole&) = delete;
  WindowConsole& operator=(const WindowConsole&) = delete;

  void Present(const TextScreen& screen) override;
  std::optional<InputEvent> WaitEvent(int timeoutMs) override;
  ShiftState Shift() const override;
  bool HasMouse() const override;
  std::uint64_t NowMs() override;
  void SleepMs(int ms) override;
  std::uint64_t NowUs() override;
  void SleepUs(std::uint64_t us) override;
  void Bell() override;
  void SuspendForChild() override;
  void ResumeAfterChild() override;
  // Shows `line` on a cleared screen, as a child program leaves the PC's
  // screen, and waits for any key or mouse button in the window.
  void WaitAfterChild(std::string_view line) override;
  void SetTitle(std::string_view title) override;

  // The window's pixels as they are now, and where the picture stands in
  // them (for tests and the benchmark).
  Picture WindowPixels() const;
  PicturePlace Place() const;

  struct Impl;

 private:
  explicit WindowConsole(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexo::platform
