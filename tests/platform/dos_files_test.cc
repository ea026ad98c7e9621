/*
 * Checks how DOS-style file names are matched to real files whose case may differ, and how system
 * errors become DOS error codes. The name tests build small trees in a scratch directory, then
 * compare the resolved path, size or error with what was put there. A last test reads the system's
 * calendar clock.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/scratch_dir.h"
#include "platform/dos/clock.h"
#include "platform/dos/text_file.h"

namespace vexo::platform {
namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed afterwards.
class DosNamesTest : public ::testing::Test {
 protected:
  // Creates the parent directories too and returns the full path as spelled on disk. The temporary
  // stream closes at the end of its statement, so the content is written before the path is
  // returned.
  std::string Make(const std::string& relative, const std::string& content) {
    fs::path p = dir_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  std::string Name(const std::string& relative) const { return (dir_ / relative).string(); }

  // Must stay declared before dir_, which is initialised from it.
  test::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path();
};

TEST_F(DosNamesTest, FindsFilesWithoutRegardToCase) {
  std::string topics = Make("Topics.Doc", "Guide/GUIDE.DOC\n");
  std::string notes = Make("notes.txt", "x");
  Make("Sub/Dir/Inner.doc", "y");
  struct Case {
    std::string asWritten, want;
  };
  // Each directory in the path is matched without regard to case as well as the file name, and
  // backslashes count as separators.
  const Case cases[] = {
      {"Topics.Doc", topics},
      {"TOPICS.DOC", topics},
      {"topics.doc", topics},
      {"NOTES.TXT", notes},
      {"SUB/DIR/INNER.DOC", Name("Sub/Dir/Inner.doc")},
      {"sub\\dir\\inner.DOC", Name("Sub/Dir/Inner.doc")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveDosName(Name(c.asWritten)), c.want) << c.asWritten;
  }
}

TEST_F(DosNamesTest, RelativeNamesResolveFromTheWorkingDirectory) {
  Make("Topics.Doc", "");
  std::string old = fs::current_path().string();
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  std::string got = ResolveDosName("TOPICS.DOC");
  // The working directory belongs to the whole process, so it is restored before the result is
  // checked. The result stays relative, with no directory put in front.
  ASSERT_EQ(::chdir(old.c_str()), 0);
  EXPECT_EQ(got, "Topics.Doc");
}

// In byte order capitals come before small letters, so README.doc precedes ReadMe.doc at the
// second letter, and both precede readme.doc.
TEST_F(DosNamesTest, PrefersExactSpellingThenFirstInOrder) {
  Make("readme.doc", "lower");
  Make("README.doc", "upper");
  Make("ReadMe.doc", "mixed");
  EXPECT_EQ(ResolveDosName(Name("readme.doc")), Name("readme.doc"));
  EXPECT_EQ(ResolveDosName(Name("README.doc")), Name("README.doc"));
  // No exact spelling: the first in byte order, whatever readdir gives.
  EXPECT_EQ(ResolveDosName(Name("README.DOC")), Name("README.doc"));
}

TEST_F(DosNamesTest, NoMatchKeepsTheDirectoriesThatWereFound) {
  fs::create_directories(dir_ / "Sub");
  EXPECT_EQ(ResolveDosName(Name("MISSING.DOC")), Name("MISSING.DOC"));
  EXPECT_EQ(ResolveDosName(Name("NODIR/FILE.DOC")), Name("NODIR/FILE.DOC"));
  EXPECT_EQ(ResolveDosName(""), "");
  // An upper-cased include name in a directory of other case: the file is
  // missing, not the directory.
  std::string missing = ResolveDosName(Name("SUB/MISSING.TXT"));
  EXPECT_EQ(missing, Name("Sub/MISSING.TXT"));
  // Had SUB kept its capitals, the directory would seem to be missing and the error would be
  // kPathNotFound.
  EXPECT_EQ(DosErrorForName(missing, ENOENT), DosError::kFileNotFound);
}

// A size of 0 stands for an empty file, a missing one and a directory alike, so callers cannot
// tell these apart by size.
TEST_F(DosNamesTest, FileSizeOfReadsResolvedRegularFilesOnly) {
  Make("Guide.Doc", std::string(1234, 'g'));
  Make("empty.doc", "");
  fs::create_directories(dir_ / "Folder");
  EXPECT_EQ(FileSizeOf(Name("GUIDE.DOC")), 1234u);
  EXPECT_EQ(FileSizeOf(Name("empty.doc")), 0u);
  EXPECT_EQ(FileSizeOf(Name("nothing.doc")), 0u);
  EXPECT_EQ(FileSizeOf(Name("FOLDER")), 0u);
}

// Opening a FIFO for reading normally blocks until a writer comes, and none does here. A
// regression would therefore hang the test rather than fail an expectation.
TEST_F(DosNamesTest, FileSizeOfANamedPipeDoesNotWait) {
  ASSERT_EQ(::mkfifo(Name("pipe").c_str(), 0600), 0);
  EXPECT_EQ(FileSizeOf(Name("pipe")), 0u);
}

// ENOENT alone does not say whether the file or its directory is missing, so the answer depends on
// whether the parent is a directory. EACCES keeps its own meaning although absent.doc does not
// exist.
TEST_F(DosNamesTest, MissingDirectoryIsPathNotFound) {
  Make("here.doc", "");
  EXPECT_EQ(DosErrorForName(Name("absent.doc"), ENOENT), DosError::kFileNotFound);
  EXPECT_EQ(DosErrorForName(Name("nodir/absent.doc"), ENOENT), DosError::kPathNotFound);
  // A file where a directory should be.
  EXPECT_EQ(DosErrorForName(Name("here.doc/absent.doc"), ENOENT), DosError::kPathNotFound);
  EXPECT_EQ(DosErrorForName(Name("absent.doc"), EACCES), DosError::kAccessDenied);
}

TEST(DosErrorFromErrnoTest, Table) {
  struct Case {
    int err;
    DosError want;
  };
  const Case cases[] = {
      {0, DosError::kNone},
      {ENOENT, DosError::kFileNotFound},
      {ENOTDIR, DosError::kPathNotFound},
      {EMFILE, DosError::kTooManyOpenFiles},
      {ENFILE, DosError::kTooManyOpenFiles},
      {EACCES, DosError::kAccessDenied},
      {EPERM, DosError::kAccessDenied},
      {EISDIR, DosError::kAccessDenied},
      {EBADF, DosError::kInvalidHandle},
      {EIO, DosError::kOther},
      {ENOSPC, DosError::kOther},
  };
  // Several errno values share one DOS code, and those without a counterpart, such as EIO, become
  // kOther.
  for (const Case& c : cases) { EXPECT_EQ(DosErrorFromErrno(c.err), c.want) << c.err; }
}

TEST(SystemCalendarClockTest, GivesAPlausibleLocalTime) {
  CalendarTime t = SystemCalendarClock().Now();
  // Fails on a machine whose clock is set to a year before 2020.
  EXPECT_GE(t.year, 2020);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_GE(t.day, 1);
  EXPECT_LE(t.day, 31);
  EXPECT_LE(t.hour, 23);
  EXPECT_LE(t.minute, 59);
}

}  // namespace
}  // namespace vexo::platform
