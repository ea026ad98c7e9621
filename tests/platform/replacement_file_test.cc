// A file written whole or not at all: the old file stays until the new one is
// complete, keeps its permissions, and a failure, an abandoned write or an
// ending signal leaves neither a changed file nor a temporary behind.

#include "platform/replacement_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/scratch_dir.h"

namespace vexo::platform {
namespace {

namespace fs = std::filesystem;

class ReplacementFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  void Write(const std::string& name, const std::string& text, mode_t mode = 0644) const {
    dir_.Write(name, text);
    ::chmod(Path(name).c_str(), mode);
  }
  std::string Read(const std::string& name) const { return dir_.Read(name); }
  // The names in the folder: the file and nothing else means no temporary.
  std::vector<std::string> Names() const { return dir_.Names(); }
  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // Runs `body` in a child process and gives its wait status.
  template <typename Body>
  static int InChild(Body&& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      body();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  test::ScratchDir dir_;
};

TEST_F(ReplacementFileTest, ANewFileGetsWhatTheUmaskGives) {
  for (mode_t mask : {mode_t{022}, mode_t{077}}) {
    const mode_t old = ::umask(mask);
    ReplacementFile file;
    ASSERT_EQ(file.Open(Path("new.txt")), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{fs::path(file.temporary()).filename().string()});
    ASSERT_EQ(file.Write("one\r\n"), 0);
    ASSERT_EQ(file.Commit(), 0);
    ::umask(old);
    EXPECT_EQ(Read("new.txt"), "one\r\n");
    EXPECT_EQ(ModeOf(Path("new.txt")), 0666 & ~mask);
    EXPECT_EQ(Names(), std::vector<std::string>{"new.txt"});
    fs::remove(Path("new.txt"));
  }
}

TEST_F(ReplacementFileTest, AnExistingFileIsReplacedWhenCompleteAndKeepsItsMode) {
  Write("old.txt", std::string(5000, 'x'), 0640);
  ReplacementFile file;
  ASSERT_EQ(file.Open(Path("old.txt")), 0);
  ASSERT_EQ(file.Write("new"), 0);
  EXPECT_EQ(Read("old.txt"), std::string(5000, 'x'));  // not yet
  ASSERT_EQ(file.Commit(), 0);
  EXPECT_EQ(Read("old.txt"), "new");
  EXPECT_EQ(ModeOf(Path("old.txt")), 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"old.txt"});
}

TEST_F(ReplacementFileTest, AnAbandonedFileLeavesTheOldOneAndNoTemporary) {
  Write("old.txt", "old");
  {
    ReplacementFile file;
    ASSERT_EQ(file.Open(Path("old.txt")), 0);
    ASSERT_EQ(file.Write("half of the new"), 0);
  }  // no Commit
  EXPECT_EQ(Read("old.txt"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"old.txt"});
  ReplacementFile none;
  ASSERT_EQ(none.Open(Path("never.txt")), 0);
  none.Abandon();
  EXPECT_EQ(Names(), std::vector<std::string>{"old.txt"});
}

// Another user's files, seen by a user who is not root (the test takes such
// a user when it runs as root): a file that may not be written is refused,
// not replaced; one that may be written is written in place and stays theirs.
TEST_F(ReplacementFileTest, AnotherUsersFilesAreNeitherReplacedNorTaken) {
  Write("kept.txt", "kept", 0444);
  Write("theirs.txt", "theirs", 0666);
  ::chmod(dir_.path().c_str(), 0777);
  const uid_t owner = ::geteuid();
  const std::string kept = Path("kept.txt"), theirs = Path("theirs.txt");
  const int status = InChild([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    ReplacementFile file;
    if (file.Open(kept) != EACCES) ::_exit(4);
    if (::geteuid() == owner) ::_exit(3);  // the files are our own
    if (file.Open(theirs) != 0 || !file.temporary().empty()) ::_exit(5);
    if (file.Write("ours") != 0 || file.Commit() != 0) ::_exit(6);
    ::_exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(Read("kept.txt"), "kept");
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no other user to be for the writable file";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read("theirs.txt"), "ours");
  struct stat st {};
  ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(Names(), (std::vector<std::string>{"kept.txt", "theirs.txt"}));
}

TEST_F(ReplacementFileTest, ALinkIsFollowedAndStays) {
  Write("real.txt", "old");
  fs::create_symlink("real.txt", dir_.path() / "link.txt");
  fs::create_symlink("missing.txt", dir_.path() / "dangling.txt");
  for (const char* name : {"link.txt", "dangling.txt"}) {
    ReplacementFile file;
    ASSERT_EQ(file.Open(Path(name)), 0) << name;
    ASSERT_EQ(file.Write(name), 0);
    ASSERT_EQ(file.Commit(), 0);
    EXPECT_TRUE(fs::is_symlink(dir_.path() / name)) << name;
  }
  EXPECT_EQ(Read("real.txt"), "link.txt");
  EXPECT_EQ(Read("missing.txt"), "dangling.txt");
}

TEST_F(ReplacementFileTest, WhatIsNotARegularFileIsWrittenInPlace) {
  struct Case {
    std::string path;
    int open, write;
  };
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  const std::vector<Case> cases = {
      {"/dev/null", 0, 0},
      {"/dev/full", 0, ENOSPC},
      {Path("fifo"), ENXIO, 0},  // nobody reads: refused at once
      {dir_.path().string(), EISDIR, 0},
      {Path("no/such/folder/x.txt"), ENOENT, 0},
  };
  for (const Case& c : cases) {
    ReplacementFile file;
    const int open = file.Open(c.path);
    EXPECT_EQ(open, c.open) << c.path;
    if (open != 0) continue;
    EXPECT_TRUE(file.temporary().empty()) << c.path;
    EXPECT_EQ(file.Write("bytes"), c.write) << c.path;
    if (c.write == 0) { EXPECT_EQ(file.Commit(), 0) << c.path; }
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"fifo"});
}

// A disk that fills up on the way (here a file size limit): the write fails,
// and the old file stays whole.
TEST_F(ReplacementFileTest, AFullDiskLeavesTheOldFile) {
  Write("old.txt", "old contents");
  const std::string path = Path("old.txt");
  const int status = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int err = 0;
    {
      ReplacementFile file;
      if (file.Open(path) != 0) ::_exit(2);
      for (int i = 0; i < 100 && err == 0; ++i) err = file.Write(std::string(1000, 'n'));
    }  // given up: the temporary goes
    ::_exit(err == EFBIG ? 0 : 3);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read("old.txt"), "old contents");
  EXPECT_EQ(Names(), std::vector<std::string>{"old.txt"});
}

// A signal that ends the program while the file is written: it ends the
// program as it would have, after the temporary is gone; the action the
// program had for it runs as before.
TEST_F(ReplacementFileTest, AnEndingSignalRemovesTheTemporary) {
  Write("old.txt", "old contents");
  const std::string path = Path("old.txt"), marker = Path("marker");
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    for (bool ownHandler : {false, true}) {
      const int status = InChild([&] {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(sig, SIG_DFL);
        if (ownHandler) {
          // A program's own handler, as the terminal's guard has: it writes
          // its mark and dies of the signal.
          static std::string markerPath;
          markerPath = marker;
          struct sigaction sa {};
          sa.sa_handler = [](int s) {
            ::close(::open(markerPath.c_str(), O_WRONLY | O_CREAT, 0600));
            ::signal(s, SIG_DFL);
            ::raise(s);
          };
          ::sigaction(sig, &sa, nullptr);
        }
        ReplacementFile file;
        if (file.Open(path) != 0) ::_exit(2);
        file.Write("half");
        ::raise(sig);
        ::_exit(3);  // not reached
      });
      ASSERT_TRUE(WIFSIGNALED(status)) << sig;
      EXPECT_EQ(WTERMSIG(status), sig);
      EXPECT_EQ(Read("old.txt"), "old contents") << sig;
      EXPECT_EQ(fs::exists(marker), ownHandler) << sig;
      fs::remove(marker);
      EXPECT_EQ(Names(), std::vector<std::string>{"old.txt"}) << sig;
    }
  }
}

// A signal the program ignores stays ignored, and the handlers are put back
// when the file is done.
TEST_F(ReplacementFileTest, SignalActionsArePutBack) {
  ::signal(SIGHUP, SIG_IGN);
  struct sigaction before {};
  ::sigaction(SIGTERM, nullptr, &before);
  {
    ReplacementFile file;
    ASSERT_EQ(file.Open(Path("x.txt")), 0);
    struct sigaction during {};
    ::sigaction(SIGHUP, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_IGN);
    ::sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
    ASSERT_EQ(file.Commit(), 0);
  }
  struct sigaction after {};
  ::sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  ::signal(SIGHUP, SIG_DFL);
}

}  // namespace
}  // namespace vexo::platform
