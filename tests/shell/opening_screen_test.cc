#include <gtest/gtest.h>

#include "common/golden_screen.h"
#include "common/screen_text.h"
#include "shell/shell_fixture.h"

namespace vexo::test {
namespace {

// The banner (11,2)-(71,7) in the frame set of start-up with its header and
// three centred texts, its shadow, and the shade everywhere else.
TEST_F(ShellTest, OpeningScreenCellByCell) {
  Shell& shell = MakeShell();
  shell.ShowOpeningScreen();
  EXPECT_TRUE(MatchesGolden(screen(), "opening_screen"));
}

TEST_F(ShellTest, FramesTurnDoubleAfterTheFirstPleaseWait) {
  Shell& shell = MakeShell();
  shell.ShowOpeningScreen();
  EXPECT_EQ(screen().at(11, 2).ch, 213);
  shell.boxes().ShowPleaseWait();
  EXPECT_EQ(RectText(screen(), 5, 5, 20, 7),
            "╔══════════════╗\n║Please Wait...║\n╚══════════════╝\n");
  EXPECT_EQ(screen().at(6, 6).attr, 0x4F);
  shell.boxes().HidePleaseWait();
  shell.boxes().CloseAllWindows();
  shell.ShowOpeningScreen();
  EXPECT_EQ(RectText(screen(), 11, 2, 13, 2), "╔══\n");
  EXPECT_EQ(screen().at(11, 4).ch, 186);
}

}  // namespace
}  // namespace vexo::test
