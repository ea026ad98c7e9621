// The searches through every topic of the document (s, Ctrl-F7) and through
// the library (l, Alt-F7) in the running program on the headless console:
// scripted keys in, the prompt, the list, the boxes and the opened window read
// back from the screen; the list and the window it opens as whole screens.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/golden_screen.h"
#include "common/screen_text.h"
#include "shell/shell_fixture.h"

namespace vexo {
namespace {

using platform::CharKey;
using platform::CtrlKey;
using platform::FunctionKey;
using platform::ShiftState;
using test::RowBytes;
namespace keys = platform::keys;

std::string Trimmed(std::string s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// MAIN, Alpha and Beta hold "needle"; its hit in Beta stands after a tab.
constexpr const char* kOne =
    "One main line\r\n"
    "  ~Alpha~  ~Beta~\r\n"
    "main needle\r\n"
    ".END: MAIN\r\n"
    ".TOPIC: Alpha\r\n"
    "alpha 1\r\n"
    "alpha 2\r\n"
    "the needle in Alpha\r\n"
    "alpha after\r\n"
    ".END: Alpha\r\n"
    ".TOPIC: Beta\r\n"
    "beta first\r\n"
    "\tNEEDLE after a tab\r\n"
    ".END: Beta\r\n";

constexpr const char* kTwo =
    "Two main line\r\n"
    "two 2\r\n"
    "two 3 has the haystack\r\n"
    "two 4\r\n"
    ".END: MAIN\r\n"
    ".TOPIC: Gamma\r\n"
    "gamma 1\r\n"
    "gamma 2 holds a HAYSTACK\r\n"
    "gamma 3\r\n"
    ".END: Gamma\r\n";

class WholeSearchTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    Write("ONE.DOC", kOne);
    Write("TWO.DOC", kTwo);
    console_.OnEvent([this](const platform::TextScreen& shown) {
      if (auto it = marks_.find(events_++); it != marks_.end()) shots_[it->second] = shown;
    });
  }
  void Key(platform::KeyWord k) {
    console_.PushKey(k);
    ++pushed_;
  }
  void Type(std::string_view text) {
    console_.PushText(text);
    pushed_ += text.size();
  }
  // The screen shown when the next key pushed is taken is kept under `name`.
  void Mark(const std::string& name) { marks_[pushed_] = name; }
  const platform::TextScreen& Shot(const std::string& name) { return shots_.at(name); }
  static std::string Row(const platform::TextScreen& s, int row, int left = 1, int right = 80) {
    return Trimmed(RowBytes(s, row, left, right));
  }

