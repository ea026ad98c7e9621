// Long paths in boxes lose their middle, and fatal endings leave their reason
// on the standard error.

#include <gtest/gtest.h>

#include "common/program_end.h"
#include "shell/message_boxes.h"
#include "shell/shell_fixture.h"

namespace vexo::test {
namespace {

TEST(FitToWidth, KeepsWhatStandsAroundAQuotation) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      // The longest search text: the quotation loses its end, the message stays.
      {"Search string \"" + std::string(50, 'Q') + "\" was not found.",
       "Search string \"" + std::string(28, 'Q') + "...\" was not found."},
      {"No topics found matching string: \"" + std::string(50, 'Z') + "\"",
       "No topics found matching string: \"" + std::string(24, 'Z') + "...\""},
      // A quotation mark inside the quoted text: the last one closes it.
      {"Pattern \"" + std::string(30, 'A') + "\"" + std::string(30, 'B') + "\" was not found.",
       "Pattern \"" + std::string(30, 'A') + "\"" + std::string(3, 'B') + "...\" was not found."},
  };
  for (const Case& c : cases) {
    std::string got = FitToWidth(c.text, 62);
    EXPECT_EQ(got, c.shown) << c.text;
    EXPECT_EQ(got.size(), 62u) << c.text;
  }
  // Too short a quotation to make room: the end goes as before.
  EXPECT_EQ(FitToWidth(std::string(60, 'x') + " \"ab\" end", 62), std::string(60, 'x') + " \"");
}

TEST(FitToWidth, CutsThePathsMiddleAndKeepsTheFileName) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string shown;
  } cases[] = {
      {"Problem: Unable to open \"/home/ann/projects/manuals/docs/guide.doc\".", 52,
       "Problem: Unable to open \"/home/.../docs/guide.doc\"."},
      {"short /a/b.doc", 40, "short /a/b.doc"},
      // No path: the end goes.
      {"Solution: Correct the name of the file you asked for.", 20, "Solution: Correct th"},
      // A file name longer than the room: its end is kept.
      {"/x/" + std::string(60, 'n') + ".doc", 30, "/x/..." + std::string(20, 'n') + ".doc"},
  };
  for (const Case& c : cases) {
    std::string got = FitToWidth(c.text, c.width);
    EXPECT_EQ(got, c.shown) << c.text;
    EXPECT_LE(got.size(), c.width) << c.text;
  }
}

class FatalBoxTest : public ShellTest {};

TEST_F(FatalBoxTest, AFatalBoxLeavesItsReasonOnTheStandardError) {
  Shell& shell = MakeShell();
  shell.OpenMainScreen();
  console_.PushKey(platform::keys::kEnter);
  CapturedStream err(STDERR_FILENO);
  EXPECT_EQ(EndingOf([&] {
              shell.boxes().ShowMessage(true,
                                        "Problem: Cannot read \x81"
                                        "ber.doc.",
                                        "Solution: Check it.");
            }),
            9);
  EXPECT_EQ(err.Text(),
            "vexo: Problem: Cannot read \xC3\xBC"
            "ber.doc. Solution: Check it.\n");
}

}  // namespace
}  // namespace vexo::test
