#pragma once
// Console: the narrow edge between the program and the device that shows the
// text screen and delivers keys and mouse events. Its back ends: the terminal
// (ncursesw, platform/terminal), a window of its own (SDL2, platform/window),
// and the headless and playback ones for tests and `--render`
// (platform/headless). Nothing above the platform layer sees any of them.
//
// Call order: construct (the device is taken over), any calls, destroy (the
// device is given back as it was). SuspendForChild / ResumeAfterChild come in
// pairs and do not nest.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/input/keys.h"
#include "platform/sound/millisecond_clock.h"
#include "platform/video/text_screen.h"

namespace vexo::platform {

// What a cell's colours stand for, where colours cannot be shown: the
// current choice (reverse video), another choice (underlined), plain text, a
// shadow (dim), or kByColour to judge by the colours' brightness.
enum class Emphasis : std::uint8_t { kByColour, kPlain, kReverse, kUnderline, kDim };

enum class MouseButton : std::uint8_t { kNone, kLeft, kRight, kBoth };

struct InputEvent {
  enum class Kind : std::uint8_t {
    kKey,           // `key` was typed
    kMousePress,    // `button` went down at (col, row); kBoth when the second of two is pressed
    kMouseRelease,  // all buttons are up
    kMouseMove,     // the pointer moved to (col, row); (0, 0): off the screen (it left a window)
    kShift,         // only the shift state changed (a modifier key alone)
    kWheel,         // one notch of the wheel at (col, row): `wheel` -1 up, +1 down
    kFocusIn,       // the program has the device again: the terminal's focus came
                    // back to it, or a child program it ran has ended
  };
  Kind kind = Kind::kKey;
  KeyWord key;
  ShiftState shift;  // the shift state after this event, as far as the device tells it
  MouseButton button = MouseButton::kNone;
  int col = 0;  // 1-based screen cell of a mouse event
  int row = 0;
  int wheel = 0;

  static InputEvent Key(KeyWord k, ShiftState s = {}) {
    InputEvent e;
    e.kind = Kind::kKey;
    e.key = k;
    e.shift = s;
    return e;
  }
  static InputEvent Click(MouseButton b, int col, int row) {
    InputEvent e;
    e.kind = Kind::kMousePress;
    e.button = b;
    e.col = col;
    e.row = row;
    return e;
  }
  static InputEvent Wheel(int notch, int col, int row) {
    InputEvent e;
    e.kind = Kind::kWheel;
    e.wheel = notch;
    e.col = col;
    e.row = row;
    return e;
  }
};

class Console : public MillisecondClock {
 public:
  // Shows `screen`. Only cells that differ from what the device shows are sent.
  virtual void Present(const TextScreen& screen) = 0;
  // Waits at most `timeoutMs` milliseconds (negative: without limit) for the
  // next input event. Gives nothing when the time ran out.
  virtual std::optional<InputEvent> WaitEvent(int timeoutMs) = 0;
  // The shift state now, as far as the device tells it.
  virtual ShiftState Shift() const = 0;
  // True when the device reports mouse clicks.
  virtual bool HasMouse() const = 0;
  // NowMs and SleepMs (MillisecondClock): under the headless console, its
  // virtual clock, which SleepMs only advances.
  // Sounds the console's bell.
  virtual void Bell() = 0;
  // Hands the device to a child program (the normal screen, cooked mode)...
  virtual void SuspendForChild() = 0;
  // ...and takes it back, repainting the whole screen on the next Present.
  // Whatever was typed while the child had the device is dropped; the next
  // event is a kFocusIn.
  virtual void ResumeAfterChild() = 0;
  // Between the two: writes `line` below what the child left on the normal
  // screen and waits until the user presses Enter (or the device goes). A
  // device without a normal screen goes on at once.
  virtual void WaitAfterChild(std::string_view line) { (void)line; }

  // Names what the device shows (the open document) where the device has a
  // title of its own (a window); empty: the program's own name.
  virtual void SetTitle(std::string_view title) { (void)title; }

  // True when the device shows a mouse pointer of its own (a terminal does),
  // so that none is drawn into the cells.
  virtual bool ShowsOwnPointer() const { return false; }
  // How cells of attribute `attr` stand out on a device without colours; the
  // previous setting is given back. Devices with colours ignore it.
  virtual Emphasis SetEmphasis(std::uint8_t attr, Emphasis emphasis) {
    (void)attr;
    (void)emphasis;
    return Emphasis::kByColour;
  }
};

}  // namespace vexo::platform
