#include "platform/in_place_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/unique_fd.h"

namespace vexo::platform {
namespace {

// Opens `path` for writing without waiting: a FIFO without a reader is
// refused at once rather than waited on for ever. A regular file is emptied.
UniqueFd OpenForWriting(const std::string& path, struct stat& st, std::string* error) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd) {
    if (error) {
      *error = path + ": " + (errno == ENXIO ? "a FIFO that nobody reads" : std::strerror(errno));
    }
    return fd;
  }
  if (::fstat(fd.get(), &st) != 0 || (S_ISREG(st.st_mode) && ::ftruncate(fd.get(), 0) != 0) ||
      ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    fd.reset();
  }
  return fd;
}

// What was begun goes again (the file itself where the name is a link to
// it), if it is still the regular file that was opened.
void RemoveBegun(const std::string& path, const struct stat& opened) {
  if (!S_ISREG(opened.st_mode)) return;
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::canonical(path, ec);
  struct stat now {};
  if (!ec && ::lstat(file.c_str(), &now) == 0 && now.st_dev == opened.st_dev &&
      now.st_ino == opened.st_ino) {
    ::unlink(file.c_str());
  }
}

}  // namespace

bool WriteFileInPlace(const std::string& path, const std::function<bool(std::FILE*)>& write,
                      std::string* error) {
  struct stat st {};
  UniqueFd fd = OpenForWriting(path, st, error);
  if (!fd) return false;
  std::FILE* f = ::fdopen(fd.get(), "wb");
  if (f == nullptr) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  fd.release();  // the stream owns it now
  errno = 0;
  const bool written = write(f) && std::fflush(f) == 0;
  const int writeErrno = errno;
  const bool closed = std::fclose(f) == 0;
  if (written && closed) return true;
  if (error) {
    const int e = !written ? writeErrno : errno;
    *error = path + ": " + (e != 0 ? std::strerror(e) : "cannot be written");
  }
  RemoveBegun(path, st);
  return false;
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace vexo::platform
