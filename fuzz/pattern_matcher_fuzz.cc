// Fuzzes the pattern matcher over random patterns and words. The first byte
// splits the input: that many bytes (modulo the rest's length + 1) are the
// pattern, the remainder the word. Checked: no crash, no undefined behaviour,
// no hang (the memo bounds the work); the automaton's answer equals the
// memoised matcher's, and for a pattern and word of up to 12 characters the
// plain procedure's; read as a line of words, the automaton finds the word
// that cutting the line and matching word by word finds; a word that
// matches holds one of the pattern's required literals; and the pattern scan
// of the word as a stored line (its filters, its copy, its direct reading)
// finds what cutting its search copy and matching word by word finds.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "document/text_line.h"
#include "platform/memory/heap.h"
#include "search/cp437_upper.h"
#include "search/literal_filter.h"
#include "search/pattern_automaton.h"
#include "search/pattern_matcher.h"
#include "search/text_scan.h"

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

vexo::WordRules LineRules() {
  vexo::WordRules rules;
  for (int c = 0; c < 256; ++c) rules.delimiter[c] = vexo::IsSearchDelimiter(static_cast<char>(c));
  for (char c : std::string_view(".,;?!")) rules.droppedLast[static_cast<std::uint8_t>(c)] = true;
  return rules;
}

// The first word of `line` that matches, cut and judged word by word (by the
// automaton's word matcher, which is checked against the memoised one).
std::optional<std::string_view> FirstHitWordByWord(const vexo::PatternAutomaton& automaton,
                                                   std::string_view line) {
  std::optional<std::string_view> hit;
  vexo::ForEachWord(line, [&](std::string_view w) {
    if (std::string_view(".,;?!").find(w.back()) != std::string_view::npos) w.remove_suffix(1);
    if (w.empty() || !automaton.Matches(w)) return false;
    hit = w;
    return true;
  });
  return hit;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const vexo::WordRules kLineRules = LineRules();
  const std::size_t rest = size - 1;
  const std::size_t split = data[0] % (rest + 1);
  const auto* bytes = reinterpret_cast<const char*>(data + 1);
  std::string_view pattern(bytes, split);
  std::string_view word(bytes + split, rest - split);
  if (pattern.size() > 255) pattern = pattern.substr(0, 255);
  if (word.size() > 255) word = word.substr(0, 255);

  const vexo::PreparedPattern prepared = vexo::PreparePattern(pattern);
  const bool memo = vexo::MatchPattern(pattern, word);
  if (pattern.size() <= kCompareLimit && word.size() <= kCompareLimit &&
      memo != vexo::MatchPreparedPlain(prepared, word)) {
    Fail("memoised and plain matcher disagree");
  }
  vexo::PatternAutomaton automaton(prepared, kLineRules);
  if (automaton.Matches(word) != memo) Fail("automaton and memoised matcher disagree");
  const std::optional<std::string_view> want = FirstHitWordByWord(automaton, word);
  const std::optional<std::string_view> got = automaton.FirstHit(word);
  if (got.has_value() != want.has_value() ||
      (got && (got->data() != want->data() || got->size() != want->size()))) {
    Fail("the automaton's first word of a line is not the one word by word");
  }
  // The pattern scan passes over lines without a required literal: every
  // word that matches holds one.
  if (memo) {
    const std::vector<vexo::Str255> literals = vexo::RequiredLiterals(prepared);
    bool holds = literals.empty();
    for (const vexo::Str255& l : literals) {
      holds = holds || HoldsLiteral(word, l.view(), prepared.ignoreCase);
    }
    if (!holds) Fail("a matching word lacks every required literal");
  }
  // The scan of a section of two lines: the top line, which is never read,
  // and the word as a stored line.
  static vexo::platform::Heap heap(1u << 16);
  vexo::SectionList section;
  vexo::AppendTextLine(section, vexo::MakeTextLine("top", heap));
  vexo::AppendTextLine(section, vexo::MakeTextLine(word, heap));
  const vexo::WordHit hit = vexo::ScanForPattern(section.first, pattern, nullptr);
  const vexo::Str255 copy = vexo::MakeSearchCopy(word);
  const std::optional<std::string_view> inCopy =
      prepared.proper ? FirstHitWordByWord(automaton, copy.view()) : std::nullopt;
  if ((hit.line != nullptr) != inCopy.has_value() || (inCopy && hit.word.view() != *inCopy)) {
    Fail("the pattern scan does not find the word of the search copy");
  }
  vexo::FreeLineList(section.first, heap);
  return 0;
}
