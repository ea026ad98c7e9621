/*
 * Spells out control characters first, then decodes the result to CP437, at most 255 characters.
 */
#include "commands/box_text.h"

#include "platform/dos/text_encoding.h"
#include "support/visible_text.h"

namespace vexo {

Str255 BoxText(std::string_view outside) {
  platform::Utf8ToCp437 decoder;
  Str255 line;
  decoder.Decode(VisibleText(outside), line);
  return line;
}

}  // namespace vexo
