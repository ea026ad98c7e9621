#include "kit/pick_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/golden_screen.h"
#include "common/screen_text.h"
#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"

namespace vexo::platform {
namespace {

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

class PickListTest : public ::testing::Test {
 protected:
  // A list of `n` items "Item 01".. in a window whose interior is
  // columns 11..29 and rows 6..10 (5 rows).
  PickLayout NumberedList(int n) {
    items_.clear();
    for (int i = 1; i <= n; ++i) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "Item %02d", i);
      items_.push_back(buf);
    }
    return ListOf(items_);
  }
  PickLayout ListOf(const std::vector<std::string>& items) {
    items_ = items;
    PickLayout layout;
    layout.left = 10;
    layout.top = 5;
    layout.right = 30;
    layout.bottom = 11;
    layout.header = " Pick ";
    layout.count = static_cast<int>(items_.size());
    layout.item = [this](int i) { return Str255(items_[static_cast<std::size_t>(i - 1)]); };
    return layout;
  }
  PickResult Run(const PickLayout& layout) { return RunPickList(kit, layout); }
  // The screen as it was shown while the list waited for its last key.
  const TextScreen& Shown() const { return console.Shown(); }

  HeadlessConsole console;
  Machine machine{console};
  Heap heap{1 << 20};
  WindowKit kit{machine, heap};
  std::vector<std::string> items_;
};

TEST_F(PickListTest, ShowsFramedItemsWithTheHighlightedRowInItsColour) {
  for (int c = 1; c <= kScreenColumns; ++c) machine.screen().at(c, 8) = Cell{'#', 0x47};
  const TextScreen before = machine.screen();
  PickLayout layout = ListOf({"Alpha", "Beta", "Gamma"});
  layout.initial = 2;
  console.PushKey(keys::kEsc);

  PickResult r = Run(layout);

  EXPECT_FALSE(r.chosen);
  EXPECT_EQ(r.index, 0);
  EXPECT_TRUE(r.shown);
  // The framed items, the second highlighted across the interior, the header,
  // no marks (everything fits), and the row of '#' around the window.
  EXPECT_TRUE(test::MatchesGolden(Shown(), "pick_list"));

  // Closed: the screen is as it was before the list.
  EXPECT_EQ(machine.screen(), before);
  EXPECT_EQ(kit.ShownCount(), 0);
}

TEST_F(PickListTest, LongItemsAreCutToTheInterior) {
  PickLayout layout = ListOf({std::string(40, 'x')});
  console.PushKey(keys::kEsc);
  Run(layout);
  EXPECT_EQ(test::RowBytes(Shown(), 6, 11, 29), std::string(19, 'x'));
  EXPECT_EQ(Shown().at(30, 6).ch, kStartFrameChars.vertical);
}

