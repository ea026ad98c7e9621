// Fuzzes the resident daemon's request reader. The input is cut into pieces
// whose sizes come from the input itself. Checked: no crash or undefined
// behaviour (the sanitizers); the reader never takes more than it is given,
// nothing after it has finished, and a complete request is well formed;
// the outcome does not depend on how the bytes were split.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/resident/resident_protocol.h"

namespace {

using vexo::platform::RequestReader;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "request reader invariant broken: %s\n", what);
  std::abort();
}

struct Outcome {
  RequestReader::State state;
  std::size_t taken;
};

Outcome ReadInPieces(std::string_view input, std::size_t piece) {
  RequestReader r;
  std::size_t taken = 0;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    std::string_view chunk = input.substr(at, piece);
    bool finished = r.state() != RequestReader::State::kNeedMore;
    std::size_t n = r.Feed(chunk);
    if (n > chunk.size()) Fail("took more than given");
    if (finished && n != 0) Fail("took bytes after finishing");
    taken += n;
  }
  if (r.state() == RequestReader::State::kComplete) {
    const auto& q = r.request();
    if (!q.memory.empty() && q.memory.size() != vexo::platform::kCgaMemorySize) Fail("odd payload");
    if (taken != vexo::platform::kRequestHeaderSize + q.memory.size()) Fail("request length");
  }
  if (r.state() == RequestReader::State::kBad && r.error().empty())
    Fail("no reason for a bad request");
  return Outcome{r.state(), taken};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::size_t piece = data[0] % 32 + 1;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  Outcome split = ReadInPieces(input, piece);
  Outcome whole = ReadInPieces(input, input.size() + 1);
  if (split.state != whole.state || split.taken != whole.taken) Fail("depends on the split");
  return 0;
}
