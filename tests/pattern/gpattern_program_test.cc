// gpattern when its screen is a PNG file that cannot be written: it says why
// on the standard error, ends with exit code 1, and leaves no short or empty
// file behind. The real program, as a user runs
// it without a display.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(GpatternProgramTest, APngThatCannotBeWrittenIsReportedAndLeftOut) {
  struct Case {
    const char* what;
    const char* setup;  // shell commands in the working directory first
    const char* said;
    bool fileStays;  // what stood under the name is still there
  };
  const Case cases[] = {
      {"a file size limit, as on a full disk",
       "echo old > gpattern.png; ulimit -f 1;",
       "gpattern: cannot show the screen: gpattern.png: File too large\n", false},
      {"a full device", "ln -s /dev/full gpattern.png;",
       "gpattern: cannot show the screen: gpattern.png: No space left on device\n", true},
      {"a FIFO that nobody reads", "mkfifo gpattern.png;",
       "gpattern: cannot show the screen: gpattern.png: a FIFO that nobody reads\n", true},
      {"a directory", "mkdir gpattern.png;",
       "gpattern: cannot show the screen: gpattern.png: Is a directory\n", true},
  };
  for (const Case& c : cases) {
    char tmpl[] = "/tmp/vexo-gpattern.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    std::ofstream(dir / "run.sh") << "cd '" << dir.string() << "'\n"
                                  << c.setup << "\n"
                                  << "env -u DISPLAY -u WAYLAND_DISPLAY VEXO_GRAPHICS=png '"
                                  << VEXO_BINARY_DIR "/gpattern' < /dev/null > out.txt 2> err.txt\n"
                                  << "echo $? > rc.txt\n";
    ASSERT_EQ(std::system(("bash '" + (dir / "run.sh").string() + "'").c_str()), 0) << c.what;
    auto read = [&](const char* name) {
      std::ifstream f(dir / name);
      return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read("rc.txt"), "1\n") << c.what;
    EXPECT_EQ(read("err.txt"), c.said) << c.what;
    struct stat st {};
    EXPECT_EQ(::lstat((dir / "gpattern.png").c_str(), &st) == 0, c.fileStays) << c.what;
    fs::remove_all(dir);
  }
}

}  // namespace
