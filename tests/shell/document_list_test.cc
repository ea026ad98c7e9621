#include "shell/document_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/program_end.h"
#include "common/screen_text.h"
#include "platform/input/keys.h"
#include "shell/command_line.h"
#include "shell/shell_fixture.h"

namespace vexo::test {
namespace {

using platform::keys::kEnter;
using platform::keys::kEsc;

TEST(SplitTopicsEntry, ShownTextAndName) {
  struct Case {
    std::string line, shown, name;
  } cases[] = {
      {"User Guide/GUIDE.DOC", "User Guide", "GUIDE.DOC"},
      {"a/b/c", "a", "b/c"},
      {"Guide / GUIDE.DOC", "Guide ", " GUIDE.DOC"},
      {"PLAIN.DOC", "PLAIN.DOC", "PLAIN.DOC"},
      {"", "", ""},
      {"/ONLY.DOC", "", "ONLY.DOC"},
      {std::string(80, 'x') + "/X.DOC", std::string(72, 'x'), "X.DOC"},
  };
  for (const Case& c : cases) {
    TopicsEntry e = SplitTopicsEntry(c.line);
    EXPECT_EQ(e.shown.str(), c.shown) << c.line;
    EXPECT_EQ(e.name.str(), c.name) << c.line;
  }
}

std::string Entries(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i)
    s += "Entry " + std::to_string(i) + "/DOC" + std::to_string(i) + "\r\n";
  return s;
}

TEST_F(ShellTest, ThirtySixEntriesAreOffered) {
  Write("Topics.Doc", Entries(36));
  Shell& shell = MakeShell();
  console_.PushKey(platform::keys::kEnd);
  console_.PushKey(kEnter);
  EXPECT_EQ(shell.ChooseDocument().str(), "DOC36");
}

TEST_F(ShellTest, TheThirtySeventhEntryEndsTheProgram) {
  Write("Topics.Doc", Entries(37));
  Shell& shell = MakeShell();
  CapturedStream out(STDOUT_FILENO);
  EXPECT_EQ(EndingOf([&] { shell.ChooseDocument(); }), 0);
  EXPECT_EQ(out.Text(),
            "The number of topics in the topic file \"Topics.Doc\" exceeds\n"
            "the maximum number of entries: 36.\n");
}

// Every line is an entry, an empty one too; Ctrl-Z ends the list.
TEST_F(ShellTest, BlankLinesAreEntriesAndCtrlZEndsTheList) {
  Write("Topics.Doc",
        "One/ONE.DOC\n\nThree/THREE.DOC\r\nFour/FOUR\x1A"
        "Five/FIVE.DOC\n");
  Shell& shell = MakeShell();
  console_.PushKey(platform::keys::kDown);
  console_.PushKey(kEnter);
  EXPECT_EQ(shell.ChooseDocument().str(), "");  // the empty line names no file
  console_.PushKey(platform::keys::kEnd);
  console_.PushKey(kEnter);
  EXPECT_EQ(shell.ChooseDocument().str(), "FOUR");
  const platform::TextScreen& shown = console_.Shown();
  EXPECT_EQ(RectText(shown, 11, 12, 15, 15), "One  \n     \nThree\nFour \n");
  EXPECT_EQ(RectText(shown, 11, 16, 15, 16), "     \n");
}

TEST_F(ShellTest, ListShowsTheTextBeforeTheSlashInItsColours) {
  Write("Topics.Doc", "User Guide/GUIDE.DOC\nShowcase/SHOW.DOC\n");
  Shell& shell = MakeShell();
  console_.PushKey(kEsc);
  EXPECT_TRUE(shell.ChooseDocument().empty());
  const platform::TextScreen& shown = console_.Shown();
  // Frame corners of (10,11)-(72,22), the first entry highlighted.
  EXPECT_EQ(shown.at(10, 11).attr, 0x3F);
  EXPECT_EQ(RectText(shown, 11, 12, 20, 12), "User Guide\n");
  EXPECT_EQ(shown.at(11, 12).attr, 0x1F);
  EXPECT_EQ(RectText(shown, 11, 13, 18, 13), "Showcase\n");
  EXPECT_EQ(shown.at(11, 13).attr, 0x30);
  EXPECT_NE(RectText(shown, 10, 11, 72, 11).find("Select a Topic"), std::string::npos);
}

TEST_F(ShellTest, FirstLetterChoosesFromTheHighlightedEntry) {
  Write("Topics.Doc", "Alpha/A1\nbeta/B1\n  Bravo/B2\nCharlie/C1\n");
  Shell& shell = MakeShell();
  console_.PushText("b");
  EXPECT_EQ(shell.ChooseDocument().str(), "B1");
  // The highlighted entry itself counts first; leading blanks are skipped.
  console_.PushKey(platform::keys::kDown);
  console_.PushKey(platform::keys::kDown);
  console_.PushText("B");
  EXPECT_EQ(shell.ChooseDocument().str(), "B2");
  // From the last entry the search goes on at the first.
  console_.PushKey(platform::keys::kEnd);
  console_.PushText("a");
  EXPECT_EQ(shell.ChooseDocument().str(), "A1");
}

TEST_F(ShellTest, MissingListAsksForADocumentName) {
  Shell& shell = MakeShell();
  console_.PushKey(kEnter);  // the message box
  console_.PushText("guide.doc");
  console_.PushKey(kEnter);
  EXPECT_EQ(shell.ChooseDocument().str(), "guide.doc");
}

TEST_F(ShellTest, EmptyListAsksAndEscLeaves) {
  Write("Topics.Doc", "");
  Shell& shell = MakeShell();
  console_.PushKey(kEnter);
  console_.PushKey(kEsc);
  EXPECT_TRUE(shell.ChooseDocument().empty());
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

std::string EveryByteBut(char skip) {
  std::string s;
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) {
      if (static_cast<char>(b) != skip) s += static_cast<char>(b);
    }
  }
  return s;
}

