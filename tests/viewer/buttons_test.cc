// Button markup: what a line shows and which buttons it records.

#include "viewer/buttons.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "viewer/button_actions.h"

namespace vexo {
namespace {

// Runs marked-up lines through ParseButtons and checks the line it rewrites in place, the linked
// buttons it hangs on the window and the heap they take, which FreeButtons must give back in full.
// KindOf reduces a button's flags to one word for the table, taking the first one set, or "plain"
// when none is. Separate tests cover parsing with no heap left and the splitting of a menu's
// argument into numbered topics.
std::string KindOf(const Button& b) {
  if (b.isProgram) return "program";
  if (b.isIndex) return "index";
  if (b.isMenu) return "menu";
  if (b.isPrint) return "print";
  if (b.isHelp) return "help";
  if (b.isExit) return "exit";
  if (b.isVexoMenu) return "vexomenu";
  if (b.isSearch) return "search";
  if (b.isSearchAgain) return "searchagain";
  if (b.isMainWindow) return "mainwindow";
  if (b.isTopicRef) return "topic";
  return "plain";
}

// KindOf stops at the first flag it finds, so it cannot notice a second one; this sum can. It
// gives 0 for a plain button and 1 for the other kinds. A new flag has to be added to both
// functions.
int FlagCount(const Button& b) {
  return b.isProgram + b.isIndex + b.isMenu + b.isPrint + b.isHelp + b.isExit + b.isVexoMenu +
         b.isSearch + b.isSearchAgain + b.isMainWindow + b.isTopicRef;
}

struct Expected {
  // Counted from 1 in shown cells. In "|Overview| and |Details|" the marks take none, so Overview
  // fills 1 to 8, " and " 9 to 13, and Details starts at 14.
  int column;
  std::string text;
  std::string kind;
  // An empty string differs from nullopt: "~@INDEX TEXT:All~" has an argument with nothing in it,
  // "~A~" has none at all.
  std::optional<std::string> target;  // nullopt: no argument
  // Stays 0 without "SOUND:"; a name the parser does not know, such as CHIME, gives 12.
  int sound = 0;
};

struct Case {
  std::string line;
  std::string shown;  // display form, "|" standing for the code-3 marks
  std::vector<Expected> buttons;
};

// For the bodies without "TEXT:", "~BUTTON:Index~" loses four characters after the keyword and
// shows "x", while "~PROGRAM:ab~" has only two to lose and shows nothing.
TEST(ParseButtons, MarkupTable) {
  const std::vector<Case> cases = {
      {"~Overview~ and ~Details~",
       "|Overview| and |Details|",
       {{1, "Overview", "plain", std::nullopt}, {14, "Details", "plain", std::nullopt}}},
      {"see ~ here", "see   here", {}},
      {"x~~y", "x||y", {{2, "", "plain", std::nullopt}}},
      // The attribute codes 1 to 3 take no column, wherever they stand.
      {"\x01"
       "ab\x01 ~One~ ~Two~",
       "\x01"
       "ab\x01 |One| |Two|",
       {{4, "One", "plain", std::nullopt}, {8, "Two", "plain", std::nullopt}}},
      {"\x02"
       "a\x02\x03"
       "b\x03~X~",
       "\x02"
       "a\x02|b||X|",
       {{3, "X", "plain", std::nullopt}}},
      {"~A~ b ~c", "|A| b  c", {{1, "A", "plain", std::nullopt}}},
      {"~SOUND:ALARM Fire drill~", "|Fire drill|", {{1, "Fire drill", "plain", std::nullopt, 5}}},
      {"~SOUND:Pip Ring~", "|Ring|", {{1, "Ring", "plain", std::nullopt, 6}}},
      {"~sound:upsound Up~", "|Up|", {{1, "Up", "plain", std::nullopt, 1}}},
      {"~SOUND:CHIME Ring~", "|Ring|", {{1, "Ring", "plain", std::nullopt, 12}}},
      {"~SOUND:PIP BUTTON:Index TEXT:Go to the index~",
       "|Go to the index|",
       {{1, "Go to the index", "topic", "Index", 6}}},
      {"~MENU:Colours|Fonts|Printing| TEXT:Settings~",
       "|Settings|",
       {{1, "Settings", "menu", "Colours|Fonts|Printing|"}}},
      {"~button:Index text:The index~", "|The index|", {{1, "The index", "topic", "Index"}}},
      {"~BUTTON:  Getting Started  TEXT:Read this first~",
       "|Read this first|",
       {{1, "Read this first", "topic", "Getting Started"}}},
      {"~PROGRAM:echo hi > out TEXT:Run~", "|Run|", {{1, "Run", "program", "echo hi > out"}}},
      {"~@SEARCH TEXT:Find~", "|Find|", {{1, "Find", "search", ""}}},
      {"~@SEARCHAGAIN TEXT:Again~", "|Again|", {{1, "Again", "searchagain", ""}}},
      {"~@INDEX TEXT:All~", "|All|", {{1, "All", "index", ""}}},
      {"~@MAINWINDOW TEXT:Home~", "|Home|", {{1, "Home", "mainwindow", ""}}},
      {"~@VEXOMENU TEXT:Menu~", "|Menu|", {{1, "Menu", "vexomenu", ""}}},
      {"~@exit text:Leave~", "|Leave|", {{1, "Leave", "exit", ""}}},
      {"~@PRINT TEXT:Print~", "|Print|", {{1, "Print", "print", ""}}},
      {"~@HELP ignored TEXT:Help~", "|Help|", {{1, "Help", "help", "ignored"}}},
      // Keywords count only at the start of the body.
      {"~Go BUTTON:X TEXT:y~",
       "|Go BUTTON:X TEXT:y|",
       {{1, "Go BUTTON:X TEXT:y", "plain", std::nullopt}}},
      {"~@EXIT~", "|@EXIT|", {{1, "@EXIT", "plain", std::nullopt}}},
      {"~BUTTON:A TEXT:x~ ~BUTTON:B TEXT:y~",
       "|x| |y|",
       {{1, "x", "topic", "A"}, {3, "y", "topic", "B"}}},
      // Bodies without "TEXT:", or "SOUND:" without a space: the argument is
      // empty and a few characters after the keyword go, never past the body.
      {"~BUTTON:Index~ z", "|x| z", {{1, "x", "topic", ""}}},
      {"~PROGRAM:ab~ z", "|| z", {{1, "", "program", ""}}},
      {"~SOUND:ALARM~", "|LARM|", {{1, "LARM", "plain", std::nullopt, 12}}},
      {"~SOUND: Ring~", "|Ring|", {{1, "Ring", "plain", std::nullopt, 12}}},
      {"~SOUND:~ z", "|| z", {{1, "", "plain", std::nullopt, 12}}},
  };
  platform::Heap heap(1u << 16);
  // Taken before the first case and compared after each one, so a block that is not given back is
  // reported under the line that lost it.
  const std::size_t freeAtStart = heap.TotalFree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // ParseButtons overwrites its line, so it works on a copy and the table keeps the source text.
    Str255 line(c.line);
    DocWindow window;
    ParseButtons(line, window, 7, heap);
    std::string shown = line.str();
    for (char& ch : shown) {
      // Code 3 already in the source turns into a bar too: in "|b||X|" the first pair comes from
      // the line itself, the second from the button.
      if (ch == 3) ch = '|';
    }
    EXPECT_EQ(shown, c.shown);
    std::size_t i = 0;
    const Button* prev = nullptr;
    for (const Button* b = window.firstButton; b != nullptr; prev = b, b = b->next, ++i) {
      // Has to stop the test before the index below runs past the table when too many buttons are
      // recorded; too few are caught by the count after the loop.
      ASSERT_LT(i, c.buttons.size());
      const Expected& e = c.buttons[i];
      EXPECT_EQ(b->column, e.column);
      EXPECT_EQ(b->row, 7);
      EXPECT_EQ(b->text(), e.text);
      EXPECT_EQ(KindOf(*b), e.kind);
      EXPECT_LE(FlagCount(*b), 1);
      EXPECT_EQ(b->hasTarget(), e.target.has_value());
      if (e.target) { EXPECT_EQ(b->target(), *e.target); }
      EXPECT_EQ(b->sound, e.sound);
      // prev trails b by one and is null at the first button, so this checks the backward links
      // while the loop follows the forward ones.
      EXPECT_EQ(b->prev, prev);
    }
    EXPECT_EQ(i, c.buttons.size());
    // After the loop prev is the last button visited, or null for a line without buttons, so this
    // holds for both.
    EXPECT_EQ(window.lastButton, prev);
    FreeButtons(window, heap);
    EXPECT_EQ(window.firstButton, nullptr);
    EXPECT_EQ(heap.TotalFree(), freeAtStart);
  }
}

TEST(ParseButtons, KeepsDrawingWhenTheHeapIsFull) {
  platform::Heap heap(256);
  // Takes 16-byte blocks until one is refused, so that ParseButtons meets a failed allocation.
  while (heap.TryAllocate(16) != nullptr) {}
  Str255 line("~A~ and ~B~");
  DocWindow window;
  ParseButtons(line, window, 1, heap);
  // The marks are still written though no button is recorded. The escapes are octal because "\x3A"
  // would be read as the single byte 0x3A.
  EXPECT_EQ(line, "\3A\3 and \3B\3");
  EXPECT_EQ(window.firstButton, nullptr);
}

// The count is the number of bars, and text after the last bar is dropped. Empty stretches are
// skipped when fetching but still counted: "A||B|" has three bars, so items 1 and 2 are A and B
// and item 3 is empty.
TEST(MenuItems, BarsSeparateTheTopics) {
  struct MenuCase {
    std::string layout;
    std::vector<std::string> items;
  };
  // Longer than an item can be: of the 100 characters, 80 are kept.
  const std::string longName(100, 'n');
  const std::vector<MenuCase> cases = {
      {"Colours|Fonts|Printing| not offered", {"Colours", "Fonts", "Printing"}},
      {"A||B|", {"A", "B", ""}},
      {"|A|", {"A", ""}},
      {"no bar", {}},
      {longName + "|", {std::string(80, 'n')}},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.layout);
    ASSERT_EQ(MenuItemCount(c.layout), static_cast<int>(c.items.size()));
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      // Items are numbered from 1, the table from 0.
      EXPECT_EQ(MenuItem(c.layout, static_cast<int>(i) + 1).str(), c.items[i]);
    }
  }
}

}  // namespace
}  // namespace vexo
