#pragma once
// What programs of the suite and a resident say to each other over the
// resident's Unix socket. All numbers little-endian.
//
// A request is a 12-byte header and a payload:
//   0  4  magic "VXRS"
//   4  1  version (1)
//   5  1  kind (RequestKind)
//   6  1  the BIOS video mode of the sender
//   7  1  0
//   8  4  payload length: 0, or the 16384 bytes of the CGA screen memory
//          (which a CGA graphics mode requires and any other mode forbids)
// A capture or a focus note carries the sender's current directory as an open
// descriptor (SCM_RIGHTS) with its first byte. The resident answers with one
// byte, a ReplyCode, and closes the connection.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/cga_memory.h"

namespace vexo::platform {

inline constexpr std::string_view kRequestMagic = "VXRS";
inline constexpr std::uint8_t kProtocolVersion = 1;
inline constexpr std::size_t kRequestHeaderSize = 12;

enum class RequestKind : std::uint8_t {
  kCapture = 1,  // the hot key was pressed: capture this screen
  kFocus = 2,    // this program has the keyboard now, with this screen
  kSnap = 3,     // capture the screen of the program that last had the keyboard
  kStop = 4,     // end the resident
};

enum class ReplyCode : std::uint8_t {
  kDone = 0,       // the pop-up ran (a capture: the file is saved)
  kNoted = 1,      // a focus note was taken
  kNoProgram = 2,  // no suite program has the keyboard: none yet, or it has ended
  kStopping = 3,
  kBadRequest = 4,
  kNotGraphics = 5,  // the screen in front is not a CGA graphics screen: nothing saved
  kNotSaved = 6,     // the capture could not be written whole: nothing saved
};

struct Request {
  RequestKind kind = RequestKind::kCapture;
  std::uint8_t mode = bios_mode::kText80;
  std::vector<std::uint8_t> memory;  // empty or kCgaMemorySize bytes
};

// The header and payload of a request (without the descriptor).
std::string EncodeRequest(RequestKind kind, const VideoState& video);

// Reads a request from bytes as they arrive, in pieces of any size.
// Invariant: after kBad or kComplete it takes nothing more.
class RequestReader {
 public:
  enum class State : std::uint8_t { kNeedMore, kComplete, kBad };

  // Takes bytes; gives how many of them belong to the request (the rest is
  // left, which is itself an error for the caller to report).
  std::size_t Feed(std::string_view bytes);
  State state() const { return state_; }
  // Why the request is bad (kBad).
  const std::string& error() const { return error_; }
  // The request (kComplete).
  const Request& request() const { return request_; }
  // Bytes the reader still waits for, at least.
  std::size_t Missing() const;

 private:
  void CheckHeader();
  void Fail(std::string why);

  State state_ = State::kNeedMore;
  std::string header_;
  std::uint32_t payloadLength_ = 0;
  Request request_;
  std::string error_;
};

}  // namespace vexo::platform
