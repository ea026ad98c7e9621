// The 24 rows an 80x24 terminal shows of the 80x25 screen.

#include "platform/terminal/viewport.h"

#include <gtest/gtest.h>

namespace vexo::platform {
namespace {

TextScreen WithRow(TextScreen s, int row, Cell c, int cells = kScreenColumns) {
  for (int col = 1; col <= cells; ++col) s.at(col, row) = c;
  return s;
}

TEST(Viewport, FollowsTheMenuHelpRowTheCursorAndNotAMarker) {
  Viewport v;
  v.SetRows(24);
  TextScreen main = WithRow(WithRow(TextScreen(), 1, Cell{205, 0x1B}), 25, Cell{205, 0x1B});
  main.cursorShape = CursorShape::kHidden;
  EXPECT_FALSE(v.Follow(TextScreen(), main));  // both edges drawn: stays at the top
  EXPECT_EQ(v.top(), 1);

  TextScreen marker = main;
  marker.at(79, 25) = Cell{25, 0x1B};  // a scroll marker flips
  EXPECT_FALSE(v.Follow(main, marker));

  TextScreen menu = WithRow(marker, 25, Cell{'h', 0x70});  // the help line on row 25
  EXPECT_TRUE(v.Follow(marker, menu));
  EXPECT_EQ(v.top(), 2);
  EXPECT_TRUE(v.Shows(25));
  EXPECT_FALSE(v.Shows(1));

  TextScreen otherItem = WithRow(marker, 25, Cell{'i', 0x70});  // another item's help
  EXPECT_FALSE(v.Follow(menu, otherItem));

  // The menu goes, and the command chosen flips the marker: back to the title.
  TextScreen after = main;
  after.at(78, 25) = Cell{24, 0x1B};
  EXPECT_TRUE(v.Follow(otherItem, after));
  EXPECT_EQ(v.top(), 1);

  TextScreen cursorBottom = after;
  cursorBottom.cursorShape = CursorShape::kNormal;
  cursorBottom.cursorCol = 5;
  cursorBottom.cursorRow = 25;
  EXPECT_TRUE(v.Follow(after, cursorBottom));  // by one row, to the cursor
  EXPECT_EQ(v.top(), 2);
  TextScreen cursorTop = cursorBottom;
  cursorTop.cursorRow = 1;
  EXPECT_TRUE(v.Follow(cursorBottom, cursorTop));
  EXPECT_EQ(v.top(), 1);
}

TEST(Viewport, AFullTerminalShowsEveryRow) {
  Viewport v;
  v.SetRows(40);
  EXPECT_EQ(v.shownRows(), 25);
  TextScreen menu = WithRow(TextScreen(), 25, Cell{'h', 0x70});
  EXPECT_FALSE(v.Follow(TextScreen(), menu));
  EXPECT_TRUE(v.Shows(1));
  EXPECT_TRUE(v.Shows(25));
}

}  // namespace
}  // namespace vexo::platform
