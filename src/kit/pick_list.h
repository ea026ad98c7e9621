#pragma once
// The kit's pick list: a framed window of items, one per row, with a moving
// highlight. Keys: Up/Down, PgUp/PgDn, Home/End, and the control keys Ctrl-E
// and Ctrl-W (up), Ctrl-X and Ctrl-Z (down), Ctrl-R and Ctrl-C (a page up and
// down), Ctrl-Q Ctrl-R and Ctrl-Q Ctrl-C (first and last item). Enter chooses,
// Esc leaves. With the mouse: a left click on an item chooses it, the right
// button leaves. A list longer than its window scrolls.
//
// First-letter mode: a typed printable character chooses at once the first
// item, counting from the highlighted one and wrapping from the last to the
// first, whose text (leading blanks and control characters ignored) begins
// with that character, without regard to ASCII case. A character that no item
// begins with changes nothing.
//
// Call order: RunPickList shows its window over whatever is on screen, runs
// until a choice or leave, and erases the window again before it returns.

#include <cstdint>
#include <functional>
#include <string_view>

#include "kit/window_kit.h"
#include "support/str255.h"

namespace vexo::platform {

// Colours in the kit's order.
struct PickColours {
  std::uint8_t item = 0x30;       // an item
  std::uint8_t frame = 0x3F;      // the frame
  std::uint8_t header = 0x3E;     // the header in the top border
  std::uint8_t highlight = 0x1F;  // the highlighted item
  std::uint8_t marker = 0x34;     // the more-above / more-below marks on the frame
  std::uint8_t unused = 0x32;     // kept for the callers that pass six colours
};

struct PickLayout {
  int left = 1, top = 1, right = 80, bottom = 25;  // corners including the frame
  PickColours colours;
  std::string_view header;
  int count = 0;                          // items 1..count
  std::function<Str255(int index)> item;  // the text of item `index` (1-based)
  int initial = 1;                        // the item highlighted first
  bool firstLetter = false;
  bool mouse = true;       // accept clicks (when a mouse is present)
  bool f10Leaves = false;  // F10 leaves the list as Esc does
};

struct PickResult {
  bool chosen = false;  // an item was chosen (Enter, a first letter, a click)
  int index = 0;        // the chosen item, 1-based; 0 when none
  bool shown = true;    // false when the window could not be made or shown
};

PickResult RunPickList(WindowKit& kit, const PickLayout& layout);

}  // namespace vexo::platform
