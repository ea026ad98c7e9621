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
//     restored the terminal (normal end, std::exit, signals it handles).
//   - The program calls WritePlainLine() any number of times, then
//     EndProgram(code). With no full-screen display in force, lines are
//     written at once.
// EndProgram ends through std::exit, so the back end's exit hook restores
// the terminal and then releases the held lines before the process ends.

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
// Ends the program with `exitCode` (through std::exit and its exit hooks).
[[noreturn]] void EndProgram(int exitCode);

// For the full-screen back end: from now on lines are held.
void HoldPlainLines();
// Writes the held lines (in order) and writes later lines at once again.
void ReleasePlainLines();

}  // namespace vexo::platform
