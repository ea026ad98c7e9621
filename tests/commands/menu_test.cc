// The command menu on the headless console: the codes its items give, the
// nesting of its boxes, the help row, the highlight at every opening, the
// mouse and a menu without memory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_menu.h"
#include "common/golden_screen.h"
#include "common/screen_text.h"
#include "kit/pull_down_menu.h"
#include "kit/window_kit.h"
#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"

namespace vexo {
namespace {

using platform::KeyWord;
using platform::MouseButton;
using test::MatchesGolden;
using test::RectText;
using test::RowBytes;
namespace keys = platform::keys;

struct MenuRig {
  MenuRig() {
    // Something under the menu, so that restoring it shows.
    for (int row = 1; row <= platform::kScreenRows; ++row) {
      for (int col = 1; col <= platform::kScreenColumns; ++col) {
        machine.screen().Put(col, row,
                             platform::Cell{static_cast<std::uint8_t>('a' + row % 26), 0x17});
      }
    }
    console.OnEvent([this](const platform::TextScreen& shown) { seen.push_back(shown); });
  }
  platform::HeadlessConsole console;
  platform::Machine machine{console};
  platform::Heap heap{1u << 20};
  platform::WindowKit kit{machine, heap};
  std::vector<platform::TextScreen> seen;  // the screen as each key was taken
};

// Each item that runs a command, reached by its letters (and arrows where
// several items share a letter), and the ways out without one.
TEST(CommandMenu, ItemsGiveTheirKeyCodes) {
  struct Case {
    std::vector<KeyWord> keys;
    platform::KeyCode code;
  };
  auto text = [](std::string_view s) {
    std::vector<KeyWord> k;
    for (char c : s) k.push_back(platform::CharKey(static_cast<std::uint8_t>(c)));
    return k;
  };
  auto with = [](std::vector<KeyWord> a, std::initializer_list<KeyWord> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {text("h"), 186},  {text("bf"), 187}, {text("bs"), 190}, {text("e"), 188},
      {text("ss"), 192}, {text("sw"), 194}, {text("sp"), 193}, {text("sr"), 217},
      {with(text("s"), {keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kEnter}), 219},
      {with(text("s"), {keys::kEnd, keys::kEnter}), 218},
      {text("wm"), 191}, {text("wk"), 213}, {text("wed"), 214}, {text("WEP"), 215},
      {text("o"), 220},  {text("c"), 211},  {text("t"), 189},   {text("q"), 195},
      {{keys::kEnd, keys::kEnter}, 195},
      {{keys::kUp, keys::kUp, keys::kEnter}, 189},  // Up wraps from the first item
      {{keys::kEsc}, 0},
      {with(text("we"), {keys::kEsc, keys::kEsc, keys::kEsc}), 0},
      // Entering an item with a sub-menu ends nothing; a letter of no item does nothing.
      {with(text("bz"), {keys::kEsc, keys::kEsc}), 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    MenuRig rig;
    for (KeyWord k : c.keys) rig.console.PushKey(k);
    EXPECT_EQ(RunCommandMenu(rig.kit, rig.heap), c.code) << "case with code " << int(c.code);
    EXPECT_EQ(rig.console.Remaining(), 0u);
    EXPECT_EQ(rig.kit.ShownCount(), 0);
  }
  // Sub-menu items and keys of no item give nothing.
  for (MenuItemKey k : {2u, 6u, 13u, 16u, 0u, 23u}) EXPECT_EQ(CommandCodeOf(k), 0) << k;
  EXPECT_EQ(CommandCodeOf(0x10000u + 20u), 195);  // only the low 16 bits count
}

TEST(CommandMenu, BoxesNestAndEscGoesUpOneLevel) {
  MenuRig rig;
  const platform::TextScreen before = rig.machine.screen();
  rig.console.PushText("we");
  rig.console.PushKey(keys::kEsc);  // seen[2]: main, C and D
  rig.console.PushKey(keys::kEsc);  // seen[3]: main and C
  rig.console.PushKey(keys::kEsc);  // seen[4]: main only
  EXPECT_EQ(RunCommandMenu(rig.kit, rig.heap), 0);
  ASSERT_EQ(rig.seen.size(), 5u);

  // The main box, the window commands (C) and the export box (D) over the
  // right part of C's bottom line, each with its shadow in dark grey.
  EXPECT_TRUE(MatchesGolden(rig.seen[2], "menu_export_boxes"));

  // Esc from D: C again, and the cells D covered are C's and the main box's again.
  const platform::TextScreen& two = rig.seen[3];
  EXPECT_EQ(RectText(two, 19, 8, 41, 12),
            "╔═════════════════════╗\n"
            "║ Main Window         ║\n"
            "║ Keep Current Window ║\n"
            "║ Export Window       ║\n"
            "╚═════════════════════╝\n");
  EXPECT_EQ(RowBytes(two, 14, 30, 47), RowBytes(before, 14, 30, 47));
  EXPECT_EQ(RowBytes(rig.seen[4], 10, 19, 43), RowBytes(rig.seen[0], 10, 19, 43));
  // The last Esc: the screen is as it was, help row included.
  EXPECT_EQ(rig.machine.screen().ToString(), before.ToString());
  EXPECT_EQ(rig.machine.screen().AttrMap(), before.AttrMap());
}

TEST(CommandMenu, ColoursAndTheHelpRow) {
  MenuRig rig;
  rig.console.PushKey(keys::kDown);
  rig.console.PushKey(keys::kEsc);
  RunCommandMenu(rig.kit, rig.heap);
  // The frame and header, the first item highlighted across the interior,
  // the hot letters of the others, the shadow, and the first item's help on
  // row 25.
  EXPECT_TRUE(MatchesGolden(rig.seen[0], "menu_main_box"));

  const platform::TextScreen& second = rig.seen[1];
  std::string help = "Pull up \"Button\" Selection Menus.";
  help.resize(80, ' ');
  EXPECT_EQ(RowBytes(second, 25, 1, 80), help);
  EXPECT_EQ(second.at(4, 3).attr, 0x3F);
  EXPECT_EQ(second.at(4, 4).attr, 0x1C);
}

TEST(CommandMenu, EveryOpeningStartsOnTheFirstItem) {
  MenuRig rig;
  rig.console.PushKey(keys::kDown);
  rig.console.PushText("s");  // opens B; its highlight moves next
  rig.console.PushKey(keys::kDown);
  rig.console.PushKey(keys::kEsc);
  rig.console.PushKey(keys::kEsc);
  EXPECT_EQ(RunCommandMenu(rig.kit, rig.heap), 0);
  rig.console.PushText("s");  // seen[5]: the fresh main box, B opened on its first item
  rig.console.PushKey(keys::kEnter);
  EXPECT_EQ(RunCommandMenu(rig.kit, rig.heap), 192);
  ASSERT_EQ(rig.seen.size(), 7u);
  EXPECT_EQ(rig.seen[5].at(4, 3).attr, 0x1C);   // "Help Subsystem"
  EXPECT_EQ(rig.seen[6].at(21, 8).attr, 0x1C);  // "String Search"
  EXPECT_EQ(rig.seen[6].at(21, 9).attr, 0x3F);
}

TEST(CommandMenu, MouseChoosesAndLeaves) {
  struct Case {
    std::vector<std::pair<int, int>> clicks;  // left clicks at (col, row)
    platform::KeyCode code;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{{5, 10}}, 189},                  // sTatus
      {{{5, 7}, {25, 10}}, 213},         // Window Commands, then Keep Current Window
      {{{5, 7}, {25, 11}, {33, 14}}, 215},  // ... Export Window, Printer Export
      {{{5, 6}, {5, 10}}, 189},          // in B, a click on the main box's sTatus
      {{{5, 7}, {70, 20}, {70, 20}}, 0}, // outside: up a level, then out
  };
  // clang-format on
  for (const Case& c : cases) {
    MenuRig rig;
    for (auto [col, row] : c.clicks) rig.console.PushClick(MouseButton::kLeft, col, row);
    EXPECT_EQ(RunCommandMenu(rig.kit, rig.heap), c.code);
    EXPECT_EQ(rig.kit.ShownCount(), 0);
  }
  MenuRig rig;
  rig.console.PushClick(MouseButton::kRight, 5, 5);
  EXPECT_EQ(RunCommandMenu(rig.kit, rig.heap), 0);
}

// Each box grows in steps of 5 ms (the main box from its centre: 17 steps),
// unless the user turned animations off.
TEST(CommandMenu, BoxesExplodeUnlessAnimationsAreOff) {
  for (const auto& [off, ms] : {std::pair{false, 17u * 5u}, std::pair{true, 0u}}) {
    MenuRig rig;
    rig.kit.SetExplode(!off, 9);
    rig.kit.SetAnimationsOff(off);
    rig.console.PushKey(keys::kEsc);
    EXPECT_EQ(RunCommandMenu(rig.kit, rig.heap), 0);
    EXPECT_EQ(rig.console.NowMs(), ms) << off;
  }
}

TEST(CommandMenu, WithoutMemoryNothingIsShownOrChosen) {
  MenuRig rig;
  platform::Heap tiny(4096);
  platform::WindowKit kit(rig.machine, tiny);
  const platform::TextScreen before = rig.machine.screen();
  EXPECT_EQ(RunCommandMenu(kit, tiny), 0);
  EXPECT_EQ(rig.machine.screen().ToString(), before.ToString());
  EXPECT_EQ(tiny.TotalFree(), platform::Heap(4096).TotalFree());  // all given back
}

}  // namespace
}  // namespace vexo
