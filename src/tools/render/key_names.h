#pragma once
// Keys by name, for scripts such as `vexo --render DOC --keys "Enter Right
// PgDn"`: names are separated by blanks and compared without regard to case.
//   Enter Esc Tab Shift-Tab Backspace Space Up Down Left Right Home End
//   PgUp PgDn Insert Delete F1..F12
//   Shift-, Ctrl- or Alt- before F1..F12; Ctrl- before Left Right Home End
//   PgUp PgDn Up Down; Ctrl-A..Ctrl-Z; Alt-A..Alt-Z, Alt-0..Alt-9
//   any other single character types itself (A is the letter A, a is a).
// "+" may stand for "-" (Ctrl+F1).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace vexo::render {

using platform::InputEvent;

struct KeyScript {
  std::vector<InputEvent> events;
  std::string error;  // not empty: a name that is not a key (the script is then empty)
};

KeyScript ParseKeyNames(std::string_view names);

// One key by name, or nothing.
std::optional<InputEvent> KeyByName(std::string_view name);

}  // namespace vexo::render
