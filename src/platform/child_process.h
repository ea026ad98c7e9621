#pragma once
// Running a command line through the system's command processor while the
// program waits, as DOS runs a program from COMSPEC with "/C"; and the
// process group of every child the program runs, so that the children a
// command starts in turn end with it.
//
// Each child starts in a process group of its own. A command run for the user
// gets the terminal's foreground while it runs (when its standard input is
// the terminal, whose foreground this process has), so the terminal's keys
// reach the command and whatever it started, and this process takes the
// foreground back when the command ends. The terminal's
// interrupt and quit keys are ignored by this process meanwhile (they are
// the command's). A stop of the command (Ctrl-Z) stops this process too, so
// that the user's shell gets the terminal and "fg" brings both back.
//
// When this process is ended by SIGTERM, SIGHUP, SIGINT or SIGQUIT while a
// child runs, the child's whole group gets the same signal: an installed
// handler calls SignalRunningChildren (the terminal's exit guard does), and
// where a signal has its default action, RunningChildGroup forwards it for as
// long as the child runs.
//
// Call order: hand the terminal over first (Console::SuspendForChild), then
// RunShellCommand, then take it back. Calls do not nest, and no two children
// run at once.

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <string_view>

namespace vexo::platform {

struct CommandOutcome {
  int spawnError = 0;      // errno when the command processor could not be started
  bool signalled = false;  // the command ended by a signal, whose number is `code`
  int code = 0;            // its exit status, or the signal
  bool Failed() const { return spawnError == 0 && (signalled || code != 0); }
};

// Runs `commandLine` with /bin/sh -c and waits for it to end.
CommandOutcome RunShellCommand(std::string_view commandLine);

// Sends `sig` to the process group of the child running now (and SIGCONT,
// so that a stopped one can act on it); nothing when none runs. Safe to call
// in a signal handler.
void SignalRunningChildren(int sig);

// The quit signals that end a running child's group with this process.
inline constexpr std::array<int, 4> kChildEndingSignals = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

// Marks `group` as the process group of the child running now, for as long as
// it lives, and forwards the quit signals that would end this process without
// a handler to that group first.
//
// Invariant: at most one lives at a time. Construct it while the quit signals
// are blocked (QuitSignalsHeld), right after the child was started, so that
// no signal falls between the start and the marking.
class RunningChildGroup {
 public:
  explicit RunningChildGroup(pid_t group);
  ~RunningChildGroup();
  RunningChildGroup(const RunningChildGroup&) = delete;
  RunningChildGroup& operator=(const RunningChildGroup&) = delete;

 private:
  // The actions replaced, one per quit signal, and which were.
  std::array<struct sigaction, kChildEndingSignals.size()> saved_{};
  std::array<bool, kChildEndingSignals.size()> replaced_{};
};

// Blocks the quit signals for as long as it lives, or until Release (they are
// delivered then); `previous()` is the signal mask before, for a child to
// start with.
class QuitSignalsHeld {
 public:
  QuitSignalsHeld();
  ~QuitSignalsHeld();
  QuitSignalsHeld(const QuitSignalsHeld&) = delete;
  QuitSignalsHeld& operator=(const QuitSignalsHeld&) = delete;
  const sigset_t& previous() const { return previous_; }
  void Release();

 private:
  sigset_t previous_;
  bool released_ = false;
};

}  // namespace vexo::platform
