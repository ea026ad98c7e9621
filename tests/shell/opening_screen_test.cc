#include <gtest/gtest.h>

#include "common/screen_text.h"
#include "shell/shell_fixture.h"
#include "support/version.h"

namespace vexo::test {
namespace {

TEST_F(ShellTest, OpeningScreenCellByCell) {
  Shell& shell = MakeShell();
  shell.ShowOpeningScreen();
  const platform::TextScreen& s = screen();

  // The banner (11,2)-(71,7) in the frame set of start-up, header centred.
  auto line = [](int n) {
    std::string h;
    for (int i = 0; i < n; ++i) h += "═";
    return h;
  };
  // The header " Vexo " starts at column ((12 + 70 - 1) div 2) - 3 + 1 = 38.
  EXPECT_EQ(RectText(s, 11, 2, 71, 2), "╒" + line(26) + " Vexo " + line(27) + "╕\n");
  EXPECT_EQ(RectText(s, 11, 7, 71, 7), "╘" + line(59) + "╛\n");
  EXPECT_EQ(s.at(11, 4).ch, 179);
  EXPECT_EQ(s.at(11, 2).attr, 0x1F);
  EXPECT_EQ(s.at(39, 2).attr, 0x1E);  // the "V" of the header

  // The three texts, centred on the interior columns 12..70.
  EXPECT_EQ(RectText(s, 25, 3, 57, 3), "\"VEXO\" for HyperText Applications\n");
  EXPECT_EQ(RectText(s, 25, 4, 57, 4),
            "Brenkal Software -*- Version " + std::string(kSuiteVersion) + "\n");
  EXPECT_EQ(RectText(s, 14, 6, 68, 6), "Use cursor keys and ENTER to select documentation file.\n");
  EXPECT_EQ(s.at(25, 3).attr, 0x1B);
  EXPECT_EQ(s.at(14, 6).attr, 0x1E);
  EXPECT_EQ(s.at(12, 5).attr, 0x13);
  EXPECT_EQ(s.at(24, 3), (platform::Cell{' ', 0x13}));

  // The shade everywhere else, and the shadow: the row below shifted two
  // columns right, and two columns to the right from the second row down.
  EXPECT_EQ(s.at(1, 1), (platform::Cell{176, 0x1B}));
  EXPECT_EQ(s.at(80, 25), (platform::Cell{176, 0x1B}));
  EXPECT_EQ(s.at(12, 8), (platform::Cell{176, 0x1B}));
  for (int col = 13; col <= 73; ++col) EXPECT_EQ(s.at(col, 8), (platform::Cell{176, 0x08})) << col;
  for (int row = 3; row <= 8; ++row) {
    EXPECT_EQ(s.at(72, row), (platform::Cell{176, 0x08})) << row;
    EXPECT_EQ(s.at(73, row), (platform::Cell{176, 0x08})) << row;
  }
  EXPECT_EQ(s.at(72, 2), (platform::Cell{176, 0x1B}));
  EXPECT_EQ(s.at(74, 5), (platform::Cell{176, 0x1B}));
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
