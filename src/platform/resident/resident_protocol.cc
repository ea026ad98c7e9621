/*
 * Turns a request into bytes on the sending side and rebuilds it from a stream on the receiving
 * side. EncodeRequest writes the header and optional screen in one string. RequestReader gathers
 * the header first, and CheckHeader then either fails the request or fixes the exact payload
 * length. Feed fills the memory up to that length, and the state tells the caller when to stop.
 */
#include "platform/resident/resident_protocol.h"

#include <algorithm>

namespace vexo::platform {
namespace {

void PutLe32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool KnownKind(std::uint8_t k) { return k >= 1 && k <= 4; }

}  // namespace

std::string EncodeRequest(RequestKind kind, const VideoState& video) {
  std::string out(kRequestMagic);
  out.push_back(static_cast<char>(kProtocolVersion));
  out.push_back(static_cast<char>(kind));
  out.push_back(static_cast<char>(video.mode));
  out.push_back('\0');
  // Memory passed along with a mode that is not CGA graphics is left out, and the length is sent
  // as 0.
  bool withMemory = video.memory != nullptr && IsCgaGraphicsMode(video.mode);
  PutLe32(out, withMemory ? static_cast<std::uint32_t>(kCgaMemorySize) : 0);
  if (withMemory) out.append(reinterpret_cast<const char*>(video.memory->data()), kCgaMemorySize);
  return out;
}

void RequestReader::Fail(std::string why) {
  state_ = State::kBad;
  error_ = std::move(why);
}

void RequestReader::CheckHeader() {
  // Through std::uint8_t, because a signed char of 0x80 or more would spread its sign bits into
  // the length below.
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(header_[i]); };
  if (std::string_view(header_).substr(0, 4) != kRequestMagic)
    return Fail("not a request of the suite");
  if (byte(4) != kProtocolVersion)
    return Fail("unknown protocol version " + std::to_string(byte(4)));
  if (!KnownKind(byte(5))) return Fail("unknown request " + std::to_string(byte(5)));
  if (byte(7) != 0) return Fail("malformed header");
  request_.kind = static_cast<RequestKind>(byte(5));
  request_.mode = byte(6);
  // The bytes 00 40 00 00 give 0x40 << 8 = 16384.
  payloadLength_ = static_cast<std::uint32_t>(byte(8)) | static_cast<std::uint32_t>(byte(9)) << 8 |
                   static_cast<std::uint32_t>(byte(10)) << 16 |
                   static_cast<std::uint32_t>(byte(11)) << 24;
  bool carriesScreen =
      request_.kind == RequestKind::kCapture || request_.kind == RequestKind::kFocus;
  std::uint32_t want = carriesScreen && IsCgaGraphicsMode(request_.mode) ? kCgaMemorySize : 0;
  // Checked before the reserve, so a sender's length field cannot make it allocate more than one
  // screen.
  if (payloadLength_ != want) {
    return Fail("wrong payload length " + std::to_string(payloadLength_) + " (expected " +
                std::to_string(want) + ")");
  }
  request_.memory.reserve(payloadLength_);
  if (payloadLength_ == 0) state_ = State::kComplete;
}

std::size_t RequestReader::Feed(std::string_view bytes) {
  std::size_t taken = 0;
  if (state_ != State::kNeedMore) return 0;
  if (header_.size() < kRequestHeaderSize) {
    std::size_t n = std::min(kRequestHeaderSize - header_.size(), bytes.size());
    header_.append(bytes.substr(0, n));
    taken += n;
    bytes.remove_prefix(n);
    if (header_.size() < kRequestHeaderSize) return taken;
    CheckHeader();
    if (state_ != State::kNeedMore) return taken;
  }
  // With 16000 of 16384 bytes held, a piece of 1000 gives up 384.
  std::size_t n = std::min<std::size_t>(payloadLength_ - request_.memory.size(), bytes.size());
  request_.memory.insert(request_.memory.end(), bytes.begin(),
                         bytes.begin() + static_cast<std::ptrdiff_t>(n));
  taken += n;
  if (request_.memory.size() == payloadLength_) state_ = State::kComplete;
  return taken;
}

// Above 0 as long as the state is kNeedMore; ServeClient sizes its read by this, and would take an
// empty read for a closed connection.
std::size_t RequestReader::Missing() const {
  if (state_ != State::kNeedMore) return 0;
  if (header_.size() < kRequestHeaderSize) return kRequestHeaderSize - header_.size();
  return payloadLength_ - request_.memory.size();
}

}  // namespace vexo::platform
