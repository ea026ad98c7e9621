// The kit's pull-down menu beyond the command menu's shape: a horizontal main
// box, an item that cannot be chosen, an extra selection key, a sub-menu with
// a help row of its own, and the box widths the items give.

#include "kit/pull_down_menu.h"

#include <gtest/gtest.h>

#include "common/screen_text.h"
#include "kit/window_kit.h"
#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"

namespace vexo::platform {
namespace {

using test::RectText;
using test::RowBytes;

struct Rig {
  HeadlessConsole console;
  Machine machine{console};
  Heap heap{1u << 20};
  WindowKit kit{machine, heap};
};

// "File" opens a vertical box whose help goes on row 24; "Edit" cannot be
// chosen; "View" ends the choice.
void BuildBar(PullDownMenu& m) {
  m.AddBox(1, 1, 25, MenuOrientation::kHorizontal, kDoubleFrameChars, MenuColours{}, "");
  m.AddItem("File", 2, 1, 100, "Files");
  m.AddBox(2, 3, 24, MenuOrientation::kVertical, kStartFrameChars, MenuColours{}, " F ");
  m.AddItem("Open", 1, 1, 101, "Open one");
  m.AddItem("Save as", 2, 6, 102, "Save it");  // hot letter "a"
  m.EndLevel();
  m.AddItem("Edit", 8, 1, 200, "Not now", /*available=*/false);
  m.AddItem("View", 14, 1, 300, "Look");
  m.EndLevel();
  m.Reset();
}

TEST(PullDownMenu, HorizontalBarUnavailableItemsAndOwnHelpRows) {
  struct Case {
    std::vector<KeyWord> keys;
    std::uint32_t item;
    KeyCode end;
  };
  const std::vector<Case> cases = {
      {{keys::kRight, keys::kEnter}, 300, 13},  // Edit is passed over
      {{keys::kLeft, keys::kEnter}, 300, 13},
      {{CharKey('e'), CharKey('v')}, 300, 13},  // no hot letter for Edit
      {{keys::kEnter, CharKey('A')}, 102, 13},
      {{keys::kEnter, keys::kEnd, KeyWord{0, scan::kF1 + 1}}, 102, 187},  // F2 selects
      {{keys::kEnter, keys::kEsc, keys::kEsc}, 0, 27},
  };
  for (const Case& c : cases) {
    Rig rig;
    PullDownMenu menu(rig.kit, rig.heap);
    menu.SetSelectionKeys({KeyWord{0, scan::kF1 + 1}});
    BuildBar(menu);
    for (KeyWord k : c.keys) rig.console.PushKey(k);
    const MenuChoice choice = menu.Choose();
    EXPECT_EQ(choice.itemKey, c.item);
    EXPECT_EQ(choice.endKey, c.end);
    menu.Erase(true);
    EXPECT_EQ(rig.kit.ShownCount(), 0);
  }
}

TEST(PullDownMenu, GeometryHelpRowsAndRestoring) {
  Rig rig;
  const TextScreen before = rig.machine.screen();
  std::vector<TextScreen> seen;
  rig.console.OnEvent([&](const TextScreen& s) { seen.push_back(s); });
  PullDownMenu menu(rig.kit, rig.heap);
  BuildBar(menu);
  rig.console.PushKey(keys::kEnter);
  rig.console.PushKey(keys::kEsc);
  rig.console.PushKey(keys::kEsc);
  menu.Choose();
  ASSERT_EQ(seen.size(), 3u);
  // The bar: as wide as its last item needs (position 14, four letters, a
  // blank and the frame).
  EXPECT_EQ(RectText(seen[0], 1, 1, 20, 3),
            "╔══════════════════╗\n║ File  Edit  View ║\n╚══════════════════╝\n");
  EXPECT_EQ(RowBytes(seen[0], 25, 1, 5), "Files");
  // The box: its longest item plus four columns; its help on its own row.
  EXPECT_EQ(RectText(seen[1], 2, 3, 12, 6), "╒═══ F ═══╕\n│ Open    │\n│ Save as │\n╘═════════╛\n");
  EXPECT_EQ(RowBytes(seen[1], 24, 1, 8), "Open one");
  EXPECT_EQ(RowBytes(seen[1], 25, 1, 5), "Files");
  EXPECT_EQ(RowBytes(seen[2], 24, 1, 8), RowBytes(before, 24, 1, 8));  // given back with its box
  menu.Erase(false);
  EXPECT_EQ(rig.machine.screen().ToString(), before.ToString());
  EXPECT_EQ(rig.machine.screen().AttrMap(), before.AttrMap());
}

}  // namespace
}  // namespace vexo::platform
