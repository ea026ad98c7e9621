#pragma once
// Running a command line through the system's command processor while the
// program waits, as DOS runs a program from COMSPEC with "/C".
//
// While the command runs, the terminal's interrupt and quit keys are ignored
// by this process (they are the command's), and a stop of the command (Ctrl-Z,
// which stops the whole job) stops this process with it, so that the user's
// shell gets the terminal and "fg" brings both back. The signal handlers that
// end this process end the running command too (RunningChild).
//
// Call order: hand the terminal over first (Console::SuspendForChild), then
// RunShellCommand, then take it back. Calls do not nest.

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

// The process id of the command running now, 0 when none; safe to read in a
// signal handler.
int RunningChild();

}  // namespace vexo::platform
