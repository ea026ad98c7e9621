#pragma once
// GraphicsDisplay: where the CGA screen is shown to a user. Three back ends
// (platform/graphics/display): an SDL2 window, sixel in a terminal that
// speaks it, and a PNG file of the screen. Nothing above the platform layer
// sees SDL or libsixel.
//
// Call order: Show any number of times (the first one takes the device over),
// WaitEvent between them, Close once (the device is given back as it was;
// calls after Close do nothing).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/graphics/cga_memory.h"

namespace vexo::platform {

class GraphicsDisplay {
 public:
  virtual ~GraphicsDisplay() = default;
  // Shows the screen memory as the given BIOS mode draws it.
  virtual void Show(const CgaMemory& memory, std::uint8_t biosMode) = 0;
  // Why the last Show could not show the screen (a PNG file that cannot be
  // written); empty when it did.
  virtual std::string ShowError() const { return {}; }
  // True when the display brings a keyboard (a window, or the terminal that
  // shows the sixel image).
  virtual bool HasKeyboard() const = 0;
  // True when that keyboard is the terminal itself, read raw: the program
  // then takes its keys here and not from the standard input.
  virtual bool ReadsTerminal() const { return false; }
  // Waits at most `timeoutMs` (negative: without limit) for a key or shift
  // change typed into the display. Closing a window arrives as Enter.
  virtual std::optional<InputEvent> WaitEvent(int timeoutMs) = 0;
  virtual void Close() = 0;
};

}  // namespace vexo::platform
