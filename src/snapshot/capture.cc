#include "snapshot/capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <span>

#include "platform/unique_fd.h"
#include "support/strings.h"

namespace vexo::snapshot {
namespace {

constexpr std::uint8_t kFileLead[] = {0x00, 0x00, 0x02};

// Lowest byte first; a negative number goes out in two's complement, so -1926 becomes 7A F8 FF FF.
void PutLe32(std::uint8_t* out, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
}

// One write may take only part of the data, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated.
bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Removes `name` if it is still the file `st` describes (and not one that
// took its place meanwhile).
void RemoveIfSame(int directoryFd, const std::string& name, const struct stat& st) {
  struct stat now {};
  if (::fstatat(directoryFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
      now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
    ::unlinkat(directoryFd, name.c_str(), 0);
  }
}

}  // namespace

std::string ImageNames::NextImageName() {
  ++imageCounter_;
  Str255 t = IntToText(imageCounter_);
  switch (t.size()) {
    case 1: return "CGAIMAGE.00" + std::string(t.view());
    case 2: return "CGAIMAGE.0" + std::string(t.view());
    case 3: return "CGAIMAGE." + std::string(t.view());
    default: imageCounter_ = 0; return "CGAIMAGE.000";
  }
}

SnapshotCapture::SnapshotCapture(platform::Graphics& graphics, platform::SpeakerUnit& speaker)
    : graphics_(graphics),
      speaker_(speaker),
      buffer_(new (std::nothrow) std::uint8_t[kCaptureBufferSize]()) {}

platform::PopUpResult SnapshotCapture::CaptureScreen(const platform::PopUpRequest& request) {
  if (!platform::IsCgaGraphicsMode(request.video.mode) || request.video.memory == nullptr) {
    speaker_.PlayArcadeSound();
    return platform::PopUpResult::kNotGraphics;
  }
  graphics_.LoadScreenMemory(*request.video.memory);
  graphics_.GraphDefaults();
  if (graphics_.GraphResult() != platform::graph_error::kOk) {
    speaker_.PlayDownSound();
    return platform::PopUpResult::kFailed;
  }
  // The tune tells how the file came out, so it follows the writing (which
  // takes far less time than one of its notes).
  if (!WriteFile(request.directoryFd, names_.NextImageName())) {
    speaker_.PlayDownSound();
    return platform::PopUpResult::kFailed;
  }
  speaker_.PlayUpSound();
  return platform::PopUpResult::kDone;
}

// The file is written whole or not at all: one that cannot be made, or whose
// writing fails (a full disk, a file size limit), leaves nothing under its
// name, and its number is used up. The name is opened only inside the given
// directory, never through a symbolic link and without waiting (a FIFO under
// the name would wait for a reader for ever), and only a regular file is
// written: a FIFO or a device under the name is left as it is.
bool SnapshotCapture::WriteFile(int directoryFd, const std::string& name) {
  platform::UniqueFd fd(
      ::openat(directoryFd, name.c_str(),
               O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::span<std::uint8_t> buffer(buffer_.get(), kCaptureBufferSize);
  int maxX = graphics_.GetMaxX(), maxY = graphics_.GetMaxY();
  std::uint8_t len[4];
  auto firstSize = graphics_.ImageSize(0, 0, maxX, kFirstBlockRows - 1);
  auto secondSize = graphics_.ImageSize(0, kFirstBlockRows, maxX, maxY);
  bool ok = ::ftruncate(fd.get(), 0) == 0 && WriteAll(fd.get(), kFileLead, sizeof kFileLead);
  PutLe32(len, static_cast<std::int32_t>(firstSize));
  ok = ok && WriteAll(fd.get(), len, 4);
  graphics_.GetImage(0, 0, maxX, kFirstBlockRows - 1, buffer);
  ok = ok && WriteAll(fd.get(), buffer.data(), firstSize);
  PutLe32(len, -static_cast<std::int32_t>(secondSize));
  ok = ok && WriteAll(fd.get(), len, 4);
  graphics_.GetImage(0, kFirstBlockRows, maxX, maxY, buffer);
  ok = ok && WriteAll(fd.get(), buffer.data(), secondSize);
  ok = fd.Close() && ok;
  if (!ok) RemoveIfSame(directoryFd, name, st);
  return ok;
}

}  // namespace vexo::snapshot
