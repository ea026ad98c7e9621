/*
 * Checks the window kit by reading back the cells it leaves on a headless machine's screen.
 * Windows come from the kit's heap and go through a fixed cycle: made, displayed, erased,
 * disposed; a window still on the screen must not be disposed. Displaying saves what the window
 * and its shadow cover, and erasing the top window puts that back, so many tests compare whole
 * screens before and after. The kit's frame set, shadow and animation settings stay in force for
 * later windows, and the shown windows form a stack whose top receives the relative writes. The
 * last test checks the scanning of attribute codes without any window.
 */
#include "kit/window_kit.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/screen_text.h"
#include "platform/headless/headless_console.h"

namespace vexo::platform {
namespace {

using test::RectAttrs;
using test::RectText;
using test::RowBytes;

// The corners are screen positions counted from 1 and include the frame, so a framed window's
// interior is one cell smaller on each side. Attributes, header and flags keep their defaults
// until the test sets them.
WindowLayout Layout(int left, int top, int right, int bottom) {
  WindowLayout s;
  s.left = left;
  s.top = top;
  s.right = right;
  s.bottom = bottom;
  return s;
}

// The message box of the program: interior columns 3..64, rows 3..9.
WindowLayout MessageSpec() {
  WindowLayout s = Layout(2, 2, 65, 10);
  s.windowAttr = 0x4E;
  s.frameAttr = 0x4F;
  s.headerAttr = 0x4B;
  s.header = " -*- Message -*- ";
  return s;
}

// A screen that differs in every cell, so any cell put back wrongly shows.
void FillPattern(TextScreen& s) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenColumns; ++col) {
      // Cells are addressed column first, while RowBytes takes the row first. Characters stay
      // within 48 to 111. Attributes step by 1 across and 3 down and reach at most 80 + 75 = 155,
      // so they do not wrap.
      s.at(col, row) = Cell{static_cast<std::uint8_t>('0' + (col * 7 + row) % 64),
                            static_cast<std::uint8_t>((col + row * 3) % 256)};
    }
  }
}

class WindowKitTest : public ::testing::Test {
 protected:
  TextScreen& screen() { return machine.screen(); }
  // Makes and displays in one step. It uses EXPECT because the ASSERT macros need a function
  // returning void; a failed display therefore still hands back the window.
  KitWindow* Show(const WindowLayout& layout) {
    KitWindow* w = kit.MakeWindow(layout);
    EXPECT_NE(w, nullptr);
    if (w != nullptr) { EXPECT_TRUE(kit.DisplayWindow(w)); }
    return w;
  }
  // Each window is erased before it is disposed, since disposing a shown one aborts. The pointer
  // is fetched first because after the erase CurrentWindow names the window below. Windows that
  // are not shown are not reached.
  void CloseAll() {
    while (KitWindow* w = kit.CurrentWindow()) {
      kit.EraseTopWindow();
      kit.DisposeWindow(w);
    }
  }
  // Runs while the kit and the heap still exist, so a test may end with windows open.
  void TearDown() override { CloseAll(); }

  HeadlessConsole console;
  // Built from console, and used with heap to build kit, so these members must keep their order.
  Machine machine{console};
  Heap heap{1 << 20};
  WindowKit kit{machine, heap};
};

