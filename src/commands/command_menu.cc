/*
 * Keeps the command menu as one flat table of rows and works from it in both directions.
 * RunCommandMenu has BuildCommandMenu replay the rows into a fresh kit menu, lets the user choose,
 * erases the menu and hands the chosen item's key to CommandCodeOf, which searches the same table
 * for the KeyCode. An item added to the table is therefore both shown and translated without a
 * change elsewhere.
 */
#include "commands/command_menu.h"

#include <string_view>

namespace vexo {

namespace {

using platform::KeyCode;
using platform::MenuOrientation;

// One row of the tree. A box row opens a box: the main box, or the sub-menu
// of the item before it; a close row goes back to the box above.
struct MenuRow {
  enum class Kind : std::uint8_t { kBox, kItem, kClose } kind;
  int col = 0, row = 0;   // box: corner; item: row in its box
  std::string_view text;  // box: header; item: shown text
  // Counts the characters of the text from 1: the 2 of "sTatus" means its "T".
  int hot = 0;
  MenuItemKey key = 0;
  std::string_view help;
  KeyCode code = 0;  // appended when chosen; 0: opens a sub-menu
};

constexpr MenuRow Box(int col, int row, std::string_view header = {}) {
  return MenuRow{MenuRow::Kind::kBox, col, row, header, 0, 0, {}, 0};
}
constexpr MenuRow Item(int row, std::string_view text, int hot, MenuItemKey key,
                       std::string_view help, KeyCode code) {
  return MenuRow{MenuRow::Kind::kItem, 0, row, text, hot, key, help, code};
}
constexpr MenuRow kClose{MenuRow::Kind::kClose, 0, 0, {}, 0, 0, {}, 0};

constexpr int kMainWidth = 35;
constexpr int kExplosionPauseMs = 5;

// The order of the rows is the tree: a box row right after an item becomes that item's sub-menu,
// and each box needs a kClose of its own. The two in a row after "Printer Export" leave the export
// box and then the window box, so "Open Another Vexo Document" is an item of the main box again.
// Keys must stay unique, because the lookup stops at the first match, but they need not follow the
// rows: "Quit" has 20 and stands below 22.
constexpr MenuRow kCommandMenu[] = {
    Box(2, 2, " Vexo Menu "),
    Item(1, "Help Subsystem", 1, 1, "Invoke Vexo's Help Subsystem.", 186),
    Item(2, "Button Commands", 1, 2, "Pull up \"Button\" Selection Menus.", 0),
    Box(18, 5),
    Item(1, "Full Button List", 1, 3, "Pop up a list of all Buttons in the text document.", 187),
    Item(2, "Search Button List", 1, 4, "Search Buttons for a character string.", 190),
    kClose,
    Item(3, "Exit current text window", 1, 5, "Exit the current text window.", 188),
    Item(4, "Search commands", 1, 6, "Search text in the current Vexo window.", 0),
    Box(19, 7),
    Item(1, "String Search", 1, 7, "Search text in text window for string of characters.", 192),
    Item(2, "Word Search", 1, 8,
         "Search text in text window for a specific word using Similarity Index.", 194),
    Item(3, "Pattern Search", 1, 9, "Search for regular expression or pattern in text window.",
         193),
    Item(4, "Repeat String Search", 1, 10, "Repeat last String Search.", 217),
    Item(5, "Repeat Word Search", 1, 11, "Repeat last Word Search.", 219),
    Item(6, "Repeat Pattern Search", 1, 12, "Repeat last Pattern Search.", 218),
    kClose,
    Item(5, "Window Commands", 1, 13,
         "Window related commands: Main, Keep Current, Window Disk/Printer.", 0),
    Box(19, 8),
    Item(1, "Main Window", 1, 14, "Close all open windows and return to the main window.", 191),
    Item(2, "Keep Current Window", 1, 15, "Close all open windows except for the current window.",
         213),
    Item(3, "Export Window", 1, 16, "Export current text window to disk or printer.", 0),
    Box(30, 12),
    Item(1, "Disk Export", 1, 17, "Export current text window to disk file.", 214),
    Item(2, "Printer Export", 1, 18, "Export current text window to printer.", 215),
    kClose,
    kClose,
    Item(6, "Open Another Vexo Document", 1, 19, "Open another Vexo Document.", 220),
    Item(7, "Change Similarity Index", 1, 21, "Change the Similarity Index used in Word Search.",
         211),
    Item(8, "sTatus", 2, 22, "Display current status of Vexo.", 189),
    Item(9, "Quit", 1, 20, "Quit Vexo and return to DOS.", 195),
    kClose,
};

constexpr platform::MenuColours kColours{0x3E, 0x31, 0x30, 0x1C, 0x3F, 0x0F, 0x00, 0x08};
constexpr platform::MenuBoxFlags kFlags{/*exploding=*/true, /*shadow=*/true, /*sound=*/false};

}  // namespace

void BuildCommandMenu(platform::PullDownMenu& menu) {
  const int helpRow = platform::kScreenRows;
  bool first = true;
  for (const MenuRow& r : kCommandMenu) {
    switch (r.kind) {
      case MenuRow::Kind::kBox:
        menu.AddBox(r.col, r.row, helpRow, MenuOrientation::kVertical, platform::kDoubleFrameChars,
                    kColours, r.text);
        menu.SetBoxFlags(kFlags);
        // Only the main box, the first row of the table, is given a fixed width; no width is set
        // for the sub-menus.
        if (first) menu.SetBoxWidth(kMainWidth);
        first = false;
        break;
      case MenuRow::Kind::kItem: menu.AddItem(r.text, r.row, r.hot, r.key, r.help); break;
      case MenuRow::Kind::kClose: menu.EndLevel(); break;
    }
  }
  menu.Reset();
  menu.SetExplosionPause(kExplosionPauseMs);
}

KeyCode CommandCodeOf(MenuItemKey key) {
  // Only the low 16 bits of a key are compared.
  const MenuItemKey low = key & 0xFFFFu;
  // Key 0x10003 is looked up as 3 and gives 187. Key 2 is found but opens a sub-menu, so it gives
  // 0, just as an unknown key does.
  for (const MenuRow& r : kCommandMenu) {
    if (r.kind == MenuRow::Kind::kItem && r.key == low) return r.code;
  }
  return 0;
}

KeyCode RunCommandMenu(platform::WindowKit& kit, platform::Heap& heap) {
  platform::PullDownMenu menu(kit, heap);
  BuildCommandMenu(menu);
  const platform::MenuChoice choice = menu.Choose();
  // Erased before the end key is looked at, so the menu also leaves the screen when the user backs
  // out. The item key counts only after Enter.
  menu.Erase(false);
  if (choice.endKey != platform::keycode::kEnter) return 0;
  return CommandCodeOf(choice.itemKey);
}

}  // namespace vexo
