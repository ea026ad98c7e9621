// Restricted mode: a PROGRAM: button shows the command it would have run and
// runs nothing.

#include <filesystem>
#include <string>
#include <vector>

#include "common/screen_text.h"
#include "shell_fixture.h"

namespace vexo::test {
namespace {

using platform::keys::kEnter;
using platform::keys::kEsc;

// Enter works on buttons only in a document with topics.
constexpr const char* kRunDoc =
    ".TOPIC: MAIN\n~PROGRAM:touch ran.txt TEXT:Run it~\n.END: MAIN\n.TOPIC: Other\nx\n.END: "
    "Other\n";

TEST_F(ShellTest, RestrictedModeShowsTheProgramButtonsCommandAndRunsNothing) {
  Write("RUN.DOC", kRunDoc);
  Shell& shell = MakeShell();
  shell.SetRestricted(true);
  std::string box;
  int event = 0;
  console_.OnEvent([&](const platform::TextScreen& s) {
    if (++event == 2) box = RectText(s, 3, 3, 64, 7);  // the screen when the box's key is pressed
  });
  console_.PushKey(kEnter);  // the button
  console_.PushKey(kEnter);  // the box's "Press any key"
  console_.PushKey(kEsc);    // the main window
  EXPECT_EQ(shell.Run("RUN.DOC"), 0);
  EXPECT_NE(box.find("Restricted mode: this button runs nothing. Command:"), std::string::npos)
      << box;
  EXPECT_NE(box.find("touch ran.txt"), std::string::npos) << box;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ran.txt"));
  EXPECT_EQ(console_.SuspendCount(), 0);  // the terminal was never handed to a child
}

// A command longer than a box line goes on in further boxes: no part of it
// stays hidden.
TEST_F(ShellTest, RestrictedModeShowsALongCommandWhole) {
  const std::string head(62, 'a');
  Write("RUN.DOC", ".TOPIC: MAIN\n~PROGRAM:" + head +
                       " && rm -rf $HOME/keep TEXT:Run it~\n"
                       ".END: MAIN\n.TOPIC: Other\nx\n.END: Other\n");
  Shell& shell = MakeShell();
  shell.SetRestricted(true);
  std::vector<std::string> boxes;
  console_.OnEvent([&](const platform::TextScreen& s) {
    if (s.RowText(2).find("Message") != std::string::npos) {
      std::string box = RectText(s, 3, 3, 64, 7);
      if (boxes.empty() || boxes.back() != box) boxes.push_back(box);
    }
  });
  console_.PushKey(kEnter);  // the button
  console_.PushKey(kEnter);  // the first box
  console_.PushKey(kEnter);  // the second box
  console_.PushKey(kEsc);    // the main window
  EXPECT_EQ(shell.Run("RUN.DOC"), 0);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find(head), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find("Restricted mode: the command goes on:"), std::string::npos) << boxes[1];
  EXPECT_NE(boxes[1].find(" && rm -rf $HOME/keep"), std::string::npos) << boxes[1];
}

TEST_F(ShellTest, WithoutRestrictedModeTheProgramButtonRuns) {
  Write("RUN.DOC", kRunDoc);
  Shell& shell = MakeShell();
  console_.PushKey(kEnter);
  console_.PushKey(kEsc);
  EXPECT_EQ(shell.Run("RUN.DOC"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "ran.txt"));
}

// A document in docs/ that includes a file from outside its directory.
class RestrictedIncludeTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::filesystem::create_directory(dir_ / "docs");
    Write("SECRET.TXT", "the secret\n");
    std::filesystem::create_symlink(dir_ / "SECRET.TXT", dir_ / "docs" / "LINK.TXT");
  }
  // The main window's second interior row after opening a document that includes
  // `name`, and the message box shown meanwhile (empty when none).
  std::string Open(bool restricted, const std::string& name, std::string* box) {
    Write("docs/DOC.DOC", ".TOPIC: MAIN\nfirst\n.INCLUDE: " + name + "\n.END: MAIN\n");
    Shell& shell = MakeShell();
    shell.SetRestricted(restricted);
    std::string row;
    console_.OnEvent([&](const platform::TextScreen& s) {
      if (s.RowText(2).find("first") != std::string::npos) row = s.RowText(3);
      if (s.RowText(2).find("Message") != std::string::npos) *box = RectText(s, 3, 3, 64, 7);
    });
    console_.PushKey(kEsc);  // the box, if any, else the main window
    console_.PushKey(kEsc);
    EXPECT_EQ(shell.Run("docs/DOC.DOC"), 0);
    return row;
  }
};

TEST_F(RestrictedIncludeTest, IncludesThatLeaveTheDocumentsDirectoryAreRefused) {
  const std::string absolute = (dir_ / "SECRET.TXT").string();
  struct Case {
    std::string name;
    std::string reason;  // the box's second line in restricted mode
  };
  const Case cases[] = {
      {"../SECRET.TXT", "Restricted mode: it lies outside the document's directory."},
      {absolute, "Restricted mode: it lies outside the document's directory."},
      {"LINK.TXT", "Restricted mode: it is a link that leads out of the directory."},
  };
  for (const Case& c : cases) {
    std::string box;
    std::string row = Open(false, c.name, &box);
    EXPECT_NE(row.find("the secret"), std::string::npos) << c.name << ": " << row;
    box.clear();
    row = Open(true, c.name, &box);
    EXPECT_EQ(row.find("the secret"), std::string::npos) << c.name << ": " << row;
    EXPECT_NE(box.find(c.reason), std::string::npos) << c.name << ": " << box;
  }
}

}  // namespace
}  // namespace vexo::test