// The start is interior left + width div 2 - length div 2, with both halves rounded down on their
// own. Interior 11..19 is 9 wide: 11 + 4 = 15, so three characters start at 15 - 1 = 14 and four
// at 15 - 2 = 13.
TEST_F(WindowKitTest, CenteredWriteStartColumn) {
  struct Case {
    WindowLayout layout;
    std::string text;
    int start;  // first screen column of the text
  };
  WindowLayout unframed = Layout(5, 1, 6, 1);
  // Without a frame the interior is the whole window, so one row of two cells is enough. With a
  // frame these corners would be refused.
  unframed.framed = false;
  const std::vector<Case> cases = {
      // Interior 3..64: column 34 - n div 2.
      {MessageSpec(), "x", 34},
      {MessageSpec(), "xy", 33},
      {MessageSpec(), "Press any key to continue", 22},
      {MessageSpec(), std::string(61, 'a'), 4},
      {MessageSpec(), std::string(62, 'a'), 3},
      // Interior 2..79 (even width).
      {Layout(1, 1, 80, 25), "abcd", 39},
      {Layout(1, 1, 80, 25), "abc", 40},
      // Interior 11..19 (odd width).
      {Layout(10, 5, 20, 9), "abc", 14},
      {Layout(10, 5, 20, 9), "abcd", 13},
      // Unframed interior 5..6.
      {unframed, "a", 6},
      {unframed, "ab", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in a window from column " + std::to_string(c.layout.left));
    KitWindow* w = Show(c.layout);
    const int row = w->interiorTop();
    kit.WriteCentered(1, c.text, 0x1F);
    const int n = static_cast<int>(c.text.size());
    EXPECT_EQ(RowBytes(screen(), row, c.start, c.start + n - 1), c.text);
    EXPECT_EQ(screen().at(c.start, row).attr, 0x1F);
    // Text that begins at the interior's edge has the frame, or a cell outside the window, as its
    // left neighbour, so the blank is looked for only when there is room. The right side is
    // guarded in the same way.
    if (c.start > w->interiorLeft()) {
      EXPECT_EQ(screen().at(c.start - 1, row), (Cell{' ', c.layout.windowAttr}));
    }
    if (c.start + n <= w->interiorRight()) {
      EXPECT_EQ(screen().at(c.start + n, row), (Cell{' ', c.layout.windowAttr}));
    }
    CloseAll();
  }
}

TEST_F(WindowKitTest, CenteredWriteOfATooLongTextIsCutAtTheRightEdge) {
  Show(MessageSpec());
  std::string text;
  for (int i = 0; i < 70; ++i) text += static_cast<char>('A' + i % 26);
  kit.WriteCentered(2, text, 0x4E);
  // Seventy characters would centre at 34 - 35, left of the interior, so the write starts at
  // column 3 instead and the 62 characters that fit are the first ones of the text.
  EXPECT_EQ(RowBytes(screen(), 4, 3, 64), text.substr(0, 62));
  EXPECT_EQ(screen().at(2, 4).ch, kStartFrameChars.vertical);
  EXPECT_EQ(screen().at(65, 4).ch, kStartFrameChars.vertical);
  // Rows outside the interior are not written.
  const TextScreen before = screen();
  // The interior has rows 1 to 7. Row 8 would fall on the bottom border and row 0 on the top one.
  kit.WriteCentered(8, "x", 0x4E);
  kit.WriteCentered(0, "x", 0x4E);
  EXPECT_EQ(screen(), before);
}

TEST_F(WindowKitTest, FramesOfBothSetsAndTheInterior) {
  struct Case {
    FrameChars set;
    const char* top;
    const char* middle;
    const char* bottom;
  };
  const Case cases[] = {
      {kStartFrameChars, "╒═══╕\n", "│   │\n", "╘═══╛\n"},
      {kDoubleFrameChars, "╔═══╗\n", "║   ║\n", "╚═══╝\n"},
  };
  for (const Case& c : cases) {
    kit.SetFrameChars(c.set);
    WindowLayout layout = Layout(30, 10, 34, 13);
    layout.windowAttr = 0x1E;
    layout.frameAttr = 0x1B;
    // Made without Show, so that the frame set can be changed between making and displaying.
    KitWindow* w = kit.MakeWindow(layout);
    ASSERT_NE(w, nullptr);
    // The window keeps the set in force when it was made.
    kit.SetFrameChars(c.set == kStartFrameChars ? kDoubleFrameChars : kStartFrameChars);
    ASSERT_TRUE(kit.DisplayWindow(w));
    EXPECT_EQ(RectText(screen(), 30, 10, 34, 13),
              std::string(c.top) + c.middle + c.middle + c.bottom);
    // Two hex digits for each cell and a line break after each row: the outer ring has the frame's
    // attribute, the 3 by 2 interior the window's.
    EXPECT_EQ(RectAttrs(screen(), 30, 10, 34, 13),
              "1B1B1B1B1B\n1B1E1E1E1B\n1B1E1E1E1B\n1B1B1B1B1B\n");
    EXPECT_EQ(w->interiorLeft(), 31);
    EXPECT_EQ(w->interiorTop(), 11);
    EXPECT_EQ(w->interiorRight(), 33);
    EXPECT_EQ(w->interiorBottom(), 12);
    // Nothing around the window was drawn.
    EXPECT_EQ(screen().at(29, 10), Cell{});
    EXPECT_EQ(screen().at(35, 13), Cell{});
    EXPECT_EQ(screen().at(30, 14), Cell{});
    CloseAll();
  }
}

// The header is centred by the same rule as WriteCentered, over the columns between the two
// corners. For interior 11..19, AB starts at 11 + 4 - 1 = 14, which leaves three border glyphs
// before it and four after. The corners are never overwritten, even by a header that is too long.
TEST_F(WindowKitTest, HeaderIsCentredInTheTopBorderAndCut) {
  struct Case {
    WindowLayout layout;
    std::string_view header;
    std::string top;  // the whole top border row of the window
  };
  const std::vector<Case> cases = {
      {Layout(10, 5, 20, 9), "AB", "╒═══AB════╕"},
      {Layout(10, 5, 20, 9), "ABC", "╒═══ABC═══╕"},
      {Layout(10, 5, 20, 9), "ABCDEFGHIJKL", "╒ABCDEFGHI╕"},
      {Layout(10, 5, 21, 9), "AB", "╒════AB════╕"},
      {Layout(10, 5, 21, 9), "ABC", "╒════ABC═══╕"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header));
    WindowLayout layout = c.layout;
    layout.header = c.header;
    layout.frameAttr = 0x1B;
    layout.headerAttr = 0x1C;
    KitWindow* w = Show(layout);
    // The drawn length is limited by the interior width: 9 for a right edge of 20 and 10 for 21.
    const int len =
        static_cast<int>(std::min<std::size_t>(c.header.size(), 9 + (c.layout.right - 20)));
    // Only the drawing is cut: the record keeps the whole header, which is
    // what the viewer reads back as the name of the topic on top.
    EXPECT_EQ(w->header(), c.header);
    EXPECT_EQ(RectText(screen(), layout.left, 5, layout.right, 5), c.top + "\n");
    // Every frame glyph before the header is 3 bytes of UTF-8.
    const int start = layout.left + static_cast<int>(c.top.find('A') / 3);
    // The attribute changes exactly at the header's ends, so the border glyphs beside it keep the
    // frame's colour.
    for (int col = layout.left; col <= layout.right; ++col) {
      bool inHeader = col >= start && col < start + len;
      EXPECT_EQ(screen().at(col, 5).attr, inHeader ? 0x1C : 0x1B) << "column " << col;
    }
    CloseAll();
  }
}

