#include "platform/child_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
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
constexpr int kChildDefaultSignals[] = {SIGINT,  SIGQUIT, SIGPIPE, SIGTSTP,  SIGTTIN, SIGTTOU,
                                        SIGCHLD, SIGHUP,  SIGTERM, SIGWINCH, SIGXFSZ};

// The process group of the child running now; 0 when none.
volatile std::sig_atomic_t g_childGroup = 0;

// A quit signal that would have ended this process without a handler: the
// child's group gets it first, then the signal does what it would have done.
void ForwardAndEnd(int sig) {
  const int saved = errno;
  SignalRunningChildren(sig);
  signal(sig, SIG_DFL);
  errno = saved;
  raise(sig);
}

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

// The terminal to lend a command: the standard input, when it is a terminal
// whose foreground this process's group has (the command then reads the
// terminal); -1 otherwise (a render's empty input, a pipe), when nothing is
// lent and the command runs in the background of whatever terminal there is.
int LendableTerminal() {
  return ::isatty(STDIN_FILENO) == 1 && tcgetpgrp(STDIN_FILENO) == getpgrp() ? STDIN_FILENO : -1;
}

// Makes `group` the terminal's foreground group. This process may be in the
// background by then, where changing it would stop us with SIGTTOU.
void GiveTerminalTo(int tty, pid_t group) {
  if (tty < 0) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &old);
  while (tcsetpgrp(tty, group) != 0 && errno == EINTR) {}
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// Waits for the command `pid` (the leader of `group`) to end. When it
// stops (Ctrl-Z reaches its group alone), this process takes the terminal
// back and stops too, so that the shell sees the job stopped and gets the
// terminal; once continued ("fg"), it lends the terminal again and continues
// the command.
int WaitForEnd(pid_t pid, pid_t group, int tty) {
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WUNTRACED);
    if (r < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (!WIFSTOPPED(status)) return status;
    GiveTerminalTo(tty, getpgrp());
    raise(SIGTSTP);
    GiveTerminalTo(tty, group);
    kill(-group, SIGCONT);
  }
}

}  // namespace

void SignalRunningChildren(int sig) {
  const pid_t group = g_childGroup;
  if (group <= 0) return;
  kill(-group, sig);
  kill(-group, SIGCONT);
}

RunningChildGroup::RunningChildGroup(pid_t group) {
  g_childGroup = group;
  for (std::size_t i = 0; i < kChildEndingSignals.size(); ++i) {
    struct sigaction old {};
    if (sigaction(kChildEndingSignals[i], nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
        (old.sa_flags & SA_SIGINFO) != 0) {
      continue;
    }
    struct sigaction forward {};
    forward.sa_handler = ForwardAndEnd;
    sigemptyset(&forward.sa_mask);
    replaced_[i] = sigaction(kChildEndingSignals[i], &forward, &saved_[i]) == 0;
  }
}

RunningChildGroup::~RunningChildGroup() {
  for (std::size_t i = 0; i < kChildEndingSignals.size(); ++i) {
    if (replaced_[i]) sigaction(kChildEndingSignals[i], &saved_[i], nullptr);
  }
  g_childGroup = 0;
}

QuitSignalsHeld::QuitSignalsHeld() {
  sigset_t quit;
  sigemptyset(&quit);
  for (int sig : kChildEndingSignals) sigaddset(&quit, sig);
  pthread_sigmask(SIG_BLOCK, &quit, &previous_);
}

QuitSignalsHeld::~QuitSignalsHeld() { Release(); }

void QuitSignalsHeld::Release() {
  if (released_) return;
  released_ = true;
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

CommandOutcome RunShellCommand(std::string_view commandLine) {
  CommandOutcome outcome;
  InterruptsIgnored quiet;
  const int tty = LendableTerminal();
  std::string command(commandLine);
  posix_spawnattr_t attr;
  if (int rc = posix_spawnattr_init(&attr); rc != 0) {
    outcome.spawnError = rc;
    return outcome;
  }
  posix_spawn_file_actions_t actions;
  if (int rc = posix_spawn_file_actions_init(&actions); rc != 0) {
    posix_spawnattr_destroy(&attr);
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
  // A group of its own (numbered as the child), which the child makes the
  // terminal's foreground before the command starts, so that the command can
  // never read the terminal from the background.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  if (tty >= 0) posix_spawn_file_actions_addtcsetpgrp_np(&actions, tty);

  std::string arg0 = "sh", arg1 = "-c";
  char* argv[] = {arg0.data(), arg1.data(), command.data(), nullptr};
  pid_t pid = 0;
  int status = 0;
  {
    QuitSignalsHeld held;
    int rc = posix_spawn(&pid, kShellPath, &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
      outcome.spawnError = rc;
      return outcome;
    }
    RunningChildGroup running(pid);
    held.Release();  // a signal from now on ends the command with us
    status = WaitForEnd(pid, pid, tty);
    GiveTerminalTo(tty, getpgrp());
  }
  if (WIFSIGNALED(status)) {
    outcome.signalled = true;
    outcome.code = WTERMSIG(status);
  } else if (WIFEXITED(status)) {
    outcome.code = WEXITSTATUS(status);
  }
  return outcome;
}

}  // namespace vexo::platform
