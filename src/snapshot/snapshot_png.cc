#include "snapshot/snapshot_png.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/graphics/cga_render.h"
#include "platform/graphics/display/png_file.h"
#include "platform/unique_fd.h"
#include "snapshot/capture.h"

namespace vexo::snapshot {
namespace {

std::int32_t Le32(std::string_view b, std::size_t at) {
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i)
    u = u << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(u);
}
std::uint16_t Le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                    static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// Copies a get-image block of full rows, screen row `firstRow` on, into `m`.
bool TakeBlock(std::string_view block, int firstRow, int rows, platform::CgaMemory& m) {
  if (Le16(block, 0) != 639 || Le16(block, 2) != rows - 1) return false;
  for (int r = 0; r < rows; ++r) {
    std::memcpy(m.data() + platform::CgaRowOffset(firstRow + r),
                block.data() + 4 + static_cast<std::size_t>(r) * platform::kCgaRowBytes,
                platform::kCgaRowBytes);
  }
  return true;
}

}  // namespace

std::optional<platform::CgaMemory> ReadSnapshot(std::string_view b, std::string* error) {
  constexpr std::int32_t kFirst = 80 * kFirstBlockRows + 6;
  constexpr std::int32_t kSecond = 80 * (platform::kCgaRows - kFirstBlockRows) + 6;
  auto bad = [&](const char* why) {
    if (error) *error = why;
    return std::nullopt;
  };
  if (b.size() != kSnapshotFileSize) return bad("not a snapshot: it is not 16023 bytes long");
  if (b[0] != 0 || b[1] != 0 || b[2] != 2)
    return bad("not a snapshot: it does not start with 00 00 02");
  if (Le32(b, 3) != kFirst || Le32(b, 7 + kFirst) != -kSecond)
    return bad("not a snapshot: wrong block lengths");
  platform::CgaMemory m{};
  if (!TakeBlock(b.substr(7, kFirst), 0, kFirstBlockRows, m) ||
      !TakeBlock(b.substr(11 + kFirst, kSecond), kFirstBlockRows,
                 platform::kCgaRows - kFirstBlockRows, m)) {
    return bad("not a snapshot: wrong image sizes");
  }
  return m;
}

namespace {

// Reads the snapshot `in` (or as much of it as tells that it is none). The
// open never waits: a FIFO without a writer reads as empty at once, and one
// with a writer is read as a pipe.
std::optional<std::string> ReadSnapshotFile(const std::string& in, std::string* error) {
  platform::UniqueFd fd(::open(in.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    if (error) *error = in + ": " + std::strerror(errno);
    return std::nullopt;
  }
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  // One byte more than a snapshot is enough to tell a longer file, and an
  // endless one (a device, a pipe) is never read to its end.
  std::string bytes(kSnapshotFileSize + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error) *error = in + ": " + std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

bool SnapshotToPng(const std::string& in, const std::string& out, std::uint8_t biosMode,
                   std::string* error) {
  std::optional<std::string> bytes = ReadSnapshotFile(in, error);
  if (!bytes) return false;
  std::string why;
  auto memory = ReadSnapshot(*bytes, &why);
  if (!memory) {
    if (error) *error = in + ": " + why;
    return false;
  }
  return platform::WritePng(out, platform::RenderCga(*memory, biosMode), error);
}

}  // namespace vexo::snapshot
