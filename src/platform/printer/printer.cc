#include "platform/printer/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/child_process.h"
#include "platform/printer/child_run.h"
#include "platform/sound/millisecond_clock.h"
#include "platform/unique_fd.h"

namespace vexo::platform {

namespace status = printer_status;

namespace {

// How long the spooler's client may take over one job or one question.
constexpr int kClientTimeoutMs = 30000;
// A print command may run longer: it may talk to a slow device. So may a
// device take the job.
constexpr int kCommandTimeoutMs = 120000;
// How often the watch is asked while a device takes its time.
constexpr int kDeviceTickMs = 50;

// The client programs answer in English; their words are matched below.
const std::vector<std::string> kClientEnvironment = {"LC_ALL=C", "LANG=C"};

std::string FirstLine(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  std::string_view line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  return std::string(line);
}

// Why a child run failed, in words for the message box.
std::string RunFailure(const ChildRun& run, std::string_view program) {
  if (!run.started) return std::string(program) + ": " + std::strerror(run.error);
  if (run.timedOut) return std::string(program) + " did not finish in time";
  std::string reason = FirstLine(run.err);
  if (!reason.empty()) return reason;
  if (run.error != 0) return std::string(program) + ": " + std::strerror(run.error);
  return std::string(program) + " ended with code " + std::to_string(run.exitCode);
}

bool Succeeded(const ChildRun& run) {
  return run.started && !run.timedOut && !run.withdrawn && run.exitCode == 0 && run.error == 0;
}

// Tells the watch that Print is done, on every way out of it.
class WatchFinisher {
 public:
  explicit WatchFinisher(PrintWatch* watch) : watch_(watch) {}
  ~WatchFinisher() {
    if (watch_ != nullptr) watch_->Finished();
  }
  WatchFinisher(const WatchFinisher&) = delete;
  WatchFinisher& operator=(const WatchFinisher&) = delete;
  // The watch's question for RunChild; empty without a watch.
  std::function<bool()> Question() const {
    if (watch_ == nullptr) return {};
    return [w = watch_] { return w->Withdrawn(); };
  }
  bool Withdrawn() const { return watch_ != nullptr && watch_->Withdrawn(); }

 private:
  PrintWatch* watch_;
};

// The result of a helper program's run for a job.
PrintResult ResultOf(const ChildRun& run, std::string_view program) {
  if (run.withdrawn) return PrintResult{false, true, {}};
  if (Succeeded(run)) return {};
  return PrintResult{false, false, RunFailure(run, program)};
}

// The system's print spooler, reached through the CUPS client programs.
class SpoolerPrinter final : public Printer {
 public:
  std::uint8_t Status() override {
    destination_.clear();
    if (!FoundOnPath("lp") || !FoundOnPath("lpstat")) return status::kSwitchedOff;
    ChildRun running = RunChild({"lpstat", "-r"}, {}, kClientTimeoutMs, kClientEnvironment);
    if (!running.started || running.out.find("scheduler is running") == std::string::npos) {
      return status::kSwitchedOff;
    }
    destination_ = DefaultDestination();
    if (destination_.empty()) return status::kSwitchedOff;
    ChildRun accepting =
        RunChild({"lpstat", "-a", destination_}, {}, kClientTimeoutMs, kClientEnvironment);
    if (!Succeeded(accepting)) return status::kSwitchedOff;  // no such destination
    if (accepting.out.find("not accepting") != std::string::npos) return status::kNotAccepting;
    return status::kReady;
  }

  // lp reads the whole job from memory: ended halfway (withdrawn, or this
  // program ended), it has sent the scheduler an unfinished job, which the
  // scheduler never prints.
  PrintResult Print(std::string_view job, PrintWatch* watch) override {
    WatchFinisher finisher(watch);
    std::vector<std::string> argv = {"lp", "-s", "-o", "raw"};
    if (!destination_.empty()) {
      argv.push_back("-d");
      argv.push_back(destination_);
    }
    return ResultOf(RunChild(argv, job, kClientTimeoutMs, kClientEnvironment, finisher.Question(),
                             kPrintWatchDelayMs),
                    "lp");
  }

  std::string Name() const override {
    return destination_.empty() ? std::string("the print spooler") : "printer " + destination_;
  }

 private:
  // As lp chooses it: LPDEST, then PRINTER, then the scheduler's default.
  static std::string DefaultDestination() {
    for (const char* name : {"LPDEST", "PRINTER"}) {
      const char* value = std::getenv(name);
      if (value != nullptr && *value != '\0') return value;
    }
    ChildRun run = RunChild({"lpstat", "-d"}, {}, kClientTimeoutMs, kClientEnvironment);
    constexpr std::string_view kLead = "system default destination: ";
    const std::size_t at = run.out.find(kLead);
    if (!Succeeded(run) || at == std::string::npos) return {};
    return FirstLine(std::string_view(run.out).substr(at + kLead.size()));
  }

  std::string destination_;  // as found by the last status check
};

// A command line that reads the job on its standard input. The user wrote
// it in their own setting, so it runs through the shell like any command.
class CommandPrinter final : public Printer {
 public:
  explicit CommandPrinter(std::string command) : command_(std::move(command)) {}

