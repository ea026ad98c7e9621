#pragma once
// The printer "LPT1" of this platform: where a printed export goes, and the
// status byte the program reads before it prints, with the bits of the PC
// printer status (bit 7 set: not busy; bit 5 out of paper; bit 4 selected;
// bit 3 I/O error; bit 0 time-out).
//
// Destinations (the VEXO_PRINTER setting or the --printer option):
//   empty           the system's print spooler: each job goes to `lp` (CUPS)
//                   on a pipe, to its default destination (LPDEST, PRINTER,
//                   or the scheduler's default)
//   |command        a command line run by /bin/sh that reads the job on its
//                   standard input
//   anything else   the path of a device or a file; the job is appended
//
// What each destination reports becomes the status byte (see StatusOf...
// below and the README): no spooler, no scheduler, no destination or a
// missing device reads as switched off (I/O error, not busy); a destination
// that exists but takes no jobs as not selected (I/O error, busy); a parallel
// port gives its real status lines.
//
// Call order: Status, then Print with the whole job; any number of times.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::platform {

namespace printer_status {
inline constexpr std::uint8_t kTimeOut = 0x01;
inline constexpr std::uint8_t kIoError = 0x08;
inline constexpr std::uint8_t kSelected = 0x10;
inline constexpr std::uint8_t kOutOfPaper = 0x20;
inline constexpr std::uint8_t kAcknowledge = 0x40;
inline constexpr std::uint8_t kNotBusy = 0x80;
// The bytes this platform reports.
inline constexpr std::uint8_t kReady = kNotBusy | kSelected;
inline constexpr std::uint8_t kSwitchedOff = kNotBusy | kIoError;
inline constexpr std::uint8_t kNotAccepting = kIoError;
}  // namespace printer_status

struct PrintResult {
  bool ok = true;
  std::string reason;  // why the job did not go through, in the system's words
};

class Printer {
 public:
  virtual ~Printer() = default;
  virtual std::uint8_t Status() = 0;
  // Hands over one whole job (raw bytes, no translation).
  virtual PrintResult Print(std::string_view job) = 0;
  // The destination as the user named it, for messages.
  virtual std::string Name() const = 0;
};

// The printer for a destination setting (see above).
std::unique_ptr<Printer> MakePrinter(std::string_view destination);

// The status byte of a parallel port's status register as Linux reports it
// (LPGETSTATUS: the error line active low, the others as the PC reads them).
std::uint8_t StatusOfPortLines(int lines);

// The printer of the tests: a status it is told, and the jobs it was given.
class RecordingPrinter final : public Printer {
 public:
  std::uint8_t Status() override { return status; }
  PrintResult Print(std::string_view job) override {
    jobs.emplace_back(job);
    return result;
  }
  std::string Name() const override { return "recording printer"; }

  std::uint8_t status = printer_status::kReady;
  PrintResult result;
  std::vector<std::string> jobs;
};

}  // namespace vexo::platform
