#pragma once
// The pattern matcher: whether one whole word matches a search pattern.
//
// The language: a literal matches itself; `?` one character; `*` a run,
// shortest first, which leaves at least one character for what follows unless
// it ends the pattern; `{a|b|...}` one of the alternatives, first to last;
// `/` before `| ? * { } /` gives that character literally, before any other
// character gives that character, and at the end is a literal slash; '/U' or
// '/u' ending the raw pattern makes the comparison ignore case (code page 437).
//
// The matcher keeps no state between calls and never changes its arguments.
// Backtracking is memoised on (pattern position, text position): the answers
// are those of the plain recursive procedure, in polynomial time.

#include <cstdint>
#include <string_view>

#include "support/str255.h"

namespace vexo {

// The line written for a pattern whose braces do not balance, or that holds a
// `|` outside every group.
inline constexpr std::string_view kImproperPatternLine = "Improper use of {} in pattern";

// Escape codes: how an escaped character is held in a prepared pattern. A
// pattern byte of one of these codes, typed or converted, compares as the
// character it stands for.
inline constexpr std::uint8_t kEscapeFirst = 250;
// The character that escape code `code` (250..255) stands for.
char EscapedChar(std::uint8_t code);

// The standard output the matcher writes its one line to.
class MatcherOutput {
 public:
  virtual ~MatcherOutput() = default;
  virtual void WriteLine(std::string_view line) = 0;
};

// A pattern after the case option and the escape conversion.
struct PreparedPattern {
  Str255 codes;             // escaped characters held as their codes
  bool ignoreCase = false;  // the raw pattern ended in '/U' or '/u'
  bool proper = true;       // braces balance and every `|` stands inside a group
  bool branches = false;    // holds `*` or `{`: more than one way may be tried
};

// Case option, escape conversion and brace check, in that order. The case
// option looks at the raw pattern: 'A//U' is 'A/' ignoring case.
PreparedPattern PreparePattern(std::string_view raw);

// True when the whole text matches; false for an improper pattern.
bool MatchPrepared(const PreparedPattern& pattern, std::string_view text);

// Prepares `pattern` and matches `text` with it. An improper pattern writes
// kImproperPatternLine to `out` (when given) and answers false.
bool MatchPattern(std::string_view pattern, std::string_view text, MatcherOutput* out = nullptr);

// Whether a prepared pattern byte is one of the five metacharacters, which
// are never compared literally.
inline bool IsMeta(std::uint8_t c) {
  return c == '*' || c == '?' || c == '{' || c == '|' || c == '}';
}

// The plain backtracking procedure, without the memo: the same answers, in
// time exponential in the number of stars on some patterns. For checking the
// memoised matcher against; never for user input.
bool MatchPreparedPlain(const PreparedPattern& pattern, std::string_view text);

}  // namespace vexo
