#include "platform/output_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace vexo::platform {

namespace {

// The temporary file being written, for the signal handler: a signal that
// ends the program in the middle of a file removes it, so that an interrupted
// run leaves the directory as it found it. Only async-signal-safe calls touch
// it from the handler.
struct PendingTemporary {
  volatile std::sig_atomic_t active = 0;
  int dirFd = -1;
  char name[256] = {};
};
PendingTemporary pending;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RemovePendingAndEnd(int sig) {
  if (pending.active != 0) ::unlinkat(pending.dirFd, pending.name, 0);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Installed once, for the signals whose default ends the program; a signal
// the program ignores or handles itself is left alone.
void WatchEndingSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction sa {};
    sa.sa_handler = RemovePendingAndEnd;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == name.npos &&
         name.find('\0') == name.npos && name.size() < sizeof(pending.name) - 32;
}

// Makes every missing directory of `path`; errno value, or 0.
int MakeDirectories(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string prefix = path.substr(0, at);
    if (::mkdir(prefix.c_str(), 0777) == 0 || errno == EEXIST) continue;
    return errno;
  }
  return 0;
}

}  // namespace

int OutputDirectory::Open(const std::string& path) {
  path_ = path;
  if (path.empty()) return ENOENT;
  fd_.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd_ && errno == ENOENT) {
    if (int err = MakeDirectories(path)) return err;
    fd_.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  return fd_ ? 0 : errno;
}

int WholeFile::Begin(const OutputDirectory& dir, std::string_view name) {
  Withdraw();
  error_ = 0;
  if (!IsPlainName(name)) return error_ = EINVAL;
  dirFd_ = dir.fd();
  name_.assign(name);
  // A new name of our own each time, made exclusively: whatever lies in the
  // directory under such a name (a file, a link planted there) is never
  // opened, only stepped over.
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ =
        "." + name_ + "." + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".tmp";
    fd_.reset(::openat(dirFd_, temporary_.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd_ || errno != EEXIST) break;
  }
  if (!fd_) {
    temporary_.clear();
    return error_ = errno;
  }
  WatchEndingSignals();
  std::memcpy(pending.name, temporary_.c_str(), temporary_.size() + 1);
  pending.dirFd = dirFd_;
  pending.active = 1;
  return 0;
}

int WholeFile::Write(std::string_view bytes) {
  if (error_ != 0) return error_;
  if (!fd_) return error_ = EBADF;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return error_ = (n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int WholeFile::Commit() {
  if (error_ == 0 && !fd_) error_ = EBADF;
  // A failed close can mean the data never reached the disk.
  if (error_ == 0 && !fd_.Close()) error_ = errno;
  if (error_ == 0 && ::renameat(dirFd_, temporary_.c_str(), dirFd_, name_.c_str()) != 0) {
    error_ = errno;
  }
  if (error_ != 0) {
    Withdraw();
    return error_;
  }
  pending.active = 0;
  temporary_.clear();
  return 0;
}

void WholeFile::Withdraw() {
  fd_.reset();
  if (temporary_.empty()) return;
  pending.active = 0;
  const int saved = errno;
  ::unlinkat(dirFd_, temporary_.c_str(), 0);
  errno = saved;
  temporary_.clear();
}

}  // namespace vexo::platform
