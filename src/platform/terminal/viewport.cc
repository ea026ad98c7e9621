/*
 * Chooses which of the screen's 25 rows stay in view on a shorter terminal: SetRows fixes how many
 * fit, and Follow compares the old and new screens to place the top row.
 */
#include "platform/terminal/viewport.h"

#include <algorithm>

namespace vexo::platform {

namespace {
// At least 41 of the 80 cells must differ; exactly 40 is not enough.
bool DrawnAnew(const TextScreen& shown, const TextScreen& next, int row) {
  int changed = 0;
  for (int col = 1; col <= kScreenColumns; ++col) {
    if (!(next.at(col, row) == shown.at(col, row))) ++changed;
  }
  return changed > kScreenColumns / 2;
}
}  // namespace

void Viewport::SetRows(int rows) {
  shownRows_ = std::clamp(rows, 1, kScreenRows);
  top_ = std::clamp(top_, 1, kScreenRows - shownRows_ + 1);
  if (shownRows_ == kScreenRows) downForBottom_ = false;
}

bool Viewport::Follow(const TextScreen& shown, const TextScreen& next) {
  const int lastTop = kScreenRows - shownRows_ + 1;
  int top = top_;
  if (lastTop > 1) {
    const bool first = DrawnAnew(shown, next, 1), last = DrawnAnew(shown, next, kScreenRows);
    if (downForBottom_ && !DrawnAnew(bottomBefore_, next, kScreenRows)) {
      // What row 25 showed for a while has gone: back to the title row.
      top = 1;
      downForBottom_ = false;
    } else if (last && !first) {
      // Saved on the first move down alone; saving again later would lose the row 25 to compare
      // with.
      if (!downForBottom_) bottomBefore_ = shown;
      downForBottom_ = true;
      top = lastTop;
    }
    if (first && !last) top = 1;
    // The cursor comes last and so overrules the edges: with 24 rows and top 1, row 25 gives top
    // 2.
    if (next.cursorShape == CursorShape::kNormal &&
        TextScreen::Contains(next.cursorCol, next.cursorRow)) {
      if (next.cursorRow < top) top = next.cursorRow;
      if (next.cursorRow > top + shownRows_ - 1) top = next.cursorRow - shownRows_ + 1;
    }
  }
  top = std::clamp(top, 1, lastTop);
  const bool moved = top != top_;
  top_ = top;
  return moved;
}

}  // namespace vexo::platform
