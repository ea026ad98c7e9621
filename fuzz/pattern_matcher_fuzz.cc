// Fuzzes the pattern matcher over random patterns and words. The first byte
// splits the input: that many bytes (modulo the rest's length + 1) are the
// pattern, the remainder the word. Checked: no crash, no undefined behaviour,
// no hang (the memo bounds the work), and for a pattern and word of up to 12
// characters the memoised answer equals the plain procedure's.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "search/pattern_matcher.h"

namespace {

constexpr std::size_t kCompareLimit = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t rest = size - 1;
  const std::size_t split = data[0] % (rest + 1);
  const auto* bytes = reinterpret_cast<const char*>(data + 1);
  std::string_view pattern(bytes, split);
  std::string_view word(bytes + split, rest - split);
  if (pattern.size() > 255) pattern = pattern.substr(0, 255);
  if (word.size() > 255) word = word.substr(0, 255);

  const vexo::PreparedPattern prepared = vexo::PreparePattern(pattern);
  const bool memo = vexo::MatchPrepared(prepared, word);
  if (memo != vexo::MatchPattern(pattern, word)) {
    std::fprintf(stderr, "MatchPattern and MatchPrepared disagree\n");
    std::abort();
  }
  if (pattern.size() <= kCompareLimit && word.size() <= kCompareLimit &&
      memo != vexo::MatchPreparedPlain(prepared, word)) {
    std::fprintf(stderr, "memoised and plain matcher disagree\n");
    std::abort();
  }
  return 0;
}
