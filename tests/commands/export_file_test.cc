// Export below the boxes: each line's export form against the plain steps,
// and the file written whole or not at all, also when it is larger than one
// block and the disk fills up on the way.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "commands/export_window.h"
#include "common/scratch_dir.h"
#include "document/document_format.h"
#include "document/text_line.h"
#include "platform/memory/heap.h"
#include "support/strings.h"
#include "viewer/buttons.h"

namespace vexo {
namespace {

namespace fs = std::filesystem;

// The export form by its steps one after the other.
Str255 PlainExportLine(std::string_view stored) {
  Str255 line = DetabLine(stored);
  ReplaceAll(line, "\x01", "");
  ReplaceButtonMarkup(line);
  return line;
}

TEST(ExportLine, TheOnePassFormIsThatOfThePlainSteps) {
  std::mt19937 rng(53);
  // Tabs, code 1 and markup, and runs long enough to reach the 255th column.
  const std::vector<std::string> pieces = {"\t",
                                           "\t\t",
                                           "\x01",
                                           "~",
                                           "BUTTON:",
                                           "TEXT:",
                                           "SOUND:PIP ",
                                           "@EXIT ",
                                           "abc",
                                           " ",
                                           "de",
                                           std::string(40, 'x'),
                                           std::string(17, 'y'),
                                           "~Topic~",
                                           "~BUTTON:x TEXT:y~",
                                           "."};
  int cut = 0, agreed = 0;
  for (int i = 0; i < 30000; ++i) {
    std::string stored;
    const unsigned count = rng() % 4 == 0 ? 20 + rng() % 80 : rng() % 12;
    for (unsigned k = 0; k < count; ++k) stored += pieces[rng() % pieces.size()];
    stored = stored.substr(0, 255);
    Str255 fast;
    const bool kept = ExportLine(stored, fast);
    ASSERT_EQ(kept, stored.empty() || stored[0] != '.') << stored;
    if (!kept) continue;
    ASSERT_EQ(fast.view(), PlainExportLine(stored).view()) << "'" << stored << "'";
    cut += DetabLine(stored).size() == Str255::kMax;
    ++agreed;
  }
  RecordProperty("agreed", agreed);
  EXPECT_GT(cut, 500);  // the cut at 255 columns was met often
}

TEST(ExportLine, TabsAndCodesTakeTheirColumns) {
  struct Row {
    std::string stored, exported;
  };
  const std::vector<Row> rows = {
      {"ab\tc", "ab  c"},        // a tab in column 3
      {"abc\td", "abc d"},       // column 4
      {"abcd\te", "abcd    e"},  // column 5
      {"\x01\x01\tx", "  x"},    // code 1 takes its column until it goes
      {std::string(251, 'a') + "\tb", std::string(251, 'a') + " b"},  // the last stop
      {std::string(252, 'a') + "\tb", std::string(252, 'a')},  // a stop past 255 ends the line
      {std::string(255, 'a'), std::string(255, 'a')},
  };
  for (const Row& r : rows) {
    Str255 out;
    ASSERT_TRUE(ExportLine(r.stored, out));
    EXPECT_EQ(out.view(), r.exported) << r.stored;
  }
}

class ExportFileTest : public ::testing::Test {
 protected:
  // A section of `lines` lines with tabs and buttons.
  const TextLine* Section(int lines) {
    SectionList list;
    for (int i = 0; i < lines; ++i) {
      const std::string text =
          "line " + std::to_string(i) + "\tof the ~BUTTON:Big TEXT:big~ export";
      AppendTextLine(list, MakeTextLine(EntabLine(text).view(), heap_));
    }
    return list.first;
  }
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  std::string Read(const std::string& name) const { return dir_.Read(name); }
  std::vector<std::string> Names() const { return dir_.Names(); }

  platform::Heap heap_{16u << 20};
  test::ScratchDir dir_;
};

// Of any length, also one larger than a chunk (made in turns on two threads
// and written in order): the same bytes as made in memory, replacing the old
// file whole; the old file's mode stays.
TEST_F(ExportFileTest, AnExportOfAnyLengthReplacesTheOldFileWhole) {
  for (int lines : {0, 1, 2048, 2049, 4097, 40000}) {
    const TextLine* first = Section(lines);
    dir_.Write("out.txt", "old");
    ::chmod(Path("out.txt").c_str(), 0600);
    ASSERT_EQ(WriteExportFile(Path("out.txt"), "Big", first), "") << lines;
    const std::string want = ExportText("Big", first, ExportTarget::kDiskFile);
    EXPECT_EQ(Read("out.txt"), want) << lines;
    struct stat st {};
    ASSERT_EQ(::stat(Path("out.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
  }
}

// The disk fills up (here: a file size limit) in the middle of a large export:
// the reason is given, the old file is whole and no temporary stays.
TEST_F(ExportFileTest, AFullDiskLeavesTheOldFile) {
  const TextLine* first = Section(40000);
  dir_.Write("out.txt", "old");
  const std::string path = Path("out.txt");
  for (rlim_t limit : {rlim_t{1000}, rlim_t{600000}}) {  // in the first block, and later
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit fsize{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &fsize);
      ::_exit(WriteExportFile(path, "Big", first) == "File too large" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << limit;
    EXPECT_EQ(Read("out.txt"), "old") << limit;
    EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"}) << limit;
  }
}

}  // namespace
}  // namespace vexo