TEST_F(WindowKitTest, MessageWindowHeader) {
  Show(MessageSpec());
  // 17 characters over columns 3..64 start at column 26.
  EXPECT_EQ(RowBytes(screen(), 2, 26, 42), " -*- Message -*- ");
  EXPECT_EQ(screen().at(26, 2).attr, 0x4B);
  EXPECT_EQ(screen().at(25, 2), (Cell{kStartFrameChars.horizontal, 0x4F}));
  EXPECT_EQ(screen().at(43, 2), (Cell{kStartFrameChars.horizontal, 0x4F}));
}

// Each display saves the cells under the window and under its shadow. Erasing from the top down
// puts the layers back in reverse order, so the second erase finds the first window just as it was
// drawn.
TEST_F(WindowKitTest, EraseRestoresTheScreenExactlyWithShadows) {
  kit.SetShadow(true);
  FillPattern(screen());
  screen().cursorCol = 7;
  screen().cursorRow = 3;
  const TextScreen original = screen();

  KitWindow* first = Show(Layout(5, 3, 40, 15));
  kit.GotoXY(4, 2);
  kit.Write("first");
  // Taken after the write, so the first window's text and cursor position are part of what the
  // erase must bring back.
  const TextScreen withFirst = screen();

  // Overlaps the first window, its shadow and the screen's right and bottom edge.
  Show(Layout(30, 10, 79, 24));
  kit.Write("second");
  EXPECT_NE(screen(), withFirst);

  ASSERT_TRUE(kit.EraseTopWindow());
  EXPECT_EQ(kit.CurrentWindow(), first);
  EXPECT_EQ(screen(), withFirst) << test::Dump(screen());

  ASSERT_TRUE(kit.EraseTopWindow());
  EXPECT_EQ(kit.CurrentWindow(), nullptr);
  // After the last erase only the cells are compared: the cursor is set level with the original
  // first, because its place is not what is checked here.
  TextScreen cells = screen();
  cells.cursorCol = original.cursorCol;
  cells.cursorRow = original.cursorRow;
  EXPECT_EQ(cells, original) << test::Dump(screen());
  // With nothing left on the stack the erase reports failure instead of touching the screen.
  EXPECT_FALSE(kit.EraseTopWindow());
}

// The shadow is two columns wide on the right and one row high below. It starts one row down and
// two columns in, so for columns 10..20 and rows 5..9 it covers columns 21..22 of rows 6..10 and
// columns 12..22 of row 10.
TEST_F(WindowKitTest, ShadowCellsKeepTheirCharactersInDarkGrey) {
  kit.SetShadow(true);
  FillPattern(screen());
  const TextScreen before = screen();
  Show(Layout(10, 5, 20, 9));
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenColumns; ++col) {
      bool inWindow = col >= 10 && col <= 20 && row >= 5 && row <= 9;
      bool rightShadow = (col == 21 || col == 22) && row >= 6 && row <= 10;
      bool bottomShadow = row == 10 && col >= 12 && col <= 22;
      // What the window itself draws is tested elsewhere; here the cells around it count.
      if (inWindow) continue;
      SCOPED_TRACE("column " + std::to_string(col) + " row " + std::to_string(row));
      EXPECT_EQ(screen().at(col, row).ch, before.at(col, row).ch);
      EXPECT_EQ(screen().at(col, row).attr,
                rightShadow || bottomShadow ? kShadowAttr : before.at(col, row).attr);
    }
  }
}

