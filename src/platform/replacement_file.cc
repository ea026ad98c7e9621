#include "platform/replacement_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/temporary_cleanup.h"

namespace vexo::platform {

namespace {

// --- names ---

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `path` with its symbolic links followed to the name they lead to, which
// need not exist yet.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
    if (n <= 0) return path;
    const std::string to(link, static_cast<std::size_t>(n));
    if (to.front() == '/') {
      path = to;
    } else {
      path = DirectoryOf(path);
      path += '/';
      path += to;
    }
  }
  return path;  // a loop: opening it reports it
}

// Six letters or digits, different from run to run.
std::string RandomSuffix() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^
                        (static_cast<unsigned long>(::getpid()) << 20) ^
                        static_cast<unsigned long>(now.tv_sec);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(mix);
      mix = mix * 6364136223846793005ul + 1442695040888963407ul;
      b ^= static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
  return suffix;
}

// The longest part of a name kept in the temporary's name, so that it stays
// within the 255 bytes a name may have.
constexpr std::size_t kKeptName = 200;

}  // namespace

int ReplacementFile::OpenInPlace(const std::string& path) {
  // Not blocking on open: a named pipe nobody reads would hold the program
  // for ever. Writing then blocks as usual.
  fd_.reset(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666));
  if (!fd_) return errno;
  ::fcntl(fd_.get(), F_SETFL, ::fcntl(fd_.get(), F_GETFL) & ~O_NONBLOCK);
  return 0;
}

int ReplacementFile::Open(const std::string& path) {
  Abandon();
  target_ = FollowLinks(path);
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  const std::string base = BaseOf(target_);
  if ((exists && !S_ISREG(old.st_mode)) || base.empty() || base == "." || base == "..") {
    return OpenInPlace(target_);
  }
  if (exists) {
    // A file that may not be written is not replaced either.
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    // Another user's file would become ours: it is written where it is.
    const uid_t self = ::geteuid();
    if (self != 0 && old.st_uid != self) return OpenInPlace(target_);
  }
  const std::string stem = DirectoryOf(target_) + "/." + base.substr(0, kKeptName) + ".vexo-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + RandomSuffix();
    // Named before the file exists, so that no signal can leave it behind.
    RemoveOnEndingSignal(AT_FDCWD, name);
    // 0666 and the umask: what a new file of that name would get.
    fd_.reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd_) {
      temporary_ = name;
      break;
    }
    const int err = errno;
    ForgetOnEndingSignal();
    if (err == EEXIST) continue;
    // A directory where nothing new can be made: an existing file there can
    // still be written, in place.
    if (exists && (err == EACCES || err == EPERM)) return OpenInPlace(target_);
    return err;
  }
  if (!fd_) return EEXIST;
  if (exists) {
    // The old file's owner where that may be given, then its permissions
    // (a change of owner clears the set-id bits).
    struct stat now {};
    if (::fstat(fd_.get(), &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
      (void)::fchown(fd_.get(), old.st_uid, old.st_gid);
    }
    ::fchmod(fd_.get(), old.st_mode & 07777);
  }
  return 0;
}

int ReplacementFile::Write(std::string_view bytes) {
  if (!fd_) return EBADF;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t w = ::write(fd_.get(), bytes.data() + sent, bytes.size() - sent);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    if (w == 0) return EIO;
    sent += static_cast<std::size_t>(w);
  }
  return 0;
}

int ReplacementFile::Commit() {
  if (!fd_) return EBADF;
  // A full disk or a network file may only say so when the file is closed.
  int err = (fd_.Close() || errno == EINTR) ? 0 : errno;
  if (temporary_.empty()) return err;
  if (err == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temporary_.c_str());
  ForgetOnEndingSignal();
  temporary_.clear();
  return err;
}

void ReplacementFile::Abandon() {
  fd_.reset();
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  ForgetOnEndingSignal();
  temporary_.clear();
}

}  // namespace vexo::platform
