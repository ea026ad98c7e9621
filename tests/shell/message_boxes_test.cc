#include "shell/message_boxes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "common/golden_screen.h"
#include "common/program_end.h"
#include "common/screen_text.h"
#include "platform/dos/text_file.h"
#include "platform/input/keys.h"
#include "platform/unique_fd.h"
#include "shell/shell_fixture.h"

namespace vexo::test {
namespace {

using platform::keys::kEnter;
using platform::keys::kEsc;

// A document's screen: the main window and the message window made.
class BoxesTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    MakeShell().OpenMainScreen();
  }
  MessageBoxes& boxes() { return shell_->boxes(); }
};

TEST_F(BoxesTest, MessageShowsCentredLinesAndRestoresTheScreen) {
  platform::TextScreen before = screen();
  console_.PushKey(kEnter);
  boxes().ShowMessage(false, "Line one", "");
  // The box over the main window: its header, the line centred on row 4 and
  // no second line, and the prompt for the key.
  EXPECT_TRUE(MatchesGolden(console_.Shown(), "message_box"));
  EXPECT_EQ(screen(), before);
}

TEST_F(BoxesTest, LongLinesAreCutToTheBox) {
  console_.PushKey(kEnter);
  std::string line(80, 'x');
  line[61] = 'E';  // the last character that fits
  boxes().ShowMessage(false, line, "two");
  const platform::TextScreen& shown = console_.Shown();
  EXPECT_EQ(shown.at(2, 4).ch, 179);  // the frame stays
  EXPECT_EQ(shown.at(3, 4).ch, 'x');
  EXPECT_EQ(shown.at(64, 4).ch, 'E');
  EXPECT_EQ(shown.at(65, 4).ch, 179);
}

// Without a message window the lines go on cleared rows of the current
// window, and what those rows held comes back after the key: a second message
// never runs into the first, and none stays over the text.
TEST_F(BoxesTest, WithoutTheMessageWindowLinesGoIntoTheCurrentWindow) {
  boxes().SetMessageWindow(nullptr);
  shell_->kit().FastWrite(std::string(78, 'T'), 3, 2, 0x1E);  // text on the first message row
  const platform::TextScreen before = screen();
  console_.PushKey(kEnter);
  console_.PushKey(kEnter);
  std::vector<std::string> seen;
  console_.OnEvent(
      [&](const platform::TextScreen& s) { seen.push_back(RectText(s, 2, 3, 79, 3)); });
  boxes().ShowMessage(false, "Insufficient memory to load the whole topic.", "cd");
  const platform::TextScreen& shown = console_.Shown();
  // The main window's interior is columns 2..79, rows 2..24.
  EXPECT_EQ(RectText(shown, 40, 5, 41, 5), "cd\n");
  EXPECT_EQ(RectText(shown, 29, 24, 53, 24), "Press any key to continue\n");
  EXPECT_EQ(screen(), before);
  boxes().ShowMessage(false, "ab", "");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), std::string(38, ' ') + "ab" + std::string(38, ' ') + "\n");
  EXPECT_EQ(screen(), before);
}

TEST_F(BoxesTest, FatalMessageWaitsForAKeyAndEndsWithExitCodeNine) {
  console_.PushKey(kEnter);
  // What the user saw when pressing the key.
  std::vector<std::string> seen;
  console_.OnEvent([&](const platform::TextScreen& s) {
    seen.push_back(RectText(s, 31, 4, 36, 4) + RectText(s, 24, 8, 44, 8) +
                   RectText(s, 22, 9, 46, 9));
  });
  EXPECT_EQ(EndingOf([&] { boxes().ShowMessage(true, "Broken", ""); }), 9);
  EXPECT_EQ(
      seen,
      (std::vector<std::string>{"Broken\n Program is aborting.\nPress any key to continue\n"}));
  // Every window is closed before the end.
  EXPECT_EQ(shell_->kit().CurrentWindow(), nullptr);
}

TEST_F(BoxesTest, PromptAcceptsTrimmedTextAndCancelKeepsIt) {
  Str255 text = "old";
  console_.PushText(" x  ");
  console_.PushKey(kEnter);
  platform::TextScreen before = screen();
  EXPECT_TRUE(boxes().PromptForText(" Enter File Name: ", 5, 60, text));
  EXPECT_EQ(text.str(), "old x");
  EXPECT_EQ(screen(), before);
  const platform::TextScreen& shown = console_.Shown();
  EXPECT_EQ(shown.at(10, 4).ch, 201);
  EXPECT_EQ(shown.at(10, 4).attr, 0x5F);
  EXPECT_NE(RectText(shown, 10, 4, 62, 4).find(" Enter File Name: "), std::string::npos);

  console_.PushText("zzz");
  console_.PushKey(kEsc);
  EXPECT_FALSE(boxes().PromptForText(" Enter File Name: ", 5, 60, text));
  EXPECT_EQ(text.str(), "old x");

  // A prompt wider than the box is cut to its 51 interior columns.
  std::string prompt;
  for (int i = 0; i < 6; ++i) prompt += "0123456789";
  console_.PushKey(kEsc);
  EXPECT_FALSE(boxes().PromptForText(prompt, 10, 50, text));
  EXPECT_EQ(RectText(console_.Shown(), 10, 9, 62, 9), "╔" + prompt.substr(0, 51) + "╗\n");
}