// A shadow that would leave the screen is cut cell by cell. With the right edge at column 79, one
// of its two columns still fits, while a window touching both the right and the bottom edge casts
// none.
TEST_F(WindowKitTest, ShadowIsClippedAtTheScreenEdge) {
  kit.SetShadow(true);
  FillPattern(screen());
  const TextScreen before = screen();
  struct Case {
    WindowLayout layout;
    std::vector<std::pair<int, int>> shadow;  // cells that must take the shadow
  };
  // clang-format off
  const std::vector<Case> cases = {
      {Layout(70, 20, 79, 24), {{80, 21}, {80, 24}, {72, 25}, {80, 25}}},
      {Layout(75, 22, 80, 25), {}},
      {Layout(1, 1, 80, 25), {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    Show(c.layout);
    for (auto [col, row] : c.shadow) {
      EXPECT_EQ(screen().at(col, row), (Cell{before.at(col, row).ch, kShadowAttr}));
    }
    // Outside the window and its shadow nothing changed.
    int changed = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenColumns; ++col) {
        bool inWindow = col >= c.layout.left && col <= c.layout.right && row >= c.layout.top &&
                        row <= c.layout.bottom;
        // A shadow cell is counted only if its attribute really changes. The pattern has
        // attributes 143 to 155 where the first case's shadow falls, none of which is the shadow's
        // own.
        if (!inWindow && !(screen().at(col, row) == before.at(col, row))) ++changed;
      }
    }
    if (c.layout.left == 70) {
      EXPECT_EQ(changed, 4 + 9);  // column 80 rows 21..24, row 25 columns 72..80
      // The two cells just outside the shadow's ends: row 25 starts it at column 72, and column 80
      // starts it at row 21.
      EXPECT_EQ(screen().at(71, 25), before.at(71, 25));
      EXPECT_EQ(screen().at(80, 20), before.at(80, 20));
    } else {
      EXPECT_EQ(changed, 0);
    }
    kit.EraseTopWindow();
    // Characters and attributes are compared separately from the cursor, which displaying a window
    // has moved.
    EXPECT_EQ(RectText(screen(), 1, 1, 80, 25), RectText(before, 1, 1, 80, 25));
    EXPECT_EQ(screen().AttrMap(), before.AttrMap());
    CloseAll();
  }
}

TEST_F(WindowKitTest, DisplayingAShownWindowFails) {
  KitWindow* w = Show(MessageSpec());
  const TextScreen before = screen();
  // A second display would save the window's own cells as the background to be restored, so it
  // must fail without changing the screen or the count.
  EXPECT_FALSE(kit.DisplayWindow(w));
  EXPECT_FALSE(kit.DisplayWindow(nullptr));
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(kit.ShownCount(), 1);
  EXPECT_TRUE(w->shown());
}

