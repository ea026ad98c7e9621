// Children in process groups of their own: a print job reaches its command
// whole or not at all, whatever ends the program that printed it; a job can
// be withdrawn while it is on its way; a file destination is cut back when a
// job does not fit; and the quit signals that end the program end a running
// command with everything it started.

#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/scratch_dir.h"
#include "platform/printer/child_run.h"
#include "platform/printer/printer.h"

namespace vexo::platform {
namespace {

namespace fs = std::filesystem;

class ChildProcessTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Waits (up to 20 s, on a busy machine) until `path` holds a process id.
  static pid_t WaitForPid(const std::string& path) {
    for (int i = 0; i < 2000; ++i) {
      std::ifstream in(path);
      pid_t pid = 0;
      if (in >> pid && pid > 0) return pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
  // True once process `pid` has ended (within 20 s); an orphan may stay a
  // zombie for a while, as this machine's first process reaps it.
  static bool Ends(pid_t pid) {
    for (int i = 0; i < 2000; ++i) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      if (!std::getline(stat, line) || line.substr(line.rfind(')') + 2, 1) == "Z") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Runs `body` in a child process, ends it with `sig` once `started` holds
  // a process id, and gives its wait status.
  static int RunAndSignal(const std::function<void()>& body, const std::string& started, int sig) {
    const pid_t child = ::fork();
    if (child == 0) {
      body();
      ::_exit(0);
    }
    EXPECT_GT(WaitForPid(started), 0);
    ::kill(child, sig);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
  }

  test::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path();
};

// The job is written whole before the command starts: a command that reads
// it late still gets all of it after the printing program was killed
// outright, and a quit signal ends the command (and its children) before it
// took any. Either way no part of a job is printed as if it were all.
TEST_F(ChildProcessTest, AJobReachesItsCommandWholeOrNotAtAll) {
  const std::string job(300000, 'j');  // more than a pipe holds
  const std::string out = Path("out.prn"), pid = Path("cmd.pid"), sleeper = Path("sleep.pid");
  const std::string go = Path("go");
  // The command's own child waits until the test lets it go on after its
  // signal, however long a busy machine takes to get there; after a quit
  // signal it is never let go, so only the signal can end it.
  const std::string command = "|echo $$ > '" + pid + "'; (while [ ! -e '" + go +
                              "' ]; do sleep 0.05; done) & echo $! > '" + sleeper +
                              "'; wait; cat > '" + out + "'";
  struct Case {
    int signal;
    bool printed;
  };
  for (const Case c : {Case{SIGKILL, true}, Case{SIGTERM, false}, Case{SIGHUP, false}}) {
    fs::remove(out);
    fs::remove(pid);
    fs::remove(sleeper);
    fs::remove(go);
    const int status = RunAndSignal([&] { MakePrinter(command)->Print(job); }, sleeper, c.signal);
    if (c.printed) std::ofstream(go).close();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    const pid_t shell = WaitForPid(pid);
    ASSERT_GT(shell, 0);
    EXPECT_TRUE(Ends(shell)) << c.signal;
    EXPECT_TRUE(Ends(WaitForPid(sleeper))) << c.signal;  // the command's own child too
    if (c.printed) {
      EXPECT_EQ(Read(out), job) << c.signal;
    } else {
      EXPECT_FALSE(fs::exists(out)) << c.signal;
    }
  }
}

// A job on its way is withdrawn when the watch says so: the command and what
// it started end, the job counts as withdrawn, and the watch hears once that
// the job is over.
TEST_F(ChildProcessTest, AWatchWithdrawsAJobOnItsWay) {
  struct Watch final : PrintWatch {
    int asked = 0, finished = 0;
    bool Withdrawn() override { return ++asked == 3; }
    void Finished() override { ++finished; }
  } watch;
  const std::string sleeper = Path("sleep.pid"), out = Path("out.prn");
  auto printer = MakePrinter("|sleep 60 & echo $! > '" + sleeper + "'; wait; cat > '" + out + "'");
  const PrintResult r = printer->Print("a job", &watch);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.withdrawn);
  EXPECT_EQ(watch.asked, 3);
  EXPECT_EQ(watch.finished, 1);
  EXPECT_TRUE(Ends(WaitForPid(sleeper)));
  EXPECT_FALSE(fs::exists(out));
  // A quick job is never held up: the watch only hears that it is over.
  Watch quick;
  EXPECT_TRUE(MakePrinter("|cat > /dev/null")->Print("x", &quick).ok);
  EXPECT_EQ(quick.finished, 1);
}

// A job that does not fit in a file destination leaves the file as it was.
TEST_F(ChildProcessTest, AFileDestinationGetsTheWholeJobOrStaysAsItWas) {
  const std::string file = Path("printed.prn");
  std::ofstream(file, std::ios::binary) << "before\n";
  const pid_t child = ::fork();
  if (child == 0) {
    // The file may grow to 100 bytes and no further.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto printer = MakePrinter(file);
    const bool small = printer->Print("fits\n").ok;
    const PrintResult big = printer->Print(std::string(1000, 'x'));
    ::_exit(small && !big.ok && big.reason.find("File too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Read(file), "before\nfits\n");
}

// A command run for the user ends with everything it started when the
// program is ended meanwhile.
TEST_F(ChildProcessTest, AQuitSignalEndsTheCommandsWholeGroup) {
  const std::string sleeper = Path("sleep.pid");
  for (int sig : {SIGTERM, SIGHUP}) {
    fs::remove(sleeper);
    const int status = RunAndSignal(
        [&] { RunShellCommand("sleep 60 & echo $! > '" + sleeper + "'; wait"); }, sleeper, sig);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(Ends(WaitForPid(sleeper))) << sig;
  }
  // Without a signal the command's status is told as before.
  const CommandOutcome outcome = RunShellCommand("exit 3");
  EXPECT_EQ(outcome.code, 3);
  EXPECT_FALSE(outcome.signalled);
}

// The helper's output is gathered even when a program it left in the
// background holds its pipes open: the helper's end is the end.
TEST_F(ChildProcessTest, AHelperEndsWhenItsProgramEnds) {
  const std::string sleeper = Path("sleep.pid");
  const ChildRun run =
      RunChild({"/bin/sh", "-c", "cat; echo done >&2; sleep 60 & echo $! > '" + sleeper + "'"},
               "input", 60000);
  EXPECT_TRUE(run.started);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "input");
  EXPECT_EQ(run.err, "done\n");
  const pid_t left = WaitForPid(sleeper);
  ASSERT_GT(left, 0);
  ::kill(left, SIGKILL);
}

}  // namespace
}  // namespace vexo::platform