// Whatever "Topics.Doc" or a document turns out to be, the user is told, and
// leaving ends the program normally; a document named on the command line
// that cannot be opened ends it with its own code.
TEST_F(ShellTest, OddListsAndDocumentsEndNormally) {
  using platform::keys::kEnd;
  const std::string kDirectory = "<directory>";
  std::string longLines;
  for (int i = 1; i <= 36; ++i) {
    longLines += std::string(200, 'e') + "/" + std::string(99, 'n') + "\n";
  }
  struct Case {
    const char* what;
    std::string topics;    // empty: no "Topics.Doc"
    std::string document;  // the command line's; empty: none
    std::vector<platform::KeyWord> keys;
    std::vector<std::string> shown;  // in the screens, in this order
    int exitCode = 0;
  } cases[] = {
      {"list is a directory",
       kDirectory,
       "",
       {kEnter, kEsc},
       {"Problem: Unable to open \"Topics.Doc\": File access denied.", "Enter Document Name"}},
      // Every byte but Ctrl-Z: about a dozen entries with control characters.
      {"binary list",
       EveryByteBut('\x1A'),
       "",
       {kEnter, kEnter, kEnter, kEsc},
       {"Select a Topic", "File was not Found.", "Solution: Correct file name.", "Select a Topic"}},
      // 300 bytes a line: each keeps its first 255, the rest is no entry.
      {"long lines",
       longLines,
       "",
       {kEnd, kEnter, kEnter, kEnter, kEsc},
       {"Select a Topic", " " + std::string(54, 'n') + " ", "Select a Topic"}},
      {"document is a directory",
       "",
       "adir",
       {kEnter, kEnter},
       {"File access denied.", "Problem: Unable to open \"adir\"."},
       kNoDocumentExitCode},
      {"binary document", "", "BINARY.DOC", {kEsc}, {}},
      {"odd name",
       "",
       "\x01\"*?<>|\x7F",
       {kEnter, kEnter},
       {"File was not Found.", "Solution: Correct file name."},
       kNoDocumentExitCode},
  };
  ::mkdir("adir", 0755);
  Write("BINARY.DOC", EveryByteBut('\x1A'));
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_ / "Topics.Doc");
    if (c.topics == kDirectory) {
      ::mkdir("Topics.Doc", 0755);
    } else if (!c.topics.empty()) {
      Write("Topics.Doc", c.topics);
    }
    Shell& shell = MakeShell();
    for (platform::KeyWord k : c.keys) console_.PushKey(k);
    std::string seen;
    console_.OnEvent([&](const platform::TextScreen& s) { seen += s.ToString(); });
    std::optional<std::string_view> document;
    if (!c.document.empty()) document = c.document;
    EXPECT_EQ(shell.Run(document), c.exitCode) << c.what;
    std::size_t at = 0;
    for (const std::string& text : c.shown) {
      at = seen.find(text, at);
      ASSERT_NE(at, std::string::npos) << c.what << ": " << text << "\n" << seen;
    }
  }
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
// F10, the windows' quit key, leaves the document list as Esc does.
TEST_F(ShellTest, F10LeavesTheDocumentList) {
  Write("Topics.Doc", "User Guide/GUIDE.DOC\n");
  Shell& shell = MakeShell();
  console_.PushKey(platform::FunctionKey(10, {}));
  EXPECT_TRUE(shell.ChooseDocument().empty());
  EXPECT_EQ(console_.Remaining(), 0u);
}
}  // namespace vexo::test
