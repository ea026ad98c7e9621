#pragma once
// Text from outside (a document's names and commands, a file name typed or
// given on the command line) echoed in a message on a terminal. Control bytes
// must never reach the terminal raw: an ESC could start a sequence that
// rewrites the screen or the clipboard, and a NUL would cut the message short.

#include <string>
#include <string_view>

namespace vexo {

// `text` (UTF-8) with every control character made visible: C0 controls as
// caret notation (ESC is "^[", NUL "^@", TAB "^I"), DEL as "^?", C1 controls
// as "\u009B", and each byte that is not part of valid UTF-8 as "\xNN". Every
// other character is kept as it is.
std::string VisibleText(std::string_view text);

}  // namespace vexo
