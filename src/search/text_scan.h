#pragma once
// The scans behind the text searches, over the lines of a loaded section: they
// read the lines and never change them, and know nothing of windows or boxes.
//
// Every scan starts at the line after `top` and goes on to the end of the
// list, lines that begin with "." included; the top line itself is never
// examined. A scan gives the line of the first hit, or nullptr for none.

#include <array>
#include <cstdint>
#include <string_view>

#include "document/text_line.h"
#include "search/pattern_matcher.h"
#include "search/similarity.h"
#include "support/str255.h"

namespace vexo {

// --- the string scan ---

// A Boyer-Moore-Horspool search for `needle` (compared as it is) in text that
// is upper-cased in code page 437 as it is read. Built once per scan.
class StringFinder {
 public:
  explicit StringFinder(std::string_view needle);
  // True when the needle occurs anywhere in `text`; an empty needle never does.
  bool FoundIn(std::string_view text) const;

 private:
  Str255 needle_;
  // Indexed by the text's raw byte: the skip of its upper-case form.
  std::array<std::uint8_t, 256> skip_{};
};

// The first line below `top` whose stored text holds `needle`: tabs and button
// markup stand as stored.
const TextLine* ScanForString(const TextLine* top, std::string_view needle);

// --- the word and pattern scans ---

// The characters that separate words.
bool IsSearchDelimiter(char c);

// The form of a stored line that is cut into words: upper case (a..z), tabs
// expanded, leading blanks removed, code-1 characters removed, the first
// "~BUTTON:" up to the end of the first "TEXT:" after it removed, and every
// "~" removed.
Str255 MakeSearchCopy(std::string_view stored);

// Calls `visit(word)` for the words of `copy`, left to right, until it gives
// true; gives whether it did.
template <typename Visit>
bool ForEachWord(std::string_view copy, Visit&& visit) {
  std::size_t i = 0;
  while (i < copy.size()) {
    while (i < copy.size() && IsSearchDelimiter(copy[i])) ++i;
    const std::size_t start = i;
    while (i < copy.size() && !IsSearchDelimiter(copy[i])) ++i;
    if (i > start && visit(copy.substr(start, i - start))) return true;
  }
  return false;
}

// The line of a hit and the word as the search copy holds it.
struct WordHit {
  const TextLine* line = nullptr;  // nullptr: no hit
  Str255 word;
};

// The scans below read every line that may hold a hit and skip the others
// unread: the pattern scan a line that cannot hold the pattern's required
// literal, the word scan a line whose letters together are no close match.
// What they find is exactly what cutting and testing every word would find.

// The pattern scan: a word's last `.` `,` `;` `?` or `!` is dropped before it
// is matched. An improper pattern finds nothing and writes its line to `out`
// once, when the first word is examined.
WordHit ScanForPattern(const TextLine* top, std::string_view pattern, MatcherOutput* out);

// The word scan: the first word that is a close match of `searchText`.
WordHit ScanForWord(const TextLine* top, std::string_view searchText,
                    const SimilarityIndex& similarity);

}  // namespace vexo
