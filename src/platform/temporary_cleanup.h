#pragma once
// The temporary file of a file being written whole or not at all (an export,
// a page of a generated site), removed when a signal ends the program, so
// that an interrupted write leaves no such name behind.
//
// While a temporary is named here, SIGINT, SIGTERM, SIGHUP and SIGQUIT first
// remove it and then do what they did before: the program's own handler
// (such as the terminal's guard, which gives the terminal back), or the
// default. A signal the program ignores stays ignored.
//
// Call order: RemoveOnEndingSignal before the temporary is made (so that no
// signal can come between), ForgetOnEndingSignal once it has been renamed
// into place or removed. One temporary at a time.

#include <string>

namespace vexo::platform {

// Names the temporary `name`, relative to the directory `dirFd` (AT_FDCWD
// for the current directory or an absolute name), and takes over the ending
// signals. False, and nothing taken over, when the name is too long to keep.
bool RemoveOnEndingSignal(int dirFd, const std::string& name);
// Forgets the temporary and gives the signals their actions back.
void ForgetOnEndingSignal();

}  // namespace vexo::platform
