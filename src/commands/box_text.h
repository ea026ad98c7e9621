#pragma once
// Text from outside the document (a printer's or a file's name, a program's
// message: UTF-8 as the system gives it, or any bytes) as a line of a message
// box, which shows code page 437.

#include <string_view>

#include "support/str255.h"

namespace vexo {

// `outside` with every control character made visible (support/visible_text.h:
// ESC as "^[", a stray byte as "\xNN") and every other character as its CP437
// glyph ("?" where CP437 has none); its first 255 characters.
Str255 BoxText(std::string_view outside);

}  // namespace vexo