  std::uint8_t Status() override {
    return FoundOnPath("/bin/sh") ? status::kReady : status::kSwitchedOff;
  }
  PrintResult Print(std::string_view job, PrintWatch* watch) override {
    WatchFinisher finisher(watch);
    return ResultOf(RunChild({"/bin/sh", "-c", command_}, job, kCommandTimeoutMs, {},
                             finisher.Question(), kPrintWatchDelayMs),
                    command_);
  }
  std::string Name() const override { return "|" + command_; }

 private:
  std::string command_;
};

// A device or a file. Each job is appended; a file that does not exist yet
// is made, as long as its folder exists and it is not meant to be a device.
// A file gets the whole job or is cut back to what it held before; a device
// (or a named pipe) is written as fast as it takes the job, and what it took
// cannot be taken back.
class PathPrinter final : public Printer {
 public:
  explicit PathPrinter(std::string path) : path_(std::move(path)) {}

  std::uint8_t Status() override {
    UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_APPEND | O_CLOEXEC));
    if (!fd) return StatusOfOpenError(errno);
    std::uint8_t result = status::kReady;
    struct stat st {};
    int lines = 0;
    if (::fstat(fd.get(), &st) == 0 && S_ISCHR(st.st_mode) &&
        ::ioctl(fd.get(), LPGETSTATUS, &lines) == 0) {
      result = StatusOfPortLines(lines);
    }
    return result;
  }

  PrintResult Print(std::string_view job, PrintWatch* watch) override {
    WatchFinisher finisher(watch);
    // Not blocking on open (a named pipe nobody reads, a port that hangs).
    UniqueFd fd(::open(path_.c_str(),
                       O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666));
    if (!fd) return Failure(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Failure(errno);
    if (S_ISREG(st.st_mode)) return AppendWhole(fd, job);
    return Feed(fd, job, finisher);
  }

  std::string Name() const override { return path_; }

 private:
  PrintResult Failure(int error) const {
    return PrintResult{false, false, path_ + ": " + std::strerror(error)};
  }

  // Appends the job to a plain file, with the quit signals held meanwhile so
  // that no end of the program falls between two writes; a write that fails
  // (a full disk) cuts the file back to its size before.
  PrintResult AppendWhole(UniqueFd& fd, std::string_view job) const {
    QuitSignalsHeld held;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Failure(errno);
    const off_t before = st.st_size;
    for (std::string_view rest = job; !rest.empty();) {
      const ssize_t w = ::write(fd.get(), rest.data(), rest.size());
      if (w < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (w <= 0) {
        const int e = w < 0 ? errno : EIO;
        while (::ftruncate(fd.get(), before) != 0 && errno == EINTR) {}
        return Failure(e);
      }
      rest.remove_prefix(static_cast<std::size_t>(w));
    }
    if (!fd.Close() && errno != EINTR) return Failure(errno);
    return {};
  }

  // Feeds the job to a device as it takes it, asking the watch while the
  // device waits; a device that takes nothing for the whole timeout fails.
  PrintResult Feed(UniqueFd& fd, std::string_view job, const WatchFinisher& watch) const {
    const std::uint64_t askFrom = MonotonicUs() / 1000 + kPrintWatchDelayMs;
    std::uint64_t lastTaken = MonotonicUs() / 1000;
    for (std::string_view rest = job; !rest.empty();) {
      const ssize_t w = ::write(fd.get(), rest.data(), rest.size());
      if (w > 0) {
        rest.remove_prefix(static_cast<std::size_t>(w));
        lastTaken = MonotonicUs() / 1000;
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w == 0 || errno != EAGAIN) return Failure(w < 0 ? errno : EIO);
      if (MonotonicUs() / 1000 - lastTaken >= static_cast<std::uint64_t>(kCommandTimeoutMs)) {
        return PrintResult{false, false, path_ + " did not take the job in time"};
      }
      pollfd p{fd.get(), POLLOUT, 0};
      ::poll(&p, 1, kDeviceTickMs);
      if (MonotonicUs() / 1000 >= askFrom && watch.Withdrawn()) return PrintResult{false, true, {}};
    }
    if (!fd.Close() && errno != EINTR) return Failure(errno);
    return {};
  }

  std::uint8_t StatusOfOpenError(int error) const {
    switch (error) {
      case ENOENT: return CanBeMade() ? status::kReady : status::kSwitchedOff;
      case ENXIO:  // a device node without its hardware
      case ENODEV:
      case ENOTDIR: return status::kSwitchedOff;
      default: return status::kNotAccepting;  // there, but it takes nothing
    }
  }

  bool CanBeMade() const {
    if (path_.rfind("/dev/", 0) == 0) return false;
    const std::size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path_.substr(0, slash);
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(folder.c_str(), W_OK) == 0;
  }

  std::string path_;
};

}  // namespace

std::uint8_t StatusOfPortLines(int lines) {
  // The PC reads the acknowledge and error lines inverted; bits 0 to 2 of the
  // register mean nothing there.
  return static_cast<std::uint8_t>((lines ^ (LP_PACK | LP_PERRORP)) & 0xF8);
}

std::unique_ptr<Printer> MakePrinter(std::string_view destination) {
  if (destination.empty()) return std::make_unique<SpoolerPrinter>();
  if (destination.front() == '|')
    return std::make_unique<CommandPrinter>(std::string(destination.substr(1)));
  return std::make_unique<PathPrinter>(std::string(destination));
}

}  // namespace vexo::platform
