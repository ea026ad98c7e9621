// The searches in a running document on the headless console: scripted keys
// in, the window and the boxes read back from the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "common/screen_text.h"
#include "search/search_commands.h"
#include "shell/program_commands.h"
#include "shell/shell_fixture.h"
#include "viewer/viewer_rig.h"

namespace vexo {
namespace {

using platform::FunctionKey;
using platform::ShiftState;
using test::RectAttrs;
using test::RectText;
using test::RowBytes;
using test::ViewerRig;
namespace keys = platform::keys;

const ShiftState kShift{ShiftState::kLeftShift};

std::string Trimmed(std::string s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A rig whose viewer carries out the real searches; F4 still takes a snapshot.
class Session {
 public:
  Session() {
    commands.SetSearch(&search);
    commands.SetOutput(&rig.probe);
    rig.viewer.SetCommands(&commands);
    rig.console.OnEvent([this](const platform::TextScreen& s) { seen.push_back(s); });
    // Each message box is recorded with the screen it stood on, and dismissed
    // without a scripted key.
    rig.boxes.SetCommandReader([this] {
      const platform::TextScreen& screen = rig.machine.screen();
      const auto line = [&](int row) {
        return Trimmed(RowBytes(screen, box_layout::kMessageTop + row, box_layout::kMessageLeft + 1,
                                box_layout::kMessageRight - 1));
      };
      rig.shownBoxes.push_back(ViewerRig::ShownBox{line(2), line(4), rig.viewer.openWindowCount});
      boxScreens.push_back(screen);
      return platform::KeyCode{0};
    });
  }
  void Key(platform::KeyWord k) { rig.console.PushKey(k); }
  void F(int n, ShiftState mods = {}) { Key(FunctionKey(n, mods)); }
  void Type(std::string_view text) {
    rig.console.PushText(text);
    Key(keys::kEnter);
  }
  void Snapshot() { F(4); }
  void Run(std::string_view document) {
    Key(keys::kEsc);  // closes the main window after the script
    rig.RunDocument(document);
  }
  // The main window's top interior row in the n-th snapshot.
  std::string TopRow(std::size_t n) const {
    return Trimmed(RowBytes(rig.probe.snaps.at(n).screen, 2, 2, 79));
  }
  std::vector<std::string> BoxLines() const {
    std::vector<std::string> out;
    for (const auto& b : rig.shownBoxes) out.push_back(b.line1 + " | " + b.line2);
    return out;
  }

  ViewerRig rig;
  SearchCommands search;
  ProgramCommands commands;
  std::vector<platform::TextScreen> seen;        // the screen as each key was taken
  std::vector<platform::TextScreen> boxScreens;  // the screen as each box waited
};

TEST(StringSearch, NewSearchThenRepeatsBelowTheHit) {
  Session s;
  s.F(7);
  s.Type("alpha");  // held as ALPHA
  s.Snapshot();
  s.F(7, kShift);
  s.Snapshot();
  s.Key(platform::CharKey('a'));  // the repeat again: nothing further down
  s.Snapshot();
  s.Run("first line\nAlpha here\nbeta\nsome ALPHA again\nlast\n");
  EXPECT_EQ(s.search.searchText().view(), "ALPHA");
  EXPECT_EQ(s.TopRow(0), "Alpha here");
  EXPECT_EQ(s.TopRow(1), "some ALPHA again");
  EXPECT_EQ(s.TopRow(2), "some ALPHA again");
  EXPECT_EQ(s.BoxLines(), std::vector<std::string>{"Search string \"ALPHA\" was not found. | "});
  // The prompt on row 20 as the F7 entry was typed: its title in the top border.
  const platform::TextScreen& prompt = s.seen.at(1);
  EXPECT_NE(RowBytes(prompt, 19, 10, 62).find(" Please enter string to search for: "),
            std::string::npos);
  EXPECT_EQ(prompt.at(10, 19).ch, 0xC9);
  EXPECT_EQ(RectAttrs(prompt, 10, 19, 10, 19), "5F\n");
}

TEST(StringSearch, TheSearchButtons) {
  Session s;
  s.Key(keys::kEnter);  // ~@SEARCH~: a new string search
  s.Type("two");
  s.Snapshot();
  s.Key(keys::kEnter);  // the first button shown now is ~@SEARCHAGAIN~
  s.Snapshot();
  s.Key(keys::kEnter);  // the same button, now on top: the repeat goes on below it
  s.Snapshot();
  s.Run(
      "~@SEARCH TEXT:Find~\nline two\n~@SEARCHAGAIN TEXT:Again~ two\nand two\n.END: MAIN\n"
      ".TOPIC: Other\n.END: Other\n");
  EXPECT_EQ(s.TopRow(0), "line two");
  EXPECT_EQ(s.TopRow(1), "Again two");
  EXPECT_EQ(s.TopRow(2), "and two");
  EXPECT_TRUE(s.BoxLines().empty());
}

TEST(StringSearch, WhatTheScanSeesAndSkips) {
  struct Row {
    const char* entry;
    const char* document;
    const char* topAfter;  // the top row after the search
    const char* box;       // the message shown, or "" for none
  };
  const Row rows[] = {
      // A hit only on the top line is not found; the window stays.
      {"findme", "findme on top\nother\n", "findme on top",
       "Search string \"FINDME\" was not found. | "},
      // The blank before D ends at a tab stop: the stored line holds a tab.
      {"C D", "top\nABC D\n", "top", "Search string \"C D\" was not found. | "},
      // The target of a button is in the stored text, though never shown.
      {"secret", "top\nsee ~BUTTON:Secret Place TEXT:there~\n", "see there", ""},
      // The last line on top: nothing below it.
      {"x", "only line\n", "only line", "Search string \"X\" was not found. | "},
  };
  for (const Row& r : rows) {
    Session s;
    s.F(7);
    s.Type(r.entry);
    s.Snapshot();
    s.Run(r.document);
    EXPECT_EQ(s.TopRow(0), r.topAfter) << r.entry;
    EXPECT_EQ(s.BoxLines(), std::string(r.box).empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{r.box})
        << r.entry;
  }
}

TEST(StringSearch, LettersBeyondAsciiInEitherCase) {
  struct Row {
    int key;  // 7: a new string search; 8: a pattern search, then a repeated string search
    const char* entry;
    const char* document;
    const char* topAfter;
  };
  // CP437: \x82 e acute, \x90 E acute, \x87 c cedilla, \x80 C cedilla, \x85 a grave.
  const Row rows[] = {
      {7, "caf\x82", "top\nno\nLe Caf\x82 noir\n", "Le Caf\x82 noir"},
      {7, "caf\x82", "top\nLE CAF\x90\n", "LE CAF\x90"},
      {7, "CAF\x90", "top\nle caf\x82\n", "le caf\x82"},
      {7, "gar\x87on", "top\nGAR\x80ON\n", "GAR\x80ON"},
      // An accented vowel without a capital of its own stands for the plain one.
      {7, "voil\x85", "top\nVOILA\n", "VOILA"},
      {7, "hello", "top\nsay HeLLo\n", "say HeLLo"},
      // The pattern search kept only a..z in capitals; its repeat as a string
      // search still finds the capital.
      {8, "caf\x82", "top\nCAF\x90\n", "CAF\x90"},
  };
  for (const Row& r : rows) {
    Session s;
    s.F(r.key);
    s.Type(r.entry);
    if (r.key == 8) s.F(7, kShift);
    s.Snapshot();
    s.Run(r.document);
    EXPECT_EQ(s.TopRow(0), r.topAfter) << r.entry << " in " << r.document;
  }
}

TEST(StringSearch, TheLongestSearchTextLeavesTheMessageItsEnd) {
  Session s;
  s.F(7);
  s.Type(std::string(50, 'q'));
  s.Run("top\nother\n");
  EXPECT_EQ(s.BoxLines(), std::vector<std::string>{"Search string \"" + std::string(28, 'Q') +
                                                   "...\" was not found. | "});
}

TEST(StringSearch, HitInAnIncludedDotLine) {
  Session s;
  std::ofstream(s.rig.Path("inc.txt"), std::ios::binary) << ".hidden marker\nafter the marker\n";
  s.F(7);
  s.Type("marker");
  s.Snapshot();
  s.Run("top line\nsecond\n.INCLUDE: " + s.rig.Path("inc.txt").string() + "\nend\n");
  // The "." line is the top line now; the window shows from the next line on.
  EXPECT_EQ(s.TopRow(0), "after the marker");
  EXPECT_TRUE(s.BoxLines().empty());
}

TEST(StringSearch, HitOnAHiddenLastLine) {
  Session s;
  std::ofstream(s.rig.Path("inc.txt"), std::ios::binary) << ".hidden marker\n";
  s.F(7);
  s.Type("marker");
  s.Snapshot();
  s.Key(platform::CharKey('A'));  // the repeat starts below the hit: nothing more
  s.Snapshot();
  s.Key(keys::kUp);
  s.Snapshot();
  s.Run("top line\nsecond\nthird\n.INCLUDE: " + s.rig.Path("inc.txt").string() + "\n");
  // Nothing is shown after the hit: the window shows the last line before it,
  // with the marker for the lines above, and Up goes on from there.
  EXPECT_EQ(s.TopRow(0), "third");
  EXPECT_EQ(RowBytes(s.rig.probe.snaps.at(0).screen, 25, 76, 79), "\xCD\xCD\x18\xCD");
  EXPECT_EQ(s.TopRow(1), "third");
  EXPECT_EQ(s.TopRow(2), "second");
  EXPECT_EQ(s.BoxLines(), std::vector<std::string>{"Search string \"MARKER\" was not found. | "});
}

TEST(StringSearch, EscInThePromptDoesNothing) {
  Session s;
  s.Key(platform::keys::kPgDn);  // nothing to page: stays
  s.F(7);
  s.rig.console.PushText("zzz");
  s.Key(keys::kEsc);
  s.Key(platform::CharKey('A'));  // a repeat with no search text
  s.Run("top\nzzz\n");
  EXPECT_EQ(s.search.searchText().view(), "");
  EXPECT_EQ(s.BoxLines(), std::vector<std::string>{"Problem: No search string specified. | "
                                                   "Solution: Enter new search string."});
}

TEST(PatternSearch, FindsTheWordWithoutItsFullStop) {
  Session s;
  s.F(8);
  s.Type("end");
  s.Snapshot();
  s.F(8, kShift);  // the repeat: nothing below
  s.F(8);
  s.Key(platform::CtrlKey('Y'));  // the field starts with the last search text
  s.Type("{A*}");                 // matches no word
  s.F(9, kShift);                 // a word search with the pattern's text
  s.Run("top\nthe end.\nmore\n");
  EXPECT_EQ(s.TopRow(0), "the end.");
  EXPECT_EQ(s.BoxLines(), (std::vector<std::string>{
                              "Search pattern: \"END\". Found following:: | \"END\".",
                              "Pattern \"END\" was not found. | ",
                              "Pattern \"{A*}\" was not found. | ",
                              "Search string \"{A*}\" was not found. | ",
                          }));
}

TEST(PatternSearch, RepeatWithoutPatternAndImproperPattern) {
  Session s;
  s.F(8, kShift);
  s.F(8);
  s.Type("a{b");
  s.Run("top\none two\nthree\n");
  EXPECT_EQ(s.BoxLines(), (std::vector<std::string>{"Problem: No pattern specified. | "
                                                    "Solution: Enter new search pattern.",
                                                    "Pattern \"A{B\" was not found. | "}));
  // The matcher's line, written once at the cursor, stood on the screen
  // while the not-found box waited.
  int lines = 0;
  const platform::TextScreen& shown = s.boxScreens.at(1);
  for (int row = 1; row <= 25; ++row) {
    lines += RowBytes(shown, row, 1, 80).find("Improper use of {} in pattern") != std::string::npos;
  }
  EXPECT_EQ(lines, 1) << test::Dump(shown);
}

TEST(WordSearch, FindsTheFirstCloseWord) {
  Session s;
  s.F(9);
  s.Type("cat");
  s.Snapshot();
  s.Run("top cat\na dog\nthe coat is red\n");
  EXPECT_EQ(s.TopRow(0), "the coat is red");
  EXPECT_EQ(s.BoxLines(), std::vector<std::string>{
                              "Search word: \"CAT\". Found close word match of | \"COAT\"."});
}

TEST(SimilarityIndex, DialogRefusesOutOfRangeAndKeepsTheIndexOnEsc) {
  Session s;
  s.F(1, kShift);
  s.Key(platform::CtrlKey('Y'));  // clears the field
  s.Type("150");
  s.Key(keys::kSpace);  // dismisses the refusal
  s.Key(keys::kEsc);    // leaves the entry
  s.F(1, kShift);
  s.Key(platform::CtrlKey('Y'));
  s.Type("20");
  s.Snapshot();
  s.Run("top\n");
  // seen: [0] Shift-F1, [1] Ctrl-Y: the dialog as it opened.
  const platform::TextScreen& open = s.seen.at(1);
  EXPECT_EQ(RowBytes(open, 6, 4, 76),
            "Enter word match similarity index, 0.0 is perfect match (0-100): 1.50000 ");
  EXPECT_EQ(open.at(3, 5).ch, 0xC9);
  EXPECT_EQ(open.at(77, 7).ch, 0xBC);
  EXPECT_EQ(RectAttrs(open, 3, 5, 4, 6), "5050\n505E\n");
  EXPECT_EQ(RectAttrs(open, 68, 6, 70, 6), "5E1F1F\n");
  // [6] the key after Enter: the refusal on the prompt's row.
  const platform::TextScreen& refused = s.seen.at(6);
  EXPECT_EQ(Trimmed(RowBytes(refused, 6, 4, 76)), "Invalid number. Press any key...");
  // [7] the Esc after it: the entry again, with what was typed.
  EXPECT_EQ(Trimmed(RowBytes(s.seen.at(7), 6, 69, 76)), "150");
  // After Esc, the dialog gave the area back; the second entry set 20.
  EXPECT_EQ(s.search.similarity().index(), 20.0);
  EXPECT_DOUBLE_EQ(s.search.similarity().threshold(), 0.1);
  EXPECT_EQ(RowBytes(s.rig.probe.snaps.at(0).screen, 6, 3, 77).find("Enter word"),
            std::string::npos);
}

TEST(SimilarityIndex, EscKeepsTheIndex) {
  Session s;
  s.F(1, kShift);
  s.Key(platform::CtrlKey('Y'));
  s.rig.console.PushText("3");
  s.Key(keys::kEsc);
  s.Run("top\n");
  EXPECT_EQ(s.search.similarity().index(), 1.5);
  EXPECT_DOUBLE_EQ(s.search.similarity().threshold(), 0.0075);
}

constexpr std::string_view kTopics =
    "Main text\n.END: MAIN\n"
    ".TOPIC: Upsound List\nUp.\n.END: Upsound List\n"
    ".TOPIC: Other\nOther.\n.END: Other\n"
    ".TOPIC: Sound Effects\nSounds.\n.END: Sound Effects\n";

TEST(TopicSearch, ListsTheMatchingTopicsAndOpensTheChoice) {
  Session s;
  s.F(5);
  s.Type("sound");
  s.Key(keys::kEnter);  // the first entry
  s.Snapshot();
  s.Key(keys::kEsc);  // closes the topic window
  s.Snapshot();
  s.Key(platform::CharKey('A'));  // a repeated string search looks for SOUND
  s.Run(kTopics);
  // The Enter that chose: the pick list at (10,5)-(70,20).
  const platform::TextScreen& pick = s.seen.at(7);
  EXPECT_NE(RowBytes(pick, 5, 10, 70).find(" Select Topic "), std::string::npos);
  EXPECT_EQ(Trimmed(RowBytes(pick, 6, 11, 69)), "Sound Effects");
  EXPECT_EQ(Trimmed(RowBytes(pick, 7, 11, 69)), "Upsound List");
  EXPECT_EQ(Trimmed(RowBytes(pick, 8, 11, 69)), "");
  EXPECT_EQ(RectAttrs(pick, 10, 5, 11, 6), "3F3F\n3F1F\n");
  EXPECT_EQ(s.rig.probe.snaps.at(0).topic, "Sound Effects");
  EXPECT_EQ(s.rig.probe.snaps.at(0).windows, 2);
  EXPECT_EQ(s.rig.probe.snaps.at(1).windows, 1);
  EXPECT_EQ(s.search.searchText().view(), "SOUND");
  EXPECT_EQ(s.BoxLines(), std::vector<std::string>{"Search string \"SOUND\" was not found. | "});
}

TEST(TopicSearch, NoMatchAndFirstLetterAndEsc) {
  Session s;
  s.F(5);
  s.Type("zebra");
  s.F(5);
  s.Key(platform::CtrlKey('Y'));
  s.Type("");                     // an empty entry lists every topic
  s.Key(platform::CharKey('u'));  // first letter: Upsound List
  s.Snapshot();
  s.Key(keys::kEsc);
  s.F(5);
  s.Key(platform::CtrlKey('Y'));
  s.Type("o");
  s.Key(keys::kEsc);  // leaves the list: nothing opens
  s.Snapshot();
  s.Run(kTopics);
  EXPECT_EQ(s.BoxLines(), std::vector<std::string>{"No topics found matching string: \"ZEBRA\" | "
                                                   "Try again using different search string."});
  EXPECT_EQ(s.rig.probe.snaps.at(0).topic, "Upsound List");
  EXPECT_EQ(s.rig.probe.snaps.at(1).windows, 1);
}

TEST(TopicSearch, OnlyMainHasNoTopics) {
  Session s;
  s.F(5);
  s.Run("Just the main text.\n");
  EXPECT_EQ(s.BoxLines(),
            std::vector<std::string>{"There are no additional topics in this document. | "});
}

TEST(TopicSearch, EveryCopyIsFreed) {
  Session s;
  s.F(4);
  s.F(5);
  s.Type("");
  s.Key(keys::kEsc);
  s.F(4);
  s.Run(kTopics);
  ASSERT_EQ(s.rig.probe.snaps.size(), 2u);
  EXPECT_EQ(s.rig.probe.snaps[0].heapFree, s.rig.probe.snaps[1].heapFree);
}

// F4 here leaves the heap with `target` bytes free the first time, and
// records the free heap every time.
class HeapEater final : public ViewerCommands {
 public:
  explicit HeapEater(std::size_t target) : target_(target) {}
  void ShowStatusWindow(Viewer& v) override {
    platform::Heap& heap = v.heap();
    while (!filled_ && heap.TotalFree() > target_) {
      const std::size_t want = std::min<std::size_t>(heap.TotalFree() - target_, 1u << 20);
      if (heap.TryAllocate(want > 64 ? want - 64 : 1) == nullptr) break;
    }
    filled_ = true;
    free.push_back(heap.TotalFree());
  }
  std::vector<std::size_t> free;

 private:
  std::size_t target_;
  bool filled_ = false;
};

TEST(TopicSearch, HeapRunningOutMidwayOffersOnlyNamedEntries) {
  // 40 topics with long names: with about 11 KB free, not all copies fit.
  std::string doc = "Main\n.END: MAIN\n";
  for (int i = 10; i < 50; ++i) {
    const std::string name = "Topic " + std::to_string(i) + " " + std::string(190, 'x');
    doc += ".TOPIC: " + name + "\nText.\n.END: " + name + "\n";
  }
  Session s;
  HeapEater eater(11000);
  s.commands.SetOutput(&eater);
  s.F(4);
  s.F(5);
  s.Type("topic");
  s.Key(keys::kEnd);  // the last entry offered
  s.Key(keys::kEsc);
  s.F(4);
  s.Run(doc);
  ASSERT_EQ(eater.free.size(), 2u);
  EXPECT_GT(eater.free[0], 9728u);
  EXPECT_EQ(eater.free[0], eater.free[1]);  // every copy and the table freed
  // The list was shown; its last entry, highlighted, has its name.
  const platform::TextScreen& last = s.seen.at(s.seen.size() - 3);  // as Esc was pressed
  int named = 0, highlighted = 0;
  for (int row = 6; row <= 19; ++row) {
    const std::string item = Trimmed(RowBytes(last, row, 11, 69));
    if (item.empty()) continue;
    EXPECT_EQ(item.rfind("Topic ", 0), 0u) << item;
    ++named;
    if (last.at(12, row).attr == 0x1F) {
      ++highlighted;
      EXPECT_EQ(item.rfind("Topic 49", 0), std::string::npos) << "all 40 copies fitted";
    }
  }
  EXPECT_GT(named, 0) << test::Dump(last);
  EXPECT_EQ(highlighted, 1);
  EXPECT_TRUE(s.BoxLines().empty());
}

class SearchShellTest : public test::ShellTest {};

// The shell hands the viewer the searches and empties SearchText for each
// document.
TEST_F(SearchShellTest, SearchTextIsEmptiedWhenADocumentOpens) {
  Write("ONE.DOC", "top\nfind me\n");
  Shell& shell = MakeShell();
  console_.PushKey(FunctionKey(7, {}));
  console_.PushText("find");
  console_.PushKey(keys::kEnter);
  console_.PushKey(keys::kEsc);
  shell.OpenDocument("T", "ONE.DOC");
  EXPECT_EQ(shell.search().searchText().view(), "FIND");
  console_.PushKey(platform::CharKey('a'));  // the repeat: no search text now
  console_.PushKey(keys::kSpace);            // dismisses the problem box
  console_.PushKey(keys::kEsc);
  shell.OpenDocument("T", "ONE.DOC");
  EXPECT_EQ(shell.search().searchText().view(), "");
  EXPECT_EQ(shell.search().similarity().index(), 1.5);
}

}  // namespace
}  // namespace vexo
