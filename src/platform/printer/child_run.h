#pragma once
// Running a helper program with its standard input taken from memory and its
// output collected, without a shell: the program and its arguments are a
// vector, found on PATH like a command name. Used by the printer layer for
// the spooler's client programs and for a print command.
//
// The input is written whole into a sealed in-memory file before the program
// starts, and that file is its standard input: the program reads all of it,
// or, when it is ended first, none of it counts as read to the end. The
// program runs in a process group of its own (platform/child_process.h), with
// the default handling of the quit signals and SIGPIPE; a timeout or a
// withdrawal ends the whole group (SIGTERM, then SIGKILL a moment later).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::platform {

struct ChildRun {
  bool started = false;    // false: the program could not be started (see `error`)
  bool timedOut = false;   // it ran longer than allowed and was ended
  bool withdrawn = false;  // `withdrawn` said so, and it was ended
  int exitCode = -1;       // its exit status; 128 + signal when a signal ended it
  int error = 0;           // errno of a failure to prepare the input or to start
  std::string out;         // what it wrote on its standard output
  std::string err;         // and on its standard error
};

// Runs argv[0] (searched on PATH) with `input` on its standard input, waits
// at most `timeoutMs` for it to end, and gives what it did. `environment`
// entries ("NAME=value") are set for the child on top of the caller's.
// `withdrawn`, when given, is asked every few tens of milliseconds once the
// program has run for `askAfterMs`; true ends it.
ChildRun RunChild(const std::vector<std::string>& argv, std::string_view input, int timeoutMs,
                  const std::vector<std::string>& environment = {},
                  const std::function<bool()>& withdrawn = {}, int askAfterMs = 0);

// True when `name` is an executable file in one of the PATH directories (or,
// holding a "/", is one itself).
bool FoundOnPath(std::string_view name);

}  // namespace vexo::platform
