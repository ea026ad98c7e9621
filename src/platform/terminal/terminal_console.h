#pragma once
// TerminalConsole: the Console of a real terminal. Output goes through
// ncursesw (the 80x25 screen centred in the terminal, or through a viewport
// of 24 rows in an 80x24 one; CP437 glyphs; the 16 PC colours as exactly as
// the terminal allows, or reverse, underline and dim where it has no colours);
// input bytes are read from the
// terminal directly and decoded by KeyDecoder (keys, SGR mouse, the kitty
// keyboard protocol for the shift keys).
//
// Call order: Open (the terminal is taken over: alternate screen, raw mode,
// mouse and focus reporting), then any Console calls, then destruction. At most one is
// open at a time. The terminal is given back as it was on every way out:
// destruction (an EndProgram unwinds to it), SIGINT, SIGTERM, SIGHUP, and crashes
// where they can be caught; a stop (SIGTSTP) gives it back until the process
// continues; a terminal smaller than 80x24 shows a notice, behind which
// nothing is carried out (Esc, q or Ctrl-C end the program with code 64 and
// the notice on the standard error); plain lines the program wrote meanwhile
// (platform/process.h) are written after that.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace vexo::platform {

struct TerminalOptions {
  bool mouse = true;          // ask the terminal for mouse events
  bool kittyKeyboard = true;  // ask for the kitty keyboard protocol where the terminal has it
  int escTimeoutMs = 50;      // how long Esc waits to be the start of a sequence
  std::string_view programName = "vexo";  // named in the too-small notice
};

class TerminalConsole final : public Console {
 public:
  // Takes the terminal over; nothing when there is no terminal to take (or
  // one is open already), with the reason in `error`.
  static std::unique_ptr<TerminalConsole> Open(const TerminalOptions& options = {},
                                               std::string* error = nullptr);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void Present(const TextScreen& screen) override;
  std::optional<InputEvent> WaitEvent(int timeoutMs) override;
  ShiftState Shift() const override;
  bool HasMouse() const override;
  std::uint64_t NowMs() override;
  void SleepMs(int ms) override;
  std::uint64_t NowUs() override;
  void SleepUs(std::uint64_t us) override;
  void Bell() override;
  void SuspendForChild() override;
  void ResumeAfterChild() override;
  void WaitAfterChild(std::string_view line) override;
  bool ShowsOwnPointer() const override;
  Emphasis SetEmphasis(std::uint8_t attr, Emphasis emphasis) override;

  // Gives the terminal back; later calls do nothing. The destructor calls it,
  // so an ending that unwinds to main (EndProgram) restores the terminal.
  void Restore();

  struct Impl;

 private:
  // Gives the terminal back, stops the process, and takes the terminal again
  // with a full repaint when it continues.
  void StopForShell();
  // Esc, q and Ctrl-C, the keys that leave the too-small notice.
  static bool IsGiveUpKey(KeyWord k);
  // Ends the program from the too-small notice (EndProgram): the notice again
  // on the standard error once the terminal is back, and a non-zero exit code.
  [[noreturn]] void GiveUp();
  explicit TerminalConsole(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexo::platform