// A framed window needs at least three columns and three rows: 5,5-7,7 leaves one interior cell
// and is made, while 5,5-6,9 leaves no interior column. Without a frame a single cell is enough.
TEST_F(WindowKitTest, MakeWindowRefusesCornersOffTheScreenOrWithoutInterior) {
  struct Case {
    int left, top, right, bottom;
    bool framed;
    bool made;
  };
  // clang-format off
  const Case cases[] = {
      {1, 1, 80, 25, true, true},  {0, 1, 10, 10, true, false}, {1, 0, 10, 10, true, false},
      {1, 1, 81, 25, true, false}, {1, 1, 80, 26, true, false}, {10, 5, 9, 8, true, false},
      {5, 5, 6, 9, true, false},   {5, 5, 9, 6, true, false},   {5, 5, 7, 7, true, true},
      {5, 5, 5, 5, false, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    WindowLayout layout = Layout(c.left, c.top, c.right, c.bottom);
    layout.framed = c.framed;
    KitWindow* w = kit.MakeWindow(layout);
    EXPECT_EQ(w != nullptr, c.made) << c.left << ',' << c.top << '-' << c.right << ',' << c.bottom;
    // Refused layouts bring a null pointer here, so disposing null must do nothing.
    kit.DisposeWindow(w);
  }
}

// The small heap makes the failures reachable: 2000 cells with a character byte and an attribute
// byte each come to 4000 of the 4096 bytes, and the window's record needs room as well.
class TinyHeapKitTest : public ::testing::Test {
 protected:
  HeadlessConsole console;
  Machine machine{console};
  Heap heap{4096};
  WindowKit kit{machine, heap};
};

TEST_F(TinyHeapKitTest, EverythingThatNeedsMemoryReportsFailure) {
  KitWindow* w = kit.MakeWindow(Layout(1, 1, 80, 25));
  ASSERT_NE(w, nullptr);
  // The whole screen does not fit in what is left.
  EXPECT_FALSE(kit.DisplayWindow(w));
  EXPECT_FALSE(w->shown());
  EXPECT_EQ(kit.SaveRect(1, 1, 80, 25), nullptr);
  // A failed display must leave no partly drawn window behind.
  EXPECT_EQ(machine.screen(), TextScreen());

  // With the largest free block taken, even a small record or a save of four cells has to fail.
  void* filler = heap.TryAllocate(heap.LargestFree());
  ASSERT_NE(filler, nullptr);
  EXPECT_EQ(kit.MakeWindow(Layout(5, 5, 10, 10)), nullptr);
  EXPECT_EQ(kit.SaveRect(5, 5, 6, 6), nullptr);
  heap.Free(filler);

  // Works again once the filler is freed: 16 by 3 is 48 cells. RestoreRect also gives the saved
  // block back, so there is no separate free.
  SavedRect* saved = kit.SaveRect(5, 5, 20, 7);
  EXPECT_NE(saved, nullptr);
  kit.RestoreRect(saved);
  kit.DisposeWindow(w);
  // The two are equal when the free memory is in one piece; a block left between free ones would
  // split it.
  EXPECT_EQ(heap.TotalFree(), heap.LargestFree());
}

// Codes 1 to 3 select attrs[1] to attrs[3], and text outside a code uses attrs[0]. The second use
// of a code ends it and returns to the attribute saved at its first use. In the crossed case code
// 1 saves 1E and code 2 saves 1B, so ending code 1 gives 1E for d and ending code 2 gives 1B for
// e.
TEST_F(WindowKitTest, FlexWriteSwitchesAttributesWithoutTakingCells) {
  const std::array<std::uint8_t, 4> attrs = {0x1E, 0x1B, 0x6F, 0x0E};
  struct Case {
    const char* name;
    std::string text;
    int col;
    std::string chars;  // interior row 2, columns 11..19
    std::string attrMap;
  };
  // The literals are split after a code because a hex escape takes in all hex digits that follow:
  // \x02bc would be one escape, not code 2 and two letters. The text with a zero byte needs its
  // length given, or it would end there.
  const std::vector<Case> cases = {
      {"plain", "abc", 1, "abc      ", "1E1E1E070707070707"},
      {"switch and back",
       "a\x02"
       "bc\x02"
       "d",
       1, "abcd     ", "1E6F6F1E0707070707"},
      {"alternate", "\x01x\x01y", 1, "xy       ", "1B1E07070707070707"},
      {"nested",
       "a\x03"
       "b\x02"
       "c\x02"
       "d\x03"
       "e",
       1, "abcde    ", "1E0E6F0E1E07070707"},
      // Each code goes back to what was in force before it, also when
      // another code was switched on in between.
      {"crossed",
       "a\x01"
       "b\x02"
       "c\x01"
       "d\x02"
       "e",
       1, "abcde    ", "1E1B6F1E1B07070707"},
      {"open to the end",
       "\x03"
       "ab",
       3, "  ab     ", "07070E0E0707070707"},
      {"code 0 takes a cell", std::string("a\0b", 3), 1, std::string("a\0b      ", 9),
       "1E1E1E070707070707"},
      {"cut at the right edge",
       "ab\x03"
       "cdef",
       6, "     abcd", "07070707071E1E0E0E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowLayout layout = Layout(10, 5, 20, 9);
    Show(layout);
    // Row comes before column, both counted in the interior: row 2 is screen row 7. From column 6
    // four cells are left, and since codes take none of them, a, b, c and d still fit.
    kit.FlexWrite(c.text, 2, c.col, attrs);
    EXPECT_EQ(RowBytes(screen(), 7, 11, 19), c.chars);
    EXPECT_EQ(RectAttrs(screen(), 11, 7, 19, 7), c.attrMap + "\n");
    EXPECT_EQ(screen().at(20, 7), (Cell{kStartFrameChars.vertical, 0x07}));
    CloseAll();
  }
}

TEST_F(WindowKitTest, ExplodeTakesItsStepsAndEndsAsAPlainWindow) {
  // The same screen under the same window, shown once without and once with
  // the animation, must end the same.
  auto run = [](bool explode, bool clear, TextScreen* result, std::uint64_t* ms, int* presents) {
    // A console and machine of its own for each run, so the clock and the present count start from
    // zero and no earlier window affects the result.
    HeadlessConsole con;
    Machine m(con);
    Heap h(1 << 16);
    WindowKit k(m, h);
    FillPattern(m.screen());
    k.SetShadow(true);
    k.SetExplode(explode, 9);
    WindowLayout layout = Layout(11, 2, 71, 7);
    layout.clear = clear;
    layout.windowAttr = 0x13;
    layout.frameAttr = 0x1F;
    layout.headerAttr = 0x1E;
    layout.header = " Vexo ";
    KitWindow* w = k.MakeWindow(layout);
    // The results are copied while the window is still up. They go out through pointers because
    // ASSERT_TRUE needs a function that returns nothing.
    ASSERT_TRUE(k.DisplayWindow(w));
    *result = m.screen();
    *ms = con.NowMs();
    *presents = con.PresentCount();
    k.EraseTopWindow();
    k.DisposeWindow(w);
  };
  // With clear off the interior is not blanked, so any piece of an animation frame left inside
  // would show up as a difference from the plain window.
  for (bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "cleared" : "not cleared");
    TextScreen plain, exploded;
    std::uint64_t plainMs = 0, explodedMs = 0;
    int plainPresents = 0, explodedPresents = 0;
    run(false, clear, &plain, &plainMs, &plainPresents);
    run(true, clear, &exploded, &explodedMs, &explodedPresents);
    // Without the animation, displaying only changes the screen in memory: it neither waits nor
    // presents.
    EXPECT_EQ(plainMs, 0u);
    EXPECT_EQ(plainPresents, 0);
    // From the centre (41, 4) the frame grows one column each side per step:
    // 30 steps of 9 ms, each shown.
    EXPECT_EQ(explodedMs, 30u * 9u);
    EXPECT_EQ(explodedPresents, 30);
    EXPECT_EQ(exploded, plain) << test::Dump(exploded);
  }
}

// Keeps every screen presented, to watch the animation frame by frame.
class FrameRecorder final : public Console {
 public:
  // Stores a copy, because the machine's screen goes on changing after the call.
  void Present(const TextScreen& screen) override { frames.push_back(screen); }
  // Reports no input, so nothing can end the animation early.
  std::optional<InputEvent> WaitEvent(int) override { return std::nullopt; }
  ShiftState Shift() const override { return {}; }
  bool HasMouse() const override { return false; }
  std::uint64_t NowMs() override { return now; }
  // Sleeping just moves the clock on, so the test measures the delays without waiting for them.
  void SleepMs(int ms) override { now += static_cast<std::uint64_t>(ms); }
  void Bell() override {}
  void SuspendForChild() override {}
  void ResumeAfterChild() override {}

  std::vector<TextScreen> frames;
  std::uint64_t now = 0;
};

TEST(WindowKitExplodeTest, GrowsFromTheCentre) {
  FrameRecorder con;
  Machine m(con);
  Heap h(1 << 16);
  WindowKit k(m, h);
  k.SetExplode(true, 5);
  WindowLayout layout = Layout(11, 2, 71, 7);
  layout.frameAttr = 0x1F;
  KitWindow* w = k.MakeWindow(layout);
  ASSERT_TRUE(k.DisplayWindow(w));
  ASSERT_EQ(con.frames.size(), 30u);
  EXPECT_EQ(con.now, 150u);

  // Counts the cells that differ from a default one. This measures the frame's growth only because
  // the screen was blank before the window.
  auto drawn = [](const TextScreen& s) {
    int n = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenColumns; ++col) n += s.at(col, row) == Cell{} ? 0 : 1;
    }
    return n;
  };
  // The first step covers the three centre cells of row 4.
  EXPECT_EQ(RectAttrs(con.frames[0], 39, 4, 43, 4), "071F1F1F07\n");
  EXPECT_EQ(drawn(con.frames[0]), 3);
  for (std::size_t i = 1; i < con.frames.size(); ++i) {
    EXPECT_GT(drawn(con.frames[i]), drawn(con.frames[i - 1])) << "step " << i + 1;
  }
  // The last step is the full frame.
  EXPECT_EQ(con.frames.back().at(11, 2).ch, kStartFrameChars.upperLeft);
  EXPECT_EQ(con.frames.back().at(71, 7).ch, kStartFrameChars.lowerRight);
  k.EraseTopWindow();
  k.DisposeWindow(w);
}

