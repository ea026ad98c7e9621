#pragma once
// UniqueFd: the one owner of a file descriptor. Every descriptor the programs
// open is held by one, so that it is closed on every path, exactly once.
//
// Invariants: get() is -1 or a descriptor this object alone closes. Moving
// hands the descriptor on and leaves -1 behind. release() gives it up without
// closing it (for a caller that passes ownership to the system, such as
// SCM_RIGHTS or a child's dup2).

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vexo::platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }

  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }

  // Closes the descriptor held, if any, and holds fd instead. errno is kept,
  // so that a failure being reported is not overwritten by the close.
  void reset(int fd = -1) {
    if (fd_ >= 0 && fd_ != fd) {
      const int saved = errno;
      ::close(fd_);
      errno = saved;
    }
    fd_ = fd;
  }

  // Closes now and says whether the close succeeded: for a file being
  // written, where a failed close can mean the data did not reach the disk.
  bool Close() {
    if (fd_ < 0) return true;
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace vexo::platform
