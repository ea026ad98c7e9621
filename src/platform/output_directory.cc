#include "platform/output_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/temporary_cleanup.h"

namespace vexo::platform {

namespace {

// The longest name whose temporary (".NAME.PID-N.tmp") still fits in the 255
// bytes a name may have.
constexpr std::size_t kLongestName = 224;

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == name.npos &&
         name.find('\0') == name.npos && name.size() < kLongestName;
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
  // A signal that ends the program in the middle of the file removes it, so
  // that an interrupted run leaves the directory as it found it.
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ =
        "." + name_ + "." + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".tmp";
    RemoveOnEndingSignal(dirFd_, temporary_);
    fd_.reset(::openat(dirFd_, temporary_.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd_ || errno != EEXIST) break;
  }
  if (!fd_) {
    const int err = errno;
    ForgetOnEndingSignal();
    temporary_.clear();
    return error_ = err;
  }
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
  ForgetOnEndingSignal();
  temporary_.clear();
  return 0;
}

void WholeFile::Withdraw() {
  fd_.reset();
  if (temporary_.empty()) return;
  const int saved = errno;
  ::unlinkat(dirFd_, temporary_.c_str(), 0);
  ForgetOnEndingSignal();
  errno = saved;
  temporary_.clear();
}

}  // namespace vexo::platform