// With keepContents the erase stores the interior and the next display shows it again; without it
// the window comes up empty. In both cases the background underneath must come back.
TEST_F(WindowKitTest, KeptContentsComeBackOnTheNextDisplay) {
  FillPattern(screen());
  const TextScreen before = screen();
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    WindowLayout layout = Layout(11, 2, 71, 7);
    layout.keepContents = keep;
    layout.windowAttr = 0x13;
    KitWindow* w = kit.MakeWindow(layout);
    ASSERT_TRUE(kit.DisplayWindow(w));
    kit.WriteCentered(1, "kept text", 0x1B);
    ASSERT_TRUE(kit.EraseTopWindow());
    EXPECT_EQ(RectText(screen(), 1, 1, 80, 25), RectText(before, 1, 1, 80, 25));
    ASSERT_TRUE(kit.DisplayWindow(w));
    // Compares two truths: the text has to be there when kept and gone when not. Interior 12..70
    // is 59 wide, so nine characters start at 12 + 29 - 4 = 37.
    EXPECT_EQ(RowBytes(screen(), 3, 37, 45) == "kept text", keep);
    kit.EraseTopWindow();
    kit.DisposeWindow(w);
  }
}

// Showing and erasing such a window takes memory for the record, the covered cells with the
// shadow, and the kept contents. Comparing the largest block as well as the total shows that the
// freed pieces have joined again.
TEST_F(WindowKitTest, DisposeGivesBackRecordAndContents) {
  const std::size_t fresh = heap.TotalFree();
  WindowLayout layout = Layout(11, 2, 71, 7);
  layout.keepContents = true;
  kit.SetShadow(true);
  KitWindow* w = kit.MakeWindow(layout);
  ASSERT_TRUE(kit.DisplayWindow(w));
  kit.EraseTopWindow();
  kit.DisposeWindow(w);
  EXPECT_EQ(heap.TotalFree(), fresh);
  EXPECT_EQ(heap.LargestFree(), fresh);
}

// Relative positions count from 1 at the interior's top left. For a window at 5,3 the interior
// starts at 6,4, so position 10,5 is screen column 6 + 9 = 15 and row 4 + 4 = 8.
TEST_F(WindowKitTest, CursorIsWindowRelativeAndComesBackAfterErase) {
  KitWindow* first = Show(Layout(5, 3, 40, 15));
  EXPECT_EQ(kit.WhereX(), 1);
  EXPECT_EQ(kit.WhereY(), 1);
  EXPECT_EQ(kit.WhereXAbs(), 6);
  EXPECT_EQ(kit.WhereYAbs(), 4);
  kit.GotoXY(10, 5);
  EXPECT_EQ(screen().cursorCol, 15);
  EXPECT_EQ(screen().cursorRow, 8);
  // Positions outside the interior are ignored.
  kit.GotoXY(36, 1);
  kit.GotoXY(1, 0);
  // An invalid position is dropped, not moved to the nearest valid one. The interior is 34 columns
  // wide, so 36 is past its end.
  EXPECT_EQ(kit.WhereX(), 10);
  EXPECT_EQ(kit.WhereY(), 5);

  Show(Layout(20, 10, 60, 20));
  EXPECT_EQ(kit.WhereXAbs(), 21);
  EXPECT_EQ(kit.WhereYAbs(), 11);
  kit.HideCursor();  // the window on top hides the cursor...
  kit.EraseTopWindow();
  EXPECT_EQ(kit.CurrentWindow(), first);
  EXPECT_EQ(kit.WhereX(), 10);
  EXPECT_EQ(kit.WhereY(), 5);
  EXPECT_EQ(screen().cursorShape, CursorShape::kNormal);  // ...and the one below gets its own back

  // Absolute positions may lie outside the window on top; the limit here is the screen, so column
  // 81 is ignored.
  kit.GotoXYAbs(80, 25);
  EXPECT_EQ(kit.WhereXAbs(), 80);
  kit.GotoXYAbs(81, 25);
  EXPECT_EQ(kit.WhereXAbs(), 80);

  kit.HideCursor();
  EXPECT_EQ(screen().cursorShape, CursorShape::kHidden);
  kit.NormalCursor();
  EXPECT_EQ(screen().cursorShape, CursorShape::kNormal);
}

