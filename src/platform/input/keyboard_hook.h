#pragma once
// KeyboardHook: looks at every key a program's keyboard path takes, before
// the program sees it, and at every other input event. The resident
// manager's hot keys are checked here, and the residents learn which program
// the user is working in.
//
// Invariant: TakeKey returns true only for a key it has dealt with; such a key
// never reaches the program. SeeEvent only looks: the event goes on to the
// program as it would without the hook.

#include "platform/console.h"
#include "platform/input/keys.h"

namespace vexo::platform {

class KeyboardHook {
 public:
  virtual ~KeyboardHook() = default;
  // `shift` is the shift state at the moment of the key.
  virtual bool TakeKey(KeyWord key, ShiftState shift) = 0;
  // Every event that is not a key: the mouse, a modifier alone, the program's
  // getting the device back (kFocusIn).
  virtual void SeeEvent(const InputEvent& e) { (void)e; }
};

}  // namespace vexo::platform
