#pragma once
// LiteralFilter: tells the pattern scan, without cutting a line into words,
// that the line holds no word with the pattern's required literal (the
// longest run of literals outside every group, which every matching word
// holds in a row). It only ever passes over lines that cannot hold a hit.
//
// A line with "~" or code-1 marks may gain the literal when they are removed,
// so for such a line the search copy is what must be looked at.

#include <array>
#include <cstdint>
#include <string_view>

#include "search/pattern_matcher.h"
#include "support/str255.h"

namespace vexo {

// How common a character is in English prose: higher for the frequent letters
// and the blank, 0 for what is rare. Chooses what is searched for first.
std::size_t Commonness(std::uint8_t c);

class LiteralFilter {
 public:
  explicit LiteralFilter(const PreparedPattern& pattern);
  LiteralFilter(const LiteralFilter&) = delete;
  LiteralFilter& operator=(const LiteralFilter&) = delete;

  // False when the stored line surely holds no word that matches.
  bool StoredMayHold(std::string_view stored) const;
  // False when a line's search copy surely holds no word that matches.
  bool CopyMayHold(std::string_view copy) const;
  // Whether the literal occurs in `text` (always, when there is no literal).
  bool Occurs(std::string_view text) const { return CopyMayHold(text); }

 private:
  struct Look {
    bool found = false;   // the literal occurs
    bool marks = false;   // "~" or code 1 occurs (only known when not found)
    bool anchor = false;  // a byte that reads as the anchor occurs
  };
  Look LookAt(std::string_view text) const;
  bool Verify(const std::uint8_t* t, std::size_t start) const;

  bool active_ = false;
  // How a text byte compares with the literal: its key.
  std::array<std::uint8_t, 256> keys_{};
  Str255 needle_;                              // the literal's keys
  std::size_t anchor_ = 0;                     // the needle position searched for first
  std::array<std::uint8_t, 8> anchorBytes_{};  // the text bytes whose key is the anchor's
  std::size_t anchorCount_ = 0;                // 0: too many, looked up by key one by one
};

}  // namespace vexo