TEST_F(PickListTest, MovementKeys) {
  struct Case {
    const char* name;
    std::vector<KeyWord> keys;
    int initial;
    int chosen;
    std::string firstRow;  // the item on the first row when Enter was pressed
  };
  const KeyWord Q = CtrlKey('Q');
  const Case cases[] = {
      {"nothing", {}, 1, 1, "Item 01"},
      {"down", {keys::kDown}, 1, 2, "Item 01"},
      {"down past the window scrolls", std::vector<KeyWord>(5, keys::kDown), 1, 6, "Item 02"},
      {"up at the first item stays", {keys::kUp}, 1, 1, "Item 01"},
      {"down at the last item stays", {keys::kEnd, keys::kDown}, 1, 20, "Item 16"},
      {"up above the window scrolls", {keys::kUp}, 16, 15, "Item 12"},
      {"ctrl-x and ctrl-z go down", {CtrlKey('X'), CtrlKey('Z')}, 1, 3, "Item 01"},
      {"ctrl-e and ctrl-w go up", {CtrlKey('E'), CtrlKey('W')}, 4, 2, "Item 01"},
      {"pgdn moves a page", {keys::kPgDn}, 1, 6, "Item 06"},
      {"pgdn stops at the end", std::vector<KeyWord>(5, keys::kPgDn), 1, 20, "Item 16"},
      {"pgup moves a page back", {keys::kPgDn, keys::kPgDn, keys::kPgUp}, 1, 6, "Item 06"},
      {"pgup stops at the start", {keys::kPgDn, keys::kPgUp, keys::kPgUp}, 1, 1, "Item 01"},
      {"ctrl-c and ctrl-r page", {CtrlKey('C'), CtrlKey('C'), CtrlKey('R')}, 1, 6, "Item 06"},
      {"end", {keys::kEnd}, 1, 20, "Item 16"},
      {"home", {keys::kEnd, keys::kHome}, 1, 1, "Item 01"},
      {"ctrl-q ctrl-c", {Q, CtrlKey('C')}, 1, 20, "Item 16"},
      {"ctrl-q ctrl-r", {Q, CtrlKey('C'), Q, CtrlKey('R')}, 1, 1, "Item 01"},
      {"ctrl-q with the plain letter", {Q, KeyWord{'c', ScanCodeOfChar('c')}}, 1, 20, "Item 16"},
      {"ctrl-q then another key counts alone", {Q, keys::kDown}, 1, 2, "Item 01"},
      {"ctrl-r alone pages, not to the first", {keys::kEnd, CtrlKey('R')}, 1, 15, "Item 11"},
      {"initial item below the window", {}, 12, 12, "Item 08"},
  };
  for (const Case& c : cases) {
    HeadlessConsole con;
    Machine m(con);
    Heap h(1 << 20);
    WindowKit k(m, h);
    PickLayout layout = NumberedList(20);
    layout.initial = c.initial;
    for (KeyWord key : c.keys) con.PushKey(key);
    con.PushKey(keys::kEnter);
    PickResult r = RunPickList(k, layout);
    EXPECT_TRUE(r.chosen) << c.name;
    EXPECT_EQ(r.index, c.chosen) << c.name;
    EXPECT_EQ(test::RowBytes(con.Shown(), 6, 11, 29), Padded(c.firstRow, 19)) << c.name;
    int highlightRow = 6 + (c.chosen - std::stoi(c.firstRow.substr(5)));
    EXPECT_EQ(con.Shown().at(11, highlightRow).attr, 0x1F) << c.name;
  }
}

TEST_F(PickListTest, MarksShowItemsBeyondTheWindow) {
  PickLayout layout = NumberedList(20);
  layout.colours.marker = 0x34;
  console.PushKey(keys::kPgDn);  // shown at the start
  console.PushKey(keys::kEnd);   // shown in the middle
  console.PushKey(keys::kEsc);   // shown at the end
  Run(layout);
  // The console keeps what was shown at the last wait: the list at its end.
  const Cell frame{kStartFrameChars.vertical, 0x3F};
  EXPECT_EQ(Shown().at(30, 6), (Cell{24, 0x34}));
  EXPECT_EQ(Shown().at(30, 10), frame);

  HeadlessConsole con;
  Machine m(con);
  Heap h(1 << 20);
  WindowKit k(m, h);
  con.PushKey(keys::kPgDn);
  con.PushKey(keys::kEsc);
  RunPickList(k, layout);
  EXPECT_EQ(con.Shown().at(30, 6), (Cell{24, 0x34}));   // more above
  EXPECT_EQ(con.Shown().at(30, 10), (Cell{25, 0x34}));  // and more below

  HeadlessConsole con2;
  Machine m2(con2);
  Heap h2(1 << 20);
  WindowKit k2(m2, h2);
  con2.PushKey(keys::kEsc);
  RunPickList(k2, layout);
  EXPECT_EQ(con2.Shown().at(30, 6), frame);
  EXPECT_EQ(con2.Shown().at(30, 10), (Cell{25, 0x34}));
}