TEST_F(WindowKitTest, WriteClearAndClearToEndOfRowStayInTheInterior) {
  WindowLayout layout = Layout(10, 5, 20, 9);
  layout.windowAttr = 0x1E;
  Show(layout);
  // Column 6 of a 9-column interior leaves four cells, and the text is cut there, not continued on
  // the next row.
  kit.GotoXY(6, 1);
  kit.Write("abcdefg");
  EXPECT_EQ(RowBytes(screen(), 6, 11, 19), "     abcd");
  EXPECT_EQ(screen().at(20, 6).ch, kStartFrameChars.vertical);
  EXPECT_EQ(screen().at(14, 6).attr, 0x1E);

  kit.GotoXY(1, 2);
  kit.Write("xyz");
  EXPECT_EQ(kit.WhereX(), 4);
  kit.GotoXY(1, 1);
  kit.Write("12");
  // Clears from the cursor, which the write left at column 3, so 12 stays and the older abcd goes.
  kit.ClearToEndOfRow();
  EXPECT_EQ(RowBytes(screen(), 6, 11, 19), "12       ");
  EXPECT_EQ(screen().at(20, 6).ch, kStartFrameChars.vertical);

  // Blanks the interior in the window's attribute and sends the cursor home; the frame stays.
  kit.ClearWindow();
  EXPECT_EQ(RectText(screen(), 11, 6, 19, 8), "         \n         \n         \n");
  EXPECT_EQ(RectAttrs(screen(), 11, 8, 19, 8), "1E1E1E1E1E1E1E1E1E\n");
  EXPECT_EQ(kit.WhereX(), 1);
  EXPECT_EQ(kit.WhereY(), 1);
  EXPECT_EQ(screen().at(10, 5).ch, kStartFrameChars.upperLeft);
}

// With no window shown, the relative calls treat the full 80 by 25 screen as the interior, so
// relative and absolute positions are the same.
TEST_F(WindowKitTest, WithoutWindowsTheWholeScreenIsCurrent) {
  EXPECT_EQ(kit.CurrentWindow(), nullptr);
  EXPECT_EQ(kit.ShownCount(), 0);
  kit.WriteCentered(25, "ab", 0x1B);
  // Columns 1..80: start (80 div 2) - 1 + 1 = 40.
  EXPECT_EQ(RowBytes(screen(), 25, 40, 41), "ab");
  kit.GotoXY(80, 25);
  EXPECT_EQ(kit.WhereXAbs(), 80);
  EXPECT_EQ(kit.WhereX(), 80);
  // The second z lands in the very last cell of the screen, which must not scroll or wrap.
  kit.FastWrite("zz", 25, 79, 0x70);
  EXPECT_EQ(screen().at(80, 25), (Cell{'z', 0x70}));
  kit.ClearWindow();
  EXPECT_EQ(screen(), TextScreen());
}

// FastWrite takes screen positions and ignores the current window, so it can write across a frame.
// From column 77 four characters fit before the edge.
TEST_F(WindowKitTest, FastWriteIsAbsoluteAndCutAtTheScreenEdge) {
  Show(Layout(10, 5, 20, 9));
  kit.FastWrite("Please Wait...", 6, 6, 0x4F);
  EXPECT_EQ(RowBytes(screen(), 6, 6, 19), "Please Wait...");  // over the frame, too
  EXPECT_EQ(screen().at(10, 6).attr, 0x4F);
  kit.FastWrite("abcdef", 1, 77, 0x07);
  EXPECT_EQ(RowBytes(screen(), 1, 77, 80), "abcd");
}

