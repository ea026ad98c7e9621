// Files written whole into an output directory: the temporary file of a run
// that a signal ends goes with it, and a file given up is never seen.

#include "platform/output_directory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "common/scratch_dir.h"

namespace vexo::platform {
namespace {

namespace fs = std::filesystem;

class OutputDirectoryTest : public ::testing::Test {
 protected:
  // Lists temporary files too, and sorts because directory_iterator gives no fixed order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "out")) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  test::ScratchDir scratch_;
  // Refers to the path inside scratch_, which therefore has to be declared first.
  const fs::path& dir_ = scratch_.path();
};

TEST_F(OutputDirectoryTest, AFileIsSeenOnlyOnceWholeAndAGivenUpOneNever) {
  OutputDirectory out;
  ASSERT_EQ(out.Open((dir_ / "out").string()), 0);
  {
    // Leaving this scope destroys the file without a Commit, which must remove its temporary file.
    WholeFile file;
    ASSERT_EQ(file.Begin(out, "a.html"), 0);
    EXPECT_EQ(file.Write("half"), 0);
    EXPECT_EQ(Names().size(), 1u);  // the temporary file only
    EXPECT_NE(Names()[0], "a.html");
  }
  EXPECT_TRUE(Names().empty());
  WholeFile file;
  ASSERT_EQ(file.Begin(out, "a.html"), 0);
  EXPECT_EQ(file.Write("whole"), 0);
  EXPECT_EQ(file.Commit(), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.html"});
  // Only a plain name within the directory is accepted; a path with a slash is refused.
  for (const char* bad : {"", ".", "..", "sub/a.html"}) {
    EXPECT_EQ(WholeFile().Begin(out, bad), EINVAL) << bad;
  }
}

// The signal ends the child between Write and Commit. Destructors do not run then, so the removal
// cannot depend on them.
TEST_F(OutputDirectoryTest, ASignalInTheMiddleOfAFileTakesItsTemporaryFileAlong) {
  OutputDirectory out;
  ASSERT_EQ(out.Open((dir_ / "out").string()), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    WholeFile file;
    // _exit keeps the child from running the exit handlers copied from the parent. Code 1 means
    // the file could not be begun or written, 2 that the signal did not end the child.
    if (file.Begin(out, "page.html") != 0 || file.Write("part of a page") != 0) ::_exit(1);
    ::raise(SIGTERM);
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace vexo::platform