TEST_F(PickListTest, FirstLetterChoosesFromTheHighlightedItemWithWrap) {
  const std::vector<std::string> items = {"  alpha",
                                          "\x01"
                                          "Beta",
                                          "apple",
                                          "Avocado",
                                          "beet",
                                          "Cherry"};
  struct Case {
    int initial;
    char typed;
    int chosen;  // 0: nothing chosen by the letter; Enter then takes the highlight
  };
  // clang-format off
  const Case cases[] = {
      {1, 'a', 1},  // leading blanks skipped; the highlighted item counts first
      {2, 'a', 3}, {4, 'A', 4}, {5, 'a', 1},  // wraps from the last to the first
      {1, 'B', 2},                            // control character skipped
      {3, 'b', 5}, {6, 'b', 2}, {1, 'c', 6},
      {2, 'z', 0}, {1, ' ', 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    HeadlessConsole con;
    Machine m(con);
    Heap h(1 << 20);
    WindowKit k(m, h);
    PickLayout layout = ListOf(items);
    layout.firstLetter = true;
    layout.initial = c.initial;
    con.PushKey(KeyWord{static_cast<std::uint8_t>(c.typed), ScanCodeOfChar(c.typed)});
    con.PushKey(keys::kEnter);
    PickResult r = RunPickList(k, layout);
    EXPECT_TRUE(r.chosen);
    EXPECT_EQ(r.index, c.chosen == 0 ? c.initial : c.chosen) << c.initial << " " << c.typed;
    // A letter that chooses ends the list at once: Enter is left over.
    EXPECT_EQ(con.Remaining(), c.chosen == 0 ? 0u : 1u) << c.initial << " " << c.typed;
  }
}

TEST_F(PickListTest, LettersDoNothingWithoutFirstLetterMode) {
  PickLayout layout = ListOf({"Alpha", "Beta"});
  console.PushText("b");
  console.PushKey(keys::kEnter);
  PickResult r = Run(layout);
  EXPECT_EQ(r.index, 1);
}

TEST_F(PickListTest, Mouse) {
  struct Case {
    const char* name;
    bool mouseOn;
    std::vector<KeyWord> before;
    MouseButton button;
    int col, row;
    bool chosen;
    int index;
  };
  const Case cases[] = {
      {"left on an item", true, {}, MouseButton::kLeft, 15, 8, true, 3},
      {"left on the last column of an item", true, {}, MouseButton::kLeft, 29, 6, true, 1},
      {"left on a scrolled list", true, {keys::kEnd}, MouseButton::kLeft, 12, 6, true, 16},
      {"left on the frame", true, {}, MouseButton::kLeft, 30, 8, false, 0},
      {"left outside the window", true, {}, MouseButton::kLeft, 50, 20, false, 0},
      {"left on an empty row", true, {}, MouseButton::kLeft, 15, 10, false, 0},
      {"right leaves", true, {}, MouseButton::kRight, 15, 8, false, 0},
      {"clicks ignored when the mouse is off", false, {}, MouseButton::kLeft, 15, 8, false, 0},
  };
  for (const Case& c : cases) {
    HeadlessConsole con;
    Machine m(con);
    Heap h(1 << 20);
    WindowKit k(m, h);
    PickLayout layout =
        std::string(c.name) == "left on an empty row" ? ListOf({"A", "B", "C"}) : NumberedList(20);
    layout.mouse = c.mouseOn;
    for (KeyWord key : c.before) con.PushKey(key);
    con.PushClick(c.button, c.col, c.row);
    con.PushKey(keys::kEsc);  // ends the list when the click did not
    PickResult r = RunPickList(k, layout);
    EXPECT_EQ(r.chosen, c.chosen) << c.name;
    EXPECT_EQ(r.index, c.index) << c.name;
    EXPECT_EQ(k.ShownCount(), 0) << c.name;
  }
}

TEST_F(PickListTest, AWindowThatCannotBeMadeIsReported) {
  const TextScreen before = machine.screen();
  PickLayout layout = NumberedList(3);
  layout.right = 90;  // beyond the screen
  PickResult r = Run(layout);
  EXPECT_FALSE(r.shown);
  EXPECT_FALSE(r.chosen);
  EXPECT_EQ(machine.screen(), before);
  EXPECT_EQ(console.Remaining(), 0u);
}

TEST_F(PickListTest, AnEmptyListOnlyLeaves) {
  PickLayout layout = ListOf({});
  console.PushKey(keys::kEnter);
  console.PushKey(keys::kEsc);
  PickResult r = Run(layout);
  EXPECT_FALSE(r.chosen);
  EXPECT_TRUE(r.shown);
}

}  // namespace
}  // namespace vexo::platform
