#include "platform/child_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

// Waits for `pid` to end. When it stops, this process stops too (the shell
// then has the whole job stopped and the terminal back); once continued, the
// command is continued as well, in case only this process was.
int WaitForEnd(pid_t pid) {
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WUNTRACED);
    if (r < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (!WIFSTOPPED(status)) return status;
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
