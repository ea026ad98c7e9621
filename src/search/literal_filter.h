#pragma once
// LiteralFilter: tells the pattern scan, without cutting a line into words,
// that the line holds no word that can match. A matching word holds one of a
// set of literals in a row: a run of literals outside every group, or, for a
// group, one literal required by each of its alternatives. Of the sets the
// pattern offers, the one least likely to occur in prose is searched for. The
// filter only ever passes over lines that cannot hold a hit.
//
// A line with "~" or code-1 marks may gain a literal when they are removed,
// so for such a line the search copy is what must be looked at.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "search/pattern_matcher.h"
#include "support/str255.h"

namespace vexo {

// How often a character stands in English prose, in characters per 10,000
// (blanks included): the frequent letters high, what is rare low. Chooses
// what is searched for first.
std::size_t Frequency(std::uint8_t c);

// The literals, each read through the escape table, one of which stands in a
// row in every word that matches (equal as the matcher compares them). Empty
// when the pattern offers no such set.
std::vector<Str255> RequiredLiterals(const PreparedPattern& pattern);

class LiteralFilter {
 public:
  explicit LiteralFilter(const PreparedPattern& pattern);
  LiteralFilter(const LiteralFilter&) = delete;
  LiteralFilter& operator=(const LiteralFilter&) = delete;

  // False when the filter tells nothing: every line may hold a hit.
  bool active() const { return !needles_.empty(); }
  // False when the stored line surely holds no word that matches.
  bool StoredMayHold(std::string_view stored) const;
  // False when a line's search copy surely holds no word that matches.
  bool CopyMayHold(std::string_view copy) const;
  // Whether one of the literals occurs in `text` (always, when there is none).
  bool Occurs(std::string_view text) const { return CopyMayHold(text); }

 private:
  // One literal as the text is compared with it, and the byte searched for.
  struct Needle {
    Str255 keys;                                // the literal's keys
    std::size_t anchor = 0;                     // the position searched for first
    std::array<std::uint8_t, 8> anchorBytes{};  // the text bytes whose key is the anchor's
    std::size_t anchorCount = 0;                // 0: too many, looked up by key one by one
    // When the anchor bytes are one byte or a letter's two cases, a text byte
    // with `fold` set is an anchor byte when it equals `want` (each repeated
    // for the 16 bytes compared at a time).
    bool oneCompare = false;
    std::array<std::uint8_t, 16> fold{}, want{};
  };
  struct Look {
    bool found = false;   // the literal occurs
    bool anchor = false;  // a byte that reads as the anchor occurs
  };
  Needle MakeNeedle(std::string_view literal, bool ignoreCase) const;
  bool HoldsNoAnchor(std::string_view text, const Needle& needle) const;
  Look LookAt(std::string_view text, const Needle& needle) const;

  // How a text byte compares with the literals: its key.
  std::array<std::uint8_t, 256> keys_{};
  std::vector<Needle> needles_;
};

}  // namespace vexo
