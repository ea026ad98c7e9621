// Long paths in boxes lose their middle, and fatal endings leave their reason
// on the standard error.

#include <gtest/gtest.h>

#include "common/program_end.h"
#include "shell/message_boxes.h"
#include "shell/shell_fixture.h"

namespace vexo::test {
namespace {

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
