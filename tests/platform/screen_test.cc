/*
 * Checks the text screen as a plain value: cells stored through at and Put are read back as rows
 * of UTF-8 glyphs and hex attributes, and comparison covers the cursor too.
 */
#include <gtest/gtest.h>

#include "platform/video/text_screen.h"

namespace vexo::platform {
namespace {

TEST(TextScreenTest, RowsAsGlyphsAndAttributesAsHex) {
  TextScreen s;
  s.at(1, 1) = Cell{'A', 0x1E};
  s.at(2, 1) = Cell{201, 0x4F};   // ╔
  s.at(80, 25) = Cell{1, 0x08};   // ☺
  s.Put(81, 1, Cell{'X', 0x70});  // off the screen: dropped
  s.Put(0, 26, Cell{'X', 0x70});

  EXPECT_EQ(s.RowText(1), "A╔" + std::string(78, ' '));
  EXPECT_EQ(s.RowText(25), std::string(79, ' ') + "☺");

  std::string text = s.ToString();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  EXPECT_EQ(text.substr(0, text.find('\n')), s.RowText(1));

  std::string attrs = s.AttrMap();
  // A row is 80 attributes of two digits plus a newline, 161 characters, so column 80 starts at
  // offset 158.
  ASSERT_EQ(attrs.size(), 25u * 161u);
  EXPECT_EQ(attrs.substr(0, 6), "1E4F07");
  EXPECT_EQ(attrs.substr(24 * 161 + 158, 3), "08\n");
}

TEST(TextScreenTest, CursorTakesPartInEquality) {
  TextScreen a, b;
  EXPECT_EQ(a, b);
  b.cursorCol = 5;
  EXPECT_NE(a, b);
  b = a;
  b.cursorShape = CursorShape::kHidden;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vexo::platform
