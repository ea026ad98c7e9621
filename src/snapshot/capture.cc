#include "snapshot/capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <span>

#include "support/strings.h"

namespace vexo::snapshot {
namespace {

constexpr std::uint8_t kFileLead[] = {0x00, 0x00, 0x02};

void PutLe32(std::uint8_t* out, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
}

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

void SnapshotCapture::CaptureScreen(const platform::PopUpRequest& request) {
  if (!platform::IsCgaGraphicsMode(request.video.mode) || request.video.memory == nullptr) {
    speaker_.PlayArcadeSound();
    return;
  }
  graphics_.LoadScreenMemory(*request.video.memory);
  graphics_.GraphDefaults();
  if (graphics_.GraphResult() != platform::graph_error::kOk) {
    speaker_.PlayDownSound();
    return;
  }
  speaker_.PlayUpSound();
  WriteFile(request.directoryFd, names_.NextImageName());
}

// A file that cannot be made or written is not reported: the capture ends with
// no file or a shortened one, and its number is used up. The name is opened
// only inside the given directory and never through a symbolic link.
void SnapshotCapture::WriteFile(int directoryFd, const std::string& name) {
  const std::span<std::uint8_t> buffer(buffer_.get(), kCaptureBufferSize);
  int fd = ::openat(directoryFd, name.c_str(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return;
  int maxX = graphics_.GetMaxX(), maxY = graphics_.GetMaxY();
  std::uint8_t len[4];
  auto firstSize = graphics_.ImageSize(0, 0, maxX, kFirstBlockRows - 1);
  auto secondSize = graphics_.ImageSize(0, kFirstBlockRows, maxX, maxY);
  bool ok = WriteAll(fd, kFileLead, sizeof kFileLead);
  PutLe32(len, static_cast<std::int32_t>(firstSize));
  ok = ok && WriteAll(fd, len, 4);
  graphics_.GetImage(0, 0, maxX, kFirstBlockRows - 1, buffer);
  ok = ok && WriteAll(fd, buffer.data(), firstSize);
  PutLe32(len, -static_cast<std::int32_t>(secondSize));
  ok = ok && WriteAll(fd, len, 4);
  graphics_.GetImage(0, kFirstBlockRows, maxX, maxY, buffer);
  ok = ok && WriteAll(fd, buffer.data(), secondSize);
  ::close(fd);
}

}  // namespace vexo::snapshot