// DrawFrame draws a border straight onto the screen without a window record. The caller therefore
// saves the area first and restores it afterwards, which also undoes several frames drawn on top
// of each other.
TEST_F(WindowKitTest, DrawFrameLeavesTheInteriorAndRestoreRectPutsAllBack) {
  FillPattern(screen());
  const TextScreen before = screen();
  SavedRect* saved = kit.SaveRect(5, 5, 20, 7);
  ASSERT_NE(saved, nullptr);
  kit.SetFrameChars(kDoubleFrameChars);
  kit.DrawFrame(5, 5, 20, 7, 0x4F, 0x4E, "");
  EXPECT_EQ(RectText(screen(), 5, 5, 20, 5), "╔══════════════╗\n");
  EXPECT_EQ(RectText(screen(), 5, 7, 20, 7), "╚══════════════╝\n");
  EXPECT_EQ(screen().at(5, 6), (Cell{186, 0x4F}));
  EXPECT_EQ(screen().at(20, 6), (Cell{186, 0x4F}));
  // The cells between the side borders are left alone, so a frame can go around text that is
  // already there.
  for (int col = 6; col <= 19; ++col) EXPECT_EQ(screen().at(col, 6), before.at(col, 6));

  // A prompt longer than the interior is cut in the border.
  kit.DrawFrame(5, 5, 20, 7, 0x5F, 0x5E, " Enter a rather long prompt: ");
  EXPECT_EQ(RowBytes(screen(), 5, 6, 19),
            std::string(" Enter a rather long prompt: ").substr(0, 14));
  EXPECT_EQ(screen().at(6, 5).attr, 0x5E);
  EXPECT_EQ(screen().at(5, 5), (Cell{201, 0x5F}));

  kit.RestoreRect(saved);
  EXPECT_EQ(screen(), before);
  // Null is accepted, so the result of a failed save can be passed on. The saves below fail on a
  // column of 0, a right edge left of the left one, and a column past 80.
  kit.RestoreRect(nullptr);
  EXPECT_EQ(kit.SaveRect(0, 5, 20, 7), nullptr);
  EXPECT_EQ(kit.SaveRect(5, 5, 4, 7), nullptr);
  EXPECT_EQ(kit.SaveRect(70, 20, 81, 25), nullptr);
}

TEST(WindowKitDeathTest, DisposingAShownWindowIsABrokenPrecondition) {
  HeadlessConsole con;
  Machine m(con);
  Heap h(1 << 16);
  WindowKit k(m, h);
  KitWindow* w = k.MakeWindow(Layout(2, 2, 10, 10));
  ASSERT_TRUE(k.DisplayWindow(w));
  // The statement runs in a child process, so the abort does not reach this one. Here the window
  // is still shown and has to be erased before the real dispose.
  EXPECT_DEATH(k.DisposeWindow(w), "still on the screen");
  k.EraseTopWindow();
  k.DisposeWindow(w);
}

}  // namespace
}  // namespace vexo::platform

namespace vexo::platform {
namespace {
// A key that arrives during the animation ends it at once: the window stands
// whole, as without the animation, and the key is still there to be read.
TEST(WindowKitExplodeTest, AKeyEndsTheAnimationAndIsKept) {
  // The run without a key is the control: the setting alone must not shorten the 30 steps.
  for (bool key : {false, true}) {
    HeadlessConsole con;
    Machine m(con);
    Heap h(1 << 16);
    WindowKit k(m, h);
    k.SetExplode(true, 9);
    k.SetExplodeEndsOnInput(true);
    // Queued before the display, so the key is already waiting at the first step. No time passes,
    // and the single present shows the finished window.
    if (key) con.PushKey(keys::kEnter);
    KitWindow* w = k.MakeWindow(Layout(11, 2, 71, 7));
    ASSERT_TRUE(k.DisplayWindow(w));
    EXPECT_EQ(con.NowMs(), key ? 0u : 30u * 9u) << key;
    EXPECT_EQ(con.PresentCount(), key ? 1 : 30) << key;
    EXPECT_EQ(m.screen().at(11, 2).ch, kStartFrameChars.upperLeft);
    EXPECT_EQ(m.screen().at(71, 7).ch, kStartFrameChars.lowerRight);
    // The animation may look for input but must not take it. The key is read only in the run that
    // queued one.
    if (key) { EXPECT_EQ(m.ReadKey(), keys::kEnter); }
  }
}
// The flexible write's cells and its first code, sixteen bytes at a time,
// against the byte rule, on texts of every length up to 80 with codes and
// their neighbours (0, 4, 0xFF) anywhere.
TEST(FlexCodes, CellsAndFirstCodeFollowTheByteRule) {
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 rng(3);
  const char alphabet[] = {'a', 'b', ' ', '\x01', '\x02', '\x03', '\x00', '\x04', '\xFF', '~'};
  for (int i = 0; i < 20000; ++i) {
    std::string text(rng() % 81, 'a');
    // A quarter of the characters on average come from the alphabet, and three of its ten entries
    // are codes. This leaves plain stretches between codes, so the first one can fall in any block
    // of sixteen or in the rest after it.
    for (char& c : text) { c = rng() % 4 == 0 ? alphabet[rng() % sizeof(alphabet)] : 'x'; }
    // The text's length stands for no code found, so an empty text gives 0 for both results.
    std::size_t cells = 0, first = text.size();
    for (std::size_t k = 0; k < text.size(); ++k) {
      // Whether char is signed does not matter: 0xFF reads as -1 or 255, and both are outside 1 to
      // 3.
      const bool code = text[k] >= 1 && text[k] <= 3;
      cells += code ? 0 : 1;
      if (code && first == text.size()) first = k;
    }
    ASSERT_EQ(FlexCells(text), cells) << testing::PrintToString(text);
    ASSERT_EQ(FirstFlexCode(text), first) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace vexo::platform
