/*
 * Checks how the arguments and the text of VEXO_HEAP become a CommandLine, and that the built
 * program turns down a heap it cannot get. The two table tests call ParseCommandLine directly and
 * hand it the environment's value as an argument, so they do not depend on the real environment.
 * The last test runs the vexo binary through the shell and judges it by its exit status alone.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/command_line.h"

namespace vexo::test {
namespace {

// "?" stands for an absent value through value_or, so no row may use it as a real name.
TEST(ParseCommandLine, HelpFile) {
  struct Case {
    std::vector<std::string> args;
    std::string helpFile;  // "?" for none
    std::string document;
    bool error;
  } cases[] = {
      {{"--help-file", "h.vxh", "A.DOC"}, "h.vxh", "A.DOC", false},
      {{"--help-file=h.vxh"}, "h.vxh", "?", false},
      {{"--help-file"}, "?", "?", true},
      {{"A.DOC"}, "?", "A.DOC", false},
  };
  for (const Case& c : cases) {
    CommandLine line = ParseCommandLine(c.args, nullptr);
    EXPECT_EQ(line.helpFile.value_or("?"), c.helpFile) << c.args[0];
    EXPECT_EQ(line.document.value_or("?"), c.document) << c.args[0];
    EXPECT_EQ(!line.error.empty(), c.error) << c.args[0];
  }
}

TEST(ParseCommandLine, DocumentOptionsAndHeap) {
  struct Case {
    std::vector<std::string> args;
    // Null means the variable is not set; an empty string is accepted too and likewise leaves the
    // size 0.
    const char* heapEnv;
    std::string document;  // "?" for none
    std::size_t heap;
    bool help, version, error;
  } cases[] = {
      {{}, nullptr, "?", 0, false, false, false},
      {{"GUIDE.DOC"}, nullptr, "GUIDE.DOC", 0, false, false, false},
      {{"a.doc", "b.doc"}, nullptr, "a.doc", 0, false, false, false},
      {{"--", "-odd.doc"}, nullptr, "-odd.doc", 0, false, false, false},
      {{"-"}, nullptr, "-", 0, false, false, false},
      {{"--help"}, nullptr, "?", 0, true, false, false},
      {{"-h"}, nullptr, "?", 0, true, false, false},
      {{"--version"}, nullptr, "?", 0, false, true, false},
      {{"--heap", "640K", "x.doc"}, nullptr, "x.doc", 640u << 10, false, false, false},
      {{"--heap=2M"}, nullptr, "?", 2u << 20, false, false, false},
      {{"--heap"}, nullptr, "?", 0, false, false, true},
      {{"--heap", "lots"}, nullptr, "?", 0, false, false, true},
      {{"--heap=0"}, nullptr, "?", 0, false, false, true},
      {{"-x"}, nullptr, "?", 0, false, false, true},
      {{}, "1M", "?", 1u << 20, false, false, false},
      {{}, "", "?", 0, false, false, false},
      {{}, "lots", "?", 0, false, false, true},
      // The command line wins over the environment, whatever it holds.
      {{"--heap", "64K"}, "1M", "?", 64u << 10, false, false, false},
      {{"--heap", "64K"}, "lots", "?", 64u << 10, false, false, false},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    label += c.heapEnv != nullptr ? std::string("VEXO_HEAP=") + c.heapEnv : "";
    CommandLine line = ParseCommandLine(c.args, c.heapEnv);
    EXPECT_EQ(line.document.value_or("?"), c.document) << label;
    EXPECT_EQ(line.showHelp, c.help) << label;
    EXPECT_EQ(line.showVersion, c.version) << label;
    EXPECT_EQ(!line.error.empty(), c.error) << label << ": " << line.error;
    // The size is compared only where parsing should succeed; after an error the tests ask nothing
    // of it.
    if (!c.error) {
      EXPECT_EQ(line.heapSize, c.heap) << label;
    }
  }
}

// A heap size that the system cannot give is refused with a message, not a
// crash.
TEST(VexoProgram, HeapTooLargeForTheSystemIsAUsageError) {
  const std::filesystem::path vexo = std::filesystem::path(VEXO_BINARY_DIR) / "vexo";
  if (!std::filesystem::exists(vexo)) GTEST_SKIP() << vexo << " is not built";
  // The ASAN_OPTIONS setting makes a sanitizer build return null for the huge request instead of
  // aborting; other builds ignore it. Input from /dev/null keeps the program from waiting for
  // keys.
  const std::string command = "ASAN_OPTIONS=allocator_may_return_null=1 '" + vexo.string() +
                              "' --heap 100000G GUIDE.DOC </dev/null >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  // WEXITSTATUS has a meaning only after a normal exit, so this has to stop the test first.
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), kUsageExitCode);
}

}  // namespace
}  // namespace vexo::test
