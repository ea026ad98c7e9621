/*
 * Points a standard descriptor at an in-memory file and later restores it from a duplicate,
 * flushing stdio before each switch so that buffered text lands on the right side.
 */
#include "common/program_end.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vexo::test {
namespace {

void FlushStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace

CapturedStream::CapturedStream(int fd)
    : fd_(fd), saved_(::dup(fd)), file_(::memfd_create("captured-stream", MFD_CLOEXEC)) {
  if (!saved_ || !file_) std::abort();
  FlushStreams();
  if (::dup2(file_.get(), fd_) < 0) std::abort();
}

void CapturedStream::Stop() {
  if (!saved_) return;
  FlushStreams();
  ::dup2(saved_.get(), fd_);
  saved_.reset();
}

std::string CapturedStream::Text() {
  Stop();
  std::string text;
  char buf[4096];
  // pread keeps its own offset; the position shared with the redirected descriptor stands behind
  // the written text.
  for (off_t at = 0;;) {
    ssize_t n = ::pread(file_.get(), buf, sizeof buf, at);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

}  // namespace vexo::test
