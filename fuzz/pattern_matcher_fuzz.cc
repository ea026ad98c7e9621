// Fuzzes the pattern matcher over random patterns and words. The first byte
// splits the input: that many bytes (modulo the rest's length + 1) are the
// pattern, the remainder the word. Checked: no crash, no undefined behaviour,
// no hang (the memo bounds the work), for a pattern and word of up to 12
// characters the memoised answer equals the plain procedure's, and a word
// that matches holds the pattern's required literal.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "search/cp437_upper.h"
#include "search/pattern_matcher.h"

namespace {

constexpr std::size_t kCompareLimit = 12;

// Whether `literal` stands in `word` in a row, equal as the matcher compares.
bool HoldsLiteral(std::string_view word, std::string_view literal, bool ignoreCase) {
  auto equal = [&](char a, char b) {
    return a == b || (ignoreCase && vexo::UpperCase437(a) == vexo::UpperCase437(b));
  };
  if (literal.size() > word.size()) return false;
  for (std::size_t i = 0; i + literal.size() <= word.size(); ++i) {
    std::size_t j = 0;
    while (j < literal.size() && equal(literal[j], word[i + j])) ++j;
    if (j == literal.size()) return true;
  }
  return false;
}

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
  // The pattern scan passes over lines without the required literal: every
  // word that matches holds it.
  if (memo && !HoldsLiteral(word, vexo::RequiredLiteral(prepared).view(), prepared.ignoreCase)) {
    std::fprintf(stderr, "a matching word lacks the required literal\n");
    std::abort();
  }
  return 0;
}
