#include "kit/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/screen_text.h"
#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"

namespace vexo::platform {
namespace {

// The editor as the prompt box uses it: row 5, columns 11..61.
class LineEditorTest : public ::testing::Test {
 protected:
  LineEditLayout Field() {
    LineEditLayout layout;
    layout.row = 5;
    layout.col = 11;
    layout.width = 51;
    layout.maxLength = 60;
    layout.textAttr = 0x5F;
    layout.controlAttr = 0x5B;
    return layout;
  }
  // The screen as it was shown while the editor waited for its last key.
  const TextScreen& Shown() const { return console.Shown(); }

  HeadlessConsole console;
  Machine machine{console};
  Heap heap{1 << 20};
  WindowKit kit{machine, heap};
};

TEST_F(LineEditorTest, AcceptGivesTheTrimmedEntry) {
  Str255 text;
  console.PushText("  two words  ");
  console.PushKey(keys::kEnter);
  EXPECT_TRUE(EditLine(kit, Field(), text));
  EXPECT_EQ(text.str(), "two words");
}

TEST_F(LineEditorTest, WithoutTrimTheBlanksStay) {
  Str255 text("  a");
  LineEditLayout layout = Field();
  layout.trim = false;
  console.PushText(" ");
  console.PushKey(keys::kEnter);
  EXPECT_TRUE(EditLine(kit, layout, text));
  EXPECT_EQ(text.str(), "  a ");
}

TEST_F(LineEditorTest, EndingKeysAndClicks) {
  struct Case {
    const char* name;
    bool useMouse;
    MouseButton button;  // kNone: the key below
    KeyWord key;
    bool accepted;
  };
  const Case cases[] = {
      {"enter", true, MouseButton::kNone, keys::kEnter, true},
      {"esc", true, MouseButton::kNone, keys::kEsc, false},
      {"left click", true, MouseButton::kLeft, {}, true},
      {"right click", true, MouseButton::kRight, {}, false},
  };
  for (const Case& c : cases) {
    HeadlessConsole con;
    Machine m(con);
    Heap h(1 << 20);
    WindowKit k(m, h);
    Str255 text("keep");
    con.PushText("xyz");
    if (c.button == MouseButton::kNone) {
      con.PushKey(c.key);
    } else {
      con.PushClick(c.button, 70, 20);
    }
    EXPECT_EQ(EditLine(k, Field(), text), c.accepted) << c.name;
    EXPECT_EQ(text.str(), c.accepted ? "keepxyz" : "keep") << c.name;
  }
}

TEST_F(LineEditorTest, ClicksAreIgnoredWhenTheMouseIsOff) {
  LineEditLayout layout = Field();
  layout.mouse = false;
  Str255 text("a");
  console.PushClick(MouseButton::kRight, 20, 5);
  console.PushClick(MouseButton::kLeft, 20, 5);
  console.PushText("b");
  console.PushKey(keys::kEnter);
  EXPECT_TRUE(EditLine(kit, layout, text));
  EXPECT_EQ(text.str(), "ab");
}

TEST_F(LineEditorTest, MaximumLengthIsKeptAndRefusalsRingTheBell) {
  LineEditLayout layout = Field();
  layout.maxLength = 5;
  Str255 text;
  console.PushText("abcdefg");
  console.PushKey(keys::kHome);
  console.PushKey(keys::kInsert);
  console.PushText("X");  // overwriting does not lengthen the entry
  console.PushKey(keys::kEnter);
  EXPECT_TRUE(EditLine(kit, layout, text));
  EXPECT_EQ(text.str(), "Xbcde");
  EXPECT_EQ(console.BellCount(), 2);
}

TEST_F(LineEditorTest, EditingKeys) {
  struct Case {
    const char* name;
    std::string start;
    std::vector<KeyWord> keys;
    std::string want;
  };
  auto ch = [](char c) { return KeyWord{static_cast<std::uint8_t>(c), ScanCodeOfChar(c)}; };
  const Case cases[] = {
      {"insert before the cursor", "abc", {keys::kLeft, keys::kLeft, ch('X')}, "aXbc"},
      {"home and del", "abc", {keys::kHome, keys::kDelete}, "bc"},
      {"del at the end does nothing", "abc", {keys::kDelete}, "abc"},
      {"backspace", "abc", {keys::kBackspace}, "ab"},
      {"backspace at the start does nothing", "abc", {keys::kHome, keys::kBackspace}, "abc"},
      {"ctrl-y clears", "abc", {CtrlKey('Y'), ch('z')}, "z"},
      {"ctrl-u clears the whole line", "abc", {keys::kLeft, CtrlKey('U'), ch('z')}, "z"},
      {"ins switches to overwrite", "abc", {keys::kHome, keys::kInsert, ch('X'), ch('Y')}, "XYc"},
      {"overwrite at the end appends", "abc", {keys::kInsert, ch('d')}, "abcd"},
      {"ins twice inserts again",
       "abc",
       {keys::kHome, keys::kInsert, keys::kInsert, ch('X')},
       "Xabc"},
      {"end", "abc", {keys::kHome, keys::kEnd, ch('d')}, "abcd"},
      {"right stops at the end", "abc", {keys::kRight, ch('d')}, "abcd"},
      {"left stops at the start", "ab", {keys::kLeft, keys::kLeft, keys::kLeft, ch('X')}, "Xab"},
      {"other control keys are not text",
       "a",
       {CtrlKey('A'), CtrlKey('G'), KeyWord{0, scan::kF1}},
       "a"},
      {"code page characters are text", "a", {KeyWord{0x84, 0}}, "a\x84"},
  };
  for (const Case& c : cases) {
    HeadlessConsole con;
    Machine m(con);
    Heap h(1 << 20);
    WindowKit k(m, h);
    Str255 text(c.start);
    for (KeyWord key : c.keys) con.PushKey(key);
    con.PushKey(keys::kEnter);
    EXPECT_TRUE(EditLine(k, Field(), text)) << c.name;
    EXPECT_EQ(text.str(), c.want) << c.name;
  }
}

TEST_F(LineEditorTest, ForceUpperChangesTypedLetters) {
  LineEditLayout layout = Field();
  layout.forceUpper = true;
  Str255 text;
  console.PushText("ab1z");
  console.PushKey(keys::kEnter);
  EXPECT_TRUE(EditLine(kit, layout, text));
  EXPECT_EQ(text.str(), "AB1Z");
}

TEST_F(LineEditorTest, FieldShowsTheTextWithTheCursorAfterIt) {
  machine.screen().at(10, 5) = Cell{'<', 0x07};
  machine.screen().at(62, 5) = Cell{'>', 0x07};
  Str255 text("hello");
  console.PushKey(keys::kEsc);
  EditLine(kit, Field(), text);
  const TextScreen& s = Shown();
  EXPECT_EQ(test::RowBytes(s, 5, 11, 61), "hello" + std::string(46, ' '));
  for (int c = 11; c <= 61; ++c) ASSERT_EQ(s.at(c, 5).attr, 0x5F) << c;
  EXPECT_EQ(s.at(10, 5), (Cell{'<', 0x07}));  // the field's neighbours are untouched
  EXPECT_EQ(s.at(62, 5), (Cell{'>', 0x07}));
  EXPECT_EQ(s.cursorCol, 16);
  EXPECT_EQ(s.cursorRow, 5);
  EXPECT_EQ(s.cursorShape, CursorShape::kNormal);
}

TEST_F(LineEditorTest, ControlCharactersShowAsGlyphsInTheirOwnColour) {
  Str255 text(
      "a\x01"
      "b\x1A");
  console.PushKey(keys::kEsc);
  EditLine(kit, Field(), text);
  const TextScreen& s = Shown();
  EXPECT_EQ(s.at(11, 5), (Cell{'a', 0x5F}));
  EXPECT_EQ(s.at(12, 5), (Cell{0x01, 0x5B}));
  EXPECT_EQ(s.at(13, 5), (Cell{'b', 0x5F}));
  EXPECT_EQ(s.at(14, 5), (Cell{0x1A, 0x5B}));
  EXPECT_EQ(s.at(15, 5), (Cell{' ', 0x5F}));
}

TEST_F(LineEditorTest, LongEntriesScrollSideways) {
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += static_cast<char>('A' + i % 26);
  struct Case {
    const char* name;
    std::vector<KeyWord> keys;
    std::size_t firstShown;  // index of the entry's character in column 11
    int cursorCol;
  };
  const Case cases[] = {
      // The cursor after the 60th character sits in the field's last column.
      {"start at the end", {}, 10, 61},
      {"home", {keys::kHome}, 0, 11},
      {"home then right stays", {keys::kHome, keys::kRight}, 0, 12},
      {"left within the field does not scroll", {keys::kLeft, keys::kLeft}, 10, 59},
      {"end after home scrolls back", {keys::kHome, keys::kEnd}, 10, 61},
  };
  for (const Case& c : cases) {
    HeadlessConsole con;
    Machine m(con);
    Heap h(1 << 20);
    WindowKit k(m, h);
    Str255 text(sixty);
    for (KeyWord key : c.keys) con.PushKey(key);
    con.PushKey(keys::kEsc);
    EditLine(k, Field(), text);
    const TextScreen& s = con.Shown();
    std::string want = sixty.substr(c.firstShown, 51);
    want.resize(51, ' ');
    EXPECT_EQ(test::RowBytes(s, 5, 11, 61), want) << c.name;
    EXPECT_EQ(s.cursorCol, c.cursorCol) << c.name;
    EXPECT_EQ(text.str(), sixty) << c.name;
  }
}

TEST_F(LineEditorTest, TheCursorScrollsLeftWhenItLeavesTheField) {
  std::string sixty(60, 'x');
  sixty[0] = 'S';
  Str255 text(sixty);
  // From the end, 51 steps left reach the character just before the field's first.
  for (int i = 0; i < 51; ++i) console.PushKey(keys::kLeft);
  console.PushKey(keys::kEsc);
  EditLine(kit, Field(), text);
  EXPECT_EQ(Shown().cursorCol, 11);
  EXPECT_EQ(Shown().at(11, 5).ch, 'x');  // entry character 10 (1-based): index 9
  EXPECT_EQ(test::RowBytes(Shown(), 5, 11, 61), sixty.substr(9, 51));
}

}  // namespace
}  // namespace vexo::platform
