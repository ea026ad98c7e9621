#pragma once
// Ending the program, and the plain lines it writes on its way out (for
// example "Insufficient memory to run program."). Those lines must stay
// readable after the program has ended, so while a full-screen display owns
// the terminal they are held back, and written to the standard output once
// the terminal has been given back.
//
// Call order:
//   - The full-screen back end calls HoldPlainLines() when it has taken the
//     terminal over, and ReleasePlainLines() on every way out after it has
//     restored the terminal (its destructor, signals it handles).
//   - The program calls WritePlainLine() any number of times, then
//     EndProgram(code). With no full-screen display in force, lines are
//     written at once.
// EndProgram unwinds: it throws ProgramEnd, which only the programs' mains
// (and the headless renderer, which runs a whole program) catch. The
// destructors on the way restore the terminal, and so release the held
// lines, before main returns the code. Nothing between a deep layer and main
// catches everything, is noexcept, or is a C callback, so the ending always
// arrives.

#include <string_view>

namespace vexo::platform {

// Writes `line` and a line end to the standard output, now or, while lines
// are held, after the terminal has been restored.
void WritePlainLine(std::string_view line);
// The same for the standard error: the reason a program ends badly, kept for
// the user to read once the screen is gone.
void WriteErrorLine(std::string_view line);
// WriteErrorLine, unless the standard error is the same file as the standard
// output: for a reason already written there as a plain line.
void WriteErrorLineIfApart(std::string_view line);
// The ending of the program with an exit code, on its way to main. It is
// not an error, and so not a std::exception: no handler for errors takes it.
class ProgramEnd {
 public:
  explicit ProgramEnd(int code) : code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Ends the program with `exitCode`: throws ProgramEnd{exitCode}.
[[noreturn]] void EndProgram(int exitCode);

// For the full-screen back end: from now on lines are held.
void HoldPlainLines();
// Writes the held lines (in order) and writes later lines at once again.
void ReleasePlainLines();

}  // namespace vexo::platform
