#pragma once
// ExitGuard: gives the terminal back on the ways out that skip destructors.
// Every other ending unwinds to main (platform/process.h), and the back end's
// destructor restores the terminal on the way.
//
// - SIGINT, SIGTERM, SIGHUP, SIGQUIT, and the crash signals SIGSEGV, SIGBUS,
//   SIGFPE, SIGILL, SIGABRT (not under AddressSanitizer, which reports crashes
//   itself): the handler writes the prepared reset bytes to the terminal,
//   puts the saved terminal modes back and dies of the signal as it would have
//   (SIGQUIT with its core dump). SIGTERM and SIGHUP end a command that runs
//   for the user (platform/child_process.h) as well. Signals the process was
//   told to ignore stay ignored.
//
// Call order: Arm once the terminal is taken over; SetResetBytes whenever the
// modes to undo change; Disarm when the terminal has been given back (also
// before a child program gets it). Only one terminal is guarded at a time.

#include <termios.h>

#include <string_view>

namespace vexo::platform {

class ExitGuard {
 public:
  static void Arm(int fd, const termios& saved, std::string_view resetBytes);
  static void SetResetBytes(std::string_view resetBytes);
  static void Disarm();
  static bool Armed();
  // Installs the signal handlers without a terminal to guard, for a program
  // whose screen is a window: a command it runs for the user still ends
  // with it on SIGTERM and SIGHUP.
  static void CatchQuitSignals();

  // Whether to catch the crash signals: not when AddressSanitizer is in the
  // process (its own handlers report the crash).
  static bool CatchCrashes();
};

}  // namespace vexo::platform
