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
// A job is complete or withdrawn: it is made whole in memory before anything
// is started, and a helper program reads it from a sealed in-memory file, so
// that an end of this program halfway can never hand a spooler a truncated
// job as if it were complete. A file destination gets the whole job or is
// put back as it was.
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

// How long a job is on its way before its watch is asked: long enough that
// the usual job, handed over in a moment, shows nothing.
inline constexpr int kPrintWatchDelayMs = 500;

struct PrintResult {
  bool ok = true;
  bool withdrawn = false;  // the watch withdrew the job (ok is false then)
  std::string reason;      // why the job did not go through, in the system's words
};

// What the program does while a job is on its way to a destination that
// takes its time (a spooler, a command, a device).
class PrintWatch {
 public:
  virtual ~PrintWatch() = default;
  // Asked again and again, every few tens of milliseconds, once the job has
  // been on its way for kPrintWatchDelayMs (a quick job never asks); true
  // withdraws it.
  virtual bool Withdrawn() = 0;
  // Called once when Print is about to return, whatever became of the job.
  virtual void Finished() = 0;
};

class Printer {
 public:
  virtual ~Printer() = default;
  virtual std::uint8_t Status() = 0;
  // Hands over one whole job (raw bytes, no translation). With a watch, the
  // job can be withdrawn while it is on its way: a helper program is ended
  // with its process group, a device gets no more of it.
  virtual PrintResult Print(std::string_view job, PrintWatch* watch = nullptr) = 0;
  // The destination as the user named it, for messages.
  virtual std::string Name() const = 0;
};

// The printer for a destination setting (see above).
std::unique_ptr<Printer> MakePrinter(std::string_view destination);

// The status byte of a parallel port's status register as Linux reports it
// (LPGETSTATUS: the error line active low, the others as the PC reads them).
std::uint8_t StatusOfPortLines(int lines);

// The printer of the tests: a status it is told, and the jobs it was given
// (each at once: the watch only hears that it is over).
class RecordingPrinter final : public Printer {
 public:
  std::uint8_t Status() override { return status; }
  PrintResult Print(std::string_view job, PrintWatch* watch = nullptr) override {
    jobs.emplace_back(job);
    if (watch != nullptr) watch->Finished();
    return result;
  }
  std::string Name() const override { return name; }

  std::uint8_t status = printer_status::kReady;
  PrintResult result;
  std::string name = "recording printer";
  std::vector<std::string> jobs;
};

}  // namespace vexo::platform
