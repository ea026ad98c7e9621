#pragma once
// Which rows of the 80x25 screen a terminal shows when it has fewer rows
// (an 80x24 terminal shows 24 of them), as a pure value so that the choice
// can be tested without a terminal.
//
// The viewport moves only when it must: to keep the row the cursor waits on
// in view, and to the edge row that has just been drawn anew (a menu's help
// line on row 25, a header on row 1) when the other edge stayed as it was. A
// row counts as drawn anew when most of its cells change, so a scroll marker
// flipping on a frame line moves nothing. Once row 25 is back to what it was
// before it moved the viewport down (the menu has closed), the viewport goes
// back up to row 1, where the window's title is.

#include "platform/video/text_screen.h"

namespace vexo::platform {

class Viewport {
 public:
  // `rows`: the terminal rows available for the screen (at most 25 are used).
  void SetRows(int rows);
  int shownRows() const { return shownRows_; }
  int top() const { return top_; }
  bool Shows(int row) const { return row >= top_ && row < top_ + shownRows_; }
  // Moves for the screen `next` that replaces `shown`; true when it moved.
  bool Follow(const TextScreen& shown, const TextScreen& next);

 private:
  int shownRows_ = kScreenRows;
  int top_ = 1;
  // Row 25 as it stood before something drawn anew on it moved the viewport
  // down; meaningful while downForBottom_.
  TextScreen bottomBefore_;
  bool downForBottom_ = false;
};

}  // namespace vexo::platform
