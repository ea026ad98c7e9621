#pragma once
// Console: the narrow edge between the program and the device that shows the
// text screen and delivers keys and mouse events. Two back ends implement it:
// the terminal (ncursesw, platform/terminal) and the headless one for tests
// (platform/headless). Nothing above the platform layer sees either.
//
// Call order: construct (the device is taken over), any calls, destroy (the
// device is given back as it was). SuspendForChild / ResumeAfterChild come in
// pairs and do not nest.

#include <cstdint>
#include <optional>

#include "platform/input/keys.h"
#include "platform/sound/millisecond_clock.h"
#include "platform/video/text_screen.h"

namespace vexo::platform {

enum class MouseButton : std::uint8_t { kNone, kLeft, kRight, kBoth };

struct InputEvent {
  enum class Kind : std::uint8_t {
    kKey,          // `key` was typed
    kMousePress,   // `button` went down at (col, row); kBoth when the second of two is pressed
    kMouseRelease, // all buttons are up
    kMouseMove,    // the pointer moved to (col, row)
    kShift,        // only the shift state changed (a modifier key alone)
  };
  Kind kind = Kind::kKey;
  KeyWord key;
  ShiftState shift;  // the shift state after this event, as far as the device tells it
  MouseButton button = MouseButton::kNone;
  int col = 0;  // 1-based screen cell of a mouse event
  int row = 0;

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
  virtual void ResumeAfterChild() = 0;
};

}  // namespace vexo::platform