  std::size_t pushed_ = 0;
  std::size_t events_ = 0;
  std::map<std::size_t, std::string> marks_;
  std::map<std::string, platform::TextScreen> shots_;
};

TEST_F(WholeSearchTest, AllTopicsOpensTheChosenTopicWithItsHitOnTop) {
  Shell& shell = MakeShell();
  Key(CharKey('s'));
  Mark("prompt");
  Type("needle");
  Key(keys::kEnter);
  Mark("list");
  Key(keys::kEnd);  // Beta
  Key(keys::kEnter);
  Mark("beta");
  Key(keys::kEsc);
  Mark("back");
  Key(FunctionKey(10, {}));
  shell.OpenDocument("T", "ONE.DOC");

  const platform::TextScreen& prompt = Shot("prompt");
  EXPECT_NE(Row(prompt, 19).find(" Please enter string to search all topics for: "),
            std::string::npos)
      << test::Dump(prompt);
  // The topics in file order, the first highlighted, over the main window.
  EXPECT_TRUE(test::MatchesGolden(Shot("list"), "all_topics_list"));
  // Beta's window, over the main one, with the line of the hit on top as the
  // window shows it: the tab and the blank after the word expanded.
  EXPECT_TRUE(test::MatchesGolden(Shot("beta"), "all_topics_hit_window"));
  EXPECT_EQ(Row(Shot("back"), 2, 2, 79), "One main line") << "the main window as it was";
  // The text stays the search text: a repeat goes on from the hit.
  EXPECT_EQ(shell.search().searchText().view(), "NEEDLE");
}

TEST_F(WholeSearchTest, MainTopicOpensInAWindowOfItsOwn) {
  Shell& shell = MakeShell();
  Key(platform::FunctionKey(7, ShiftState{ShiftState::kCtrl}));
  Type("main needle");
  Key(keys::kEnter);
  Key(keys::kEnter);
  Mark("main");
  Key(FunctionKey(10, {}));
  shell.OpenDocument("T", "ONE.DOC");
  const platform::TextScreen& main = Shot("main");
  EXPECT_NE(Row(main, 2).find("MAIN"), std::string::npos) << test::Dump(main);
  EXPECT_EQ(Row(main, 3, 3, 67), "main needle");
}

TEST_F(WholeSearchTest, EscapeAndNoHitChangeNothing) {
  Shell& shell = MakeShell();
  Mark("before");
  Key(CharKey('s'));
  Key(keys::kEsc);  // the prompt
  Mark("after prompt");
  Key(CharKey('s'));
  Type("needle");
  Key(keys::kEnter);
  Key(keys::kEsc);  // the list
  Mark("after list");
  Key(CharKey('s'));
  Key(CtrlKey('y'));
  Type("absent");
  Key(keys::kEnter);
  Mark("not found");
  Key(keys::kSpace);
  Mark("after box");
  Key(FunctionKey(10, {}));
  shell.OpenDocument("T", "ONE.DOC");
  const platform::TextScreen& before = Shot("before");
  EXPECT_EQ(Shot("after prompt"), before);
  EXPECT_EQ(Shot("after list"), before);
  EXPECT_EQ(Shot("after box"), before);
  const platform::TextScreen& box = Shot("not found");
  EXPECT_NE(Row(box, 4).find("Search string \"ABSENT\" was not found."), std::string::npos)
      << test::Dump(box);
  EXPECT_NE(Row(box, 6).find("No topic of this document holds it."), std::string::npos);
}

// Enter on the first document of the list, then the library search.
TEST_F(WholeSearchTest, LibraryHitOpensItsDocumentAndTopic) {
  Write("Topics.Doc", "The first/ONE.DOC\r\nThe second/TWO.DOC\r\n");
  Shell& shell = MakeShell();
  Key(keys::kEnter);
  Key(CharKey('l'));
  Mark("prompt");
  Type("haystack");
  Key(keys::kEnter);
  Mark("list");
  Key(keys::kEnd);
  Key(keys::kEnter);
  Mark("gamma");
  Key(keys::kEsc);
  Mark("two");
  Key(FunctionKey(10, {}));
  EXPECT_EQ(shell.Run(std::nullopt), 0);

  EXPECT_NE(Row(Shot("prompt"), 19).find(" Please enter string to search the library for: "),
            std::string::npos);
  // The hits as "document: topic", in library order.
  EXPECT_TRUE(test::MatchesGolden(Shot("list"), "library_list"));
  // The other document's topic over its main window, the hit on top.
  EXPECT_TRUE(test::MatchesGolden(Shot("gamma"), "library_hit_window"));
  // Behind it, and once it closes, the other document's main window.
  EXPECT_EQ(Row(Shot("two"), 2, 2, 79), "Two main line") << test::Dump(Shot("two"));
}

// Started with a document, the program goes on with the one chosen in the
// library and ends with it; a hit in MAIN is the main window's top line.
TEST_F(WholeSearchTest, LibraryHitInMainFromTheCommandLine) {
  Write("Topics.Doc", "The first/ONE.DOC\r\nThe second/TWO.DOC\r\n");
  Shell& shell = MakeShell();
  Key(FunctionKey(7, ShiftState{ShiftState::kAlt}));
  Type("two 3");
  Key(keys::kEnter);
  Key(keys::kEnter);
  Mark("main");
  Key(keys::kEsc);
  EXPECT_EQ(shell.Run(std::string_view("ONE.DOC")), 0);
  EXPECT_EQ(Row(Shot("main"), 2, 2, 79), "two 3 has the haystack") << test::Dump(Shot("main"));
  EXPECT_EQ(console_.Remaining(), 0u);
}

TEST_F(WholeSearchTest, WithoutALibrary) {
  Shell& shell = MakeShell();
  Key(CharKey('l'));
  Type("needle");
  Key(keys::kEnter);
  Mark("box");
  Key(keys::kSpace);
  Key(FunctionKey(10, {}));
  shell.OpenDocument("T", "ONE.DOC");
  const platform::TextScreen& box = Shot("box");
  EXPECT_NE(Row(box, 4).find("Problem: Unable to open \"Topics.Doc\": File was not Found."),
            std::string::npos)
      << test::Dump(box);
  EXPECT_NE(Row(box, 6).find("There is no library to search."), std::string::npos);
}

}  // namespace
}  // namespace vexo
