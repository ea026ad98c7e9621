#include "platform/printer/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/printer/child_run.h"

namespace vexo::platform {

namespace status = printer_status;

namespace {

// How long the spooler's client may take over one job or one question.
constexpr int kClientTimeoutMs = 30000;
// A print command may run longer: it may talk to a slow device.
constexpr int kCommandTimeoutMs = 120000;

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
  return run.started && !run.timedOut && run.exitCode == 0 && run.error == 0;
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

  PrintResult Print(std::string_view job) override {
    std::vector<std::string> argv = {"lp", "-s", "-o", "raw"};
    if (!destination_.empty()) {
      argv.push_back("-d");
      argv.push_back(destination_);
    }
    ChildRun run = RunChild(argv, job, kClientTimeoutMs, kClientEnvironment);
    if (Succeeded(run)) return {};
    return PrintResult{false, RunFailure(run, "lp")};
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
  PrintResult Print(std::string_view job) override {
    ChildRun run = RunChild({"/bin/sh", "-c", command_}, job, kCommandTimeoutMs);
    if (Succeeded(run)) return {};
    return PrintResult{false, RunFailure(run, command_)};
  }
  std::string Name() const override { return "|" + command_; }

 private:
  std::string command_;
};

// A device or a file. Each job is appended; a file that does not exist yet
// is made, as long as its folder exists and it is not meant to be a device.
class PathPrinter final : public Printer {
 public:
  explicit PathPrinter(std::string path) : path_(std::move(path)) {}

  std::uint8_t Status() override {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return StatusOfOpenError(errno);
    std::uint8_t result = status::kReady;
    struct stat st {};
    int lines = 0;
    if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && ::ioctl(fd, LPGETSTATUS, &lines) == 0) {
      result = StatusOfPortLines(lines);
    }
    ::close(fd);
    return result;
  }

  PrintResult Print(std::string_view job) override {
    // Not blocking on open (a named pipe nobody reads, a port that hangs);
    // writing then blocks as usual.
    const int fd = ::open(path_.c_str(),
                          O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return Failure(errno);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::size_t sent = 0;
    while (sent < job.size()) {
      const ssize_t w = ::write(fd, job.data() + sent, job.size() - sent);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        const int e = w < 0 ? errno : EIO;
        ::close(fd);
        return Failure(e);
      }
      sent += static_cast<std::size_t>(w);
    }
    if (::close(fd) != 0 && errno != EINTR) return Failure(errno);
    return {};
  }

  std::string Name() const override { return path_; }

 private:
  PrintResult Failure(int error) const {
    return PrintResult{false, path_ + ": " + std::strerror(error)};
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