TEST_F(BoxesTest, OpenTextFileNamesTheReason) {
  ::mkdir("adir", 0755);
  using platform::DosError;
  struct Case {
    std::string name, line1, line2;
    DosError error;
  } cases[] = {
      {"missing.doc", "missing.doc", "File was not Found.", DosError::kFileNotFound},
      {"nodir/missing.doc", "nodir/missing.doc", "Path not found.", DosError::kPathNotFound},
      {"adir", "adir", "File access denied.", DosError::kAccessDenied},
  };
  for (const Case& c : cases) {
    console_.PushKey(kEnter);
    platform::TextFile file;
    EXPECT_EQ(boxes().OpenTextFile(file, c.name), c.error);
    std::string shown = console_.Shown().ToString();
    EXPECT_NE(shown.find(c.line1), std::string::npos) << c.name << "\n" << shown;
    EXPECT_NE(shown.find(c.line2), std::string::npos) << c.name << "\n" << shown;
  }
  Write("there.doc", "x\n");
  platform::TextFile file;
  EXPECT_EQ(boxes().OpenTextFile(file, "there.doc"), DosError::kNone);
}

TEST_F(BoxesTest, TooManyOpenFilesLeavesTheNameOut) {
  Write("there.doc", "x\n");
  MessageBoxes& b = boxes();
  // The same path once with descriptors to spare: the sanitizers' runtime
  // learns the types involved while it can still open files of its own.
  console_.PushKey(kEnter);
  platform::TextFile warm;
  EXPECT_EQ(b.OpenTextFile(warm, "warm-up.doc"), platform::DosError::kFileNotFound);
  std::vector<platform::UniqueFd> fds;
  for (;;) {
    platform::UniqueFd fd(::open("/dev/null", O_RDONLY));
    if (!fd) break;
    fds.push_back(std::move(fd));
  }
  console_.PushKey(kEnter);
  platform::TextFile file;
  platform::DosError error = b.OpenTextFile(file, "there.doc");
  fds.clear();
  EXPECT_EQ(error, platform::DosError::kTooManyOpenFiles);
  std::string shown = console_.Shown().ToString();
  EXPECT_NE(shown.find("Too many open files."), std::string::npos) << shown;
  EXPECT_NE(shown.find("Check CONFIG.SYS File."), std::string::npos);
  EXPECT_EQ(shown.find("there.doc"), std::string::npos);
}

TEST(OpenFailureReason, TheOtherReasons) {
  using platform::DosError;
  EXPECT_EQ(OpenFailureReason(DosError::kInvalidHandle).line2,
            "Invalid file handle -- internal error.");
  EXPECT_TRUE(OpenFailureReason(DosError::kInvalidHandle).line1.empty());
  EXPECT_EQ(OpenFailureReason(DosError::kOther).line2, "Unknown file error occurred.");
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

// On a heap too small for the box's own window, a topic that does not fit
// gives two messages in the main window: each on cleared rows, and the
// document comes back whole after each key.
TEST_F(ShellTest, LowMemoryMessagesDoNotRunIntoEachOther) {
  std::string doc = "~Big~ main text\n.END: MAIN\n.TOPIC: Big\n";
  for (int i = 0; i < 300; ++i) {
    doc += "line " + std::to_string(i) + " of the big topic " + std::string(100, 'x') + "\n";
  }
  doc += ".END: Big\n";
  Write("BIG.DOC", doc);
  Shell& shell = MakeShell(40u << 10);
  std::vector<platform::TextScreen> seen;
  console_.OnEvent([&](const platform::TextScreen& s) { seen.push_back(s); });
  for (int i = 0; i < 6; ++i) console_.PushKey(kEnter);
  console_.PushKey(kEsc);
  console_.PushKey(kEsc);
  EXPECT_EQ(shell.Run(std::string_view("BIG.DOC")), 0);
  ASSERT_GE(seen.size(), 3u);
  const platform::TextScreen& document = seen[0];  // when Enter was pressed
  int boxes = 0;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    const std::string row3 = RectText(seen[i], 2, 3, 79, 3);
    if (row3.find("Insufficient") == std::string::npos) continue;
    ++boxes;
    // One message, centred on a cleared row.
    EXPECT_EQ(row3.find("Insufficient"), row3.rfind("Insufficient")) << row3;
    EXPECT_EQ(row3.substr(0, 5), "     ") << row3;
    // Rows the message does not use keep the document.
    EXPECT_EQ(RectText(seen[i], 2, 2, 79, 2), RectText(document, 2, 2, 79, 2));
  }
  EXPECT_EQ(boxes, 4);  // two messages, for each of two Enters
  // After the messages, the main window shows the document again.
  EXPECT_EQ(RectText(seen.back(), 1, 1, 80, 25), RectText(document, 1, 1, 80, 25));
}

}  // namespace
}  // namespace vexo::test
