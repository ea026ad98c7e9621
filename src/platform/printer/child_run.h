#pragma once
// Running a helper program with its standard input fed from memory and its
// output collected, without a shell: the program and its arguments are a
// vector, found on PATH like a command name. Used by the printer layer for
// the spooler's client programs and for a print command.
//
// The child starts with the default handling of SIGPIPE and the signal mask
// of the caller; while it runs, a SIGPIPE the caller would get from writing
// to a child that stopped reading is held and dropped, so the write fails
// with EPIPE instead of ending the program.

#include <string>
#include <string_view>
#include <vector>

namespace vexo::platform {

struct ChildRun {
  bool started = false;   // false: the program could not be started (see `error`)
  bool timedOut = false;  // it ran longer than allowed and was killed
  int exitCode = -1;      // its exit status; 128 + signal when a signal ended it
  int error = 0;          // errno of a failure to start, or of writing its input
  std::string out;        // what it wrote on its standard output
  std::string err;        // and on its standard error
};

// Runs argv[0] (searched on PATH) with `input` on its standard input, waits
// at most `timeoutMs` for it to end, and gives what it did. `environment`
// entries ("NAME=value") are set for the child on top of the caller's.
ChildRun RunChild(const std::vector<std::string>& argv, std::string_view input, int timeoutMs,
                  const std::vector<std::string>& environment = {});

// True when `name` is an executable file in one of the PATH directories (or,
// holding a "/", is one itself).
bool FoundOnPath(std::string_view name);

}  // namespace vexo::platform
