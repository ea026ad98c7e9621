// Restricted mode: a PROGRAM: button shows the command it would have run and
// runs nothing.

#include <filesystem>

#include "common/screen_text.h"
#include "shell_fixture.h"

namespace vexo::test {
namespace {

using platform::keys::kEnter;
using platform::keys::kEsc;

// Enter works on buttons only in a document with topics.
constexpr const char* kRunDoc =
    ".TOPIC: MAIN\n~PROGRAM:touch ran.txt TEXT:Run it~\n.END: MAIN\n.TOPIC: Other\nx\n.END: Other\n";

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

TEST_F(ShellTest, WithoutRestrictedModeTheProgramButtonRuns) {
  Write("RUN.DOC", kRunDoc);
  Shell& shell = MakeShell();
  console_.PushKey(kEnter);
  console_.PushKey(kEsc);
  EXPECT_EQ(shell.Run("RUN.DOC"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "ran.txt"));
}

}  // namespace
}  // namespace vexo::test
