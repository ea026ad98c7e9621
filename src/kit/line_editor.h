#pragma once
// The kit's line editor: edits one line of text in a field of fixed width on
// one screen row. The entry may be longer than the field: the field scrolls
// sideways so the cursor stays visible. Keys: printable characters insert
// (or overwrite after Ins), Left/Right, Home/End, Backspace, Del; Ctrl-Y and
// Ctrl-U clear the line.
// Enter or a left click accepts; Esc or a right click cancels.
// Control characters in the text are shown in `controlAttr`.
//
// Call order: EditLine draws the field, runs until accepted or cancelled, and
// leaves the field on screen (the caller restores what was under it).

#include <cstdint>

#include "kit/window_kit.h"
#include "support/str255.h"

namespace vexo::platform {

struct LineEditLayout {
  int row = 1;          // screen row
  int col = 1;          // screen column of the field's first cell
  int width = 51;       // field width in cells
  int maxLength = 255;  // at most this many characters (1..255)
  std::uint8_t textAttr = 0x5F;
  std::uint8_t controlAttr = 0x5B;
  bool forceUpper = false;  // letters forced to upper case
  bool trim = true;         // leading and trailing blanks removed from an accepted entry
  bool mouse = true;
};

// Starts from `text` with the cursor after its last character. True when
// accepted: `text` is the entry. False when cancelled: `text` is unchanged.
bool EditLine(WindowKit& kit, const LineEditLayout& layout, Str255& text);

}  // namespace vexo::platform
