// The resident's request reader: whole requests in pieces of any size, and
// the malformed ones it must refuse.
#include <gtest/gtest.h>

#include <string>

#include "platform/resident/resident_protocol.h"

namespace vexo::platform {
namespace {

// Mixing in the high part of the index makes bytes 256 apart differ: m[0] is 0 but m[256] is 1.
// Data stored one page off then fails the comparison, which a plain i cut to a byte would hide.
CgaMemory Screen() {
  CgaMemory m{};
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
  return m;
}

TEST(RequestReaderTest, ReadsARequestInPiecesOfAnySize) {
  CgaMemory m = Screen();
  std::string bytes = EncodeRequest(RequestKind::kCapture, VideoState{6, &m});
  ASSERT_EQ(bytes.size(), kRequestHeaderSize + kCgaMemorySize);
  for (std::size_t piece :
       {std::size_t{1}, std::size_t{5}, std::size_t{12}, std::size_t{4096}, bytes.size()}) {
    RequestReader r;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      ASSERT_EQ(r.state(), RequestReader::State::kNeedMore);
      r.Feed(std::string_view(bytes).substr(at, piece));
    }
    ASSERT_EQ(r.state(), RequestReader::State::kComplete) << piece;
    EXPECT_EQ(r.request().kind, RequestKind::kCapture);
    EXPECT_EQ(r.request().mode, 6);
    EXPECT_TRUE(std::equal(m.begin(), m.end(), r.request().memory.begin()));
  }
  // A text screen travels without memory; what follows a request is not taken.
  RequestReader text;
  std::string textBytes = EncodeRequest(RequestKind::kCapture, VideoState{3, &m}) + "more";
  EXPECT_EQ(text.Feed(textBytes), kRequestHeaderSize);
  EXPECT_EQ(text.state(), RequestReader::State::kComplete);
  EXPECT_TRUE(text.request().memory.empty());
}

TEST(RequestReaderTest, RefusesMalformedRequests) {
  CgaMemory m = Screen();
  std::string good =
      EncodeRequest(RequestKind::kFocus, VideoState{6, &m}).substr(0, kRequestHeaderSize);
  std::string textHeader = EncodeRequest(RequestKind::kSnap, VideoState{});
  struct Case {
    std::string bytes;
    const char* what;
  };
  auto with = [](std::string s, std::size_t at, char c) {
    s[at] = c;
    return s;
  };
  const Case cases[] = {
      {with(good, 0, 'X'), "not a request"},
      {with(good, 4, 2), "protocol version"},
      {with(good, 5, 0), "unknown request"},
      {with(good, 5, 9), "unknown request"},
      {with(good, 7, 1), "malformed"},
      {with(good, 9, 0x41), "payload length"},     // 16384 + 256 for a graphics screen
      {with(good, 6, 3), "payload length"},        // a text screen with memory
      {with(textHeader, 8, 1), "payload length"},  // a snap request with a payload
      {with(with(good, 10, 0), 11, static_cast<char>(0x80)), "payload length"},
  };
  for (const Case& c : cases) {
    RequestReader r;
    r.Feed(c.bytes);
    EXPECT_EQ(r.state(), RequestReader::State::kBad) << c.what;
    EXPECT_NE(r.error().find(c.what), std::string::npos) << r.error();
    EXPECT_EQ(r.Feed("x"), 0u);
  }
}

}  // namespace
}  // namespace vexo::platform
