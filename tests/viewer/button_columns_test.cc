// Where a button sits on screen when its line holds the attribute codes 1 to
// 3, which take no cell: the highlight, the cursor and the mouse all on the
// button the user sees, in the main window and in topic windows; and the
// empty button, which the selection steps over.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer_rig.h"

namespace vexo {
namespace {

using platform::FunctionKey;
using platform::MouseButton;
using test::RectAttrs;
using test::ViewerRig;
namespace keys = platform::keys;

struct Hl {
  std::string code;  // what stands in the line before the buttons
  int shown;         // the cells it takes
};

// The line: `lead`, then " ~One~ ~Two~". Topic One opens a small window whose
// line is the same, so both kinds of window are seen.
std::string Document(const std::string& lead) {
  const std::string line = lead + " ~One~ ~Two~\n";
  return line + ".END: MAIN\n.TOPIC: One\n.WINDOW: 0,0,0,0,0,0,3,3,40,6\n" + line +
         ".END: One\n.TOPIC: Two\n.END: Two\n";
}

TEST(ButtonColumns, HighlightCursorAndClickSitOnTheShownButton) {
  struct Case {
    std::string lead;
    int cells;  // cells the lead takes on screen
  };
  const std::vector<Case> cases = {
      {"plain", 5},
      {"\x01"
       "frame-coloured\x01",
       14},
      {"\x02"
       "ab\x02",
       2},
      {"\x03"
       "ab\x03"
       "c\x01"
       "d\x01",
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.lead));
    ViewerRig rig;
    // Main window: interior from (2,2); topic window: from (4,4).
    const int mainOne = 2 + c.cells + 1, mainTwo = mainOne + 4;
    const int topicOne = 4 + c.cells + 1, topicTwo = topicOne + 4;
    rig.console.PushKey(FunctionKey(4, {}));  // 0: after the redraw
    rig.console.PushKey(keys::kRight);
    rig.console.PushKey(FunctionKey(4, {}));                    // 1: after Right
    rig.console.PushClick(MouseButton::kLeft, mainOne, 2);      // the shown One: not current, next
    rig.console.PushKey(FunctionKey(4, {}));                    // 2: One current again
    rig.console.PushClick(MouseButton::kLeft, mainOne + 2, 2);  // its last cell: opens One
    rig.console.PushKey(FunctionKey(4, {}));                    // 3: topic window
    rig.console.PushKey(keys::kRight);
    rig.console.PushKey(FunctionKey(4, {}));                     // 4: Two current there
    rig.console.PushClick(MouseButton::kLeft, topicTwo + 3, 4);  // one past Two: next
    rig.console.PushKey(FunctionKey(4, {}));                     // 5: One current
    rig.console.PushKey(keys::kEsc);
    rig.console.PushKey(keys::kEsc);
    rig.RunDocument(Document(c.lead));

    const auto& snaps = rig.probe.snaps;
    ASSERT_EQ(snaps.size(), 6u);
    struct Want {
      int row, one, two;
      std::string oneAttr, twoAttr;  // three cells of each
      int cursor;
    };
    const std::vector<Want> wants = {
        {2, mainOne, mainTwo, "6F6F6F", "0E0E0E", mainOne},
        {2, mainOne, mainTwo, "0E0E0E", "6F6F6F", mainTwo},
        {2, mainOne, mainTwo, "6F6F6F", "0E0E0E", mainOne},
        {4, topicOne, topicTwo, "0E0E0E", "0B0B0B", topicOne},
        {4, topicOne, topicTwo, "0B0B0B", "0E0E0E", topicTwo},
        {4, topicOne, topicTwo, "0E0E0E", "0B0B0B", topicOne},
    };
    for (std::size_t i = 0; i < wants.size(); ++i) {
      SCOPED_TRACE(i);
      const platform::TextScreen& s = snaps[i].screen;
      const Want& w = wants[i];
      EXPECT_EQ(test::RowBytes(s, w.row, w.one, w.one + 6), "One Two");
      EXPECT_EQ(RectAttrs(s, w.one, w.row, w.one + 2, w.row), w.oneAttr + "\n");
      EXPECT_EQ(RectAttrs(s, w.two, w.row, w.two + 2, w.row), w.twoAttr + "\n");
      EXPECT_EQ(s.cursorCol, w.cursor);
      EXPECT_EQ(s.cursorRow, w.row);
    }
    EXPECT_EQ(snaps[3].windows, 2);
    EXPECT_EQ(snaps[3].topic, "One");
  }
}

// An empty button shows nothing and cannot be clicked: it is never current.
TEST(ButtonColumns, EmptyButtonsAreSteppedOver) {
  ViewerRig rig;
  rig.console.PushKey(FunctionKey(4, {}));  // 0: the first button that shows text
  rig.console.PushKey(keys::kRight);
  rig.console.PushKey(FunctionKey(4, {}));  // 1: past the empty one
  rig.console.PushKey(keys::kRight);
  rig.console.PushKey(FunctionKey(4, {}));  // 2: round to A
  rig.console.PushKey(keys::kLeft);
  rig.console.PushKey(FunctionKey(4, {}));  // 3: back to B
  rig.console.PushKey(keys::kEsc);
  rig.RunDocument("x~~y ~A~ ~~ ~B~\n~~\n.END: MAIN\n.TOPIC: A\n.END: A\n");
  const auto& snaps = rig.probe.snaps;
  ASSERT_EQ(snaps.size(), 4u);
  // "xy A  B": A at column 5, B at column 8 of the screen.
  const std::vector<int> cursor = {5, 8, 5, 8};
  for (std::size_t i = 0; i < cursor.size(); ++i) {
    EXPECT_EQ(snaps[i].screen.cursorCol, cursor[i]) << i;
    EXPECT_EQ(snaps[i].screen.cursorRow, 2) << i;
  }
  EXPECT_EQ(RectAttrs(snaps[1].screen, 5, 2, 8, 2), "0E1E1E6F\n");
}

}  // namespace
}  // namespace vexo
