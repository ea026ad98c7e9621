#include "platform/child_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

namespace vexo::platform {

namespace {

// The shell that plays the command processor's part.
constexpr const char* kShellPath = "/bin/sh";

// Signals the child starts with at their default handling, whatever this
// process does with them.
constexpr int kChildDefaultSignals[] = {SIGINT,  SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN,
                                        SIGTTOU, SIGCHLD, SIGHUP,  SIGTERM, SIGWINCH};

volatile std::sig_atomic_t g_child = 0;

// Ignores the terminal's interrupt and quit keys for as long as it lives, as
// a command processor does while its child runs.
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt_);
    sigaction(SIGQUIT, &ignore, &oldQuit_);
  }
  ~InterruptsIgnored() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGQUIT, &oldQuit_, nullptr);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldQuit_ {};
};

// True while `pid` is stopped, as the kernel's process table tells it.
bool IsStopped(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  std::FILE* f = std::fopen(path.c_str(), "re");
  if (f == nullptr) return false;
  char buffer[512];
  std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = '\0';
  // "pid (name) state ...": the name may hold anything, so the state is read
  // after the last parenthesis.
  const char* close = std::strrchr(buffer, ')');
  return close != nullptr && close[1] == ' ' && (close[2] == 'T' || close[2] == 't');
}

// Still stopped a little later: the whole job stopped with Ctrl-Z (this
// process too, as SIGTSTP is at its default meanwhile) is continued by "fg"
// one process after the other, and this one may come first.
bool StaysStopped(pid_t pid) {
  constexpr int kChecks = 20;
  constexpr useconds_t kPauseUs = 5000;
  for (int i = 0; i < kChecks; ++i) {
    if (!IsStopped(pid)) return false;
    usleep(kPauseUs);
  }
  return true;
}

// Waits for `pid` to end. A stop of the whole job stops this process with
// it; when only the command stopped (a stop sent to it alone, or a read from
// the terminal in the background), this process stops too, so that the
// shell sees the job stopped and gets the terminal, and once continued it
// continues the command as well.
int WaitForEnd(pid_t pid) {
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WUNTRACED);
    if (r < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (!WIFSTOPPED(status)) return status;
    if (!StaysStopped(pid)) continue;
    raise(SIGTSTP);
    kill(pid, SIGCONT);
  }
}

}  // namespace

int RunningChild() { return static_cast<int>(g_child); }

CommandOutcome RunShellCommand(std::string_view commandLine) {
  CommandOutcome outcome;
  InterruptsIgnored quiet;
  std::string command(commandLine);
  posix_spawnattr_t attr;
  if (int rc = posix_spawnattr_init(&attr); rc != 0) {
    outcome.spawnError = rc;
    return outcome;
  }
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : kChildDefaultSignals) sigaddset(&defaults, s);
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &noneBlocked);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string arg0 = "sh", arg1 = "-c";
  char* argv[] = {arg0.data(), arg1.data(), command.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, kShellPath, nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    outcome.spawnError = rc;
    return outcome;
  }
  g_child = pid;
  int status = WaitForEnd(pid);
  g_child = 0;
  if (WIFSIGNALED(status)) {
    outcome.signalled = true;
    outcome.code = WTERMSIG(status);
  } else if (WIFEXITED(status)) {
    outcome.code = WEXITSTATUS(status);
  }
  return outcome;
}

}  // namespace vexo::platform
