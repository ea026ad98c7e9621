#pragma once
// KeyboardHook: looks at every key a program's keyboard path takes, before
// the program sees it. The resident manager's hot keys are checked here.
//
// Invariant: TakeKey returns true only for a key it has dealt with; such a key
// never reaches the program.

#include "platform/input/keys.h"

namespace vexo::platform {

class KeyboardHook {
 public:
  virtual ~KeyboardHook() = default;
  // `shift` is the shift state at the moment of the key.
  virtual bool TakeKey(KeyWord key, ShiftState shift) = 0;
};

}  // namespace vexo::platform
