#pragma once
// PatternAutomaton: a prepared pattern compiled into a deterministic
// automaton over bytes, built lazily as the text asks for its states, so that
// each byte of a line costs one table step however the pattern is shaped.
//
// The answers are exactly those of the matcher's recursive procedure. The
// language it interprets is regular: each pattern position stands for the set
// of text endings that the procedure accepts from there, and each kind of
// position builds that set from later ones (a literal or `?` takes one byte;
// `*` runs over bytes but leaves at least one for what follows, or takes all
// the rest when it ends the pattern; `{` tries every alternative but only
// when some text is left; `|` and `}` jump ahead). A state is the set of
// positions the text may stand at.
//
// The automaton also cuts a line into words, as the pattern scan does: the
// delimiters end a word, and a word's last byte that the rules drop is left
// out before the word is judged (one byte, once; a word of that byte alone is
// empty and never a hit).
//
// Call order: construct once per scan from a pattern (an improper one matches
// nothing), then call Matches or FirstHit as often as needed. The state cache
// grows with the states met and is emptied when it reaches its bound, so memory
// stays bounded for any pattern; the answers never depend on the cache.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "search/pattern_matcher.h"

namespace vexo {

// How a line is read and cut into words: the byte each byte of a line is read
// as, the bytes (as read) that separate words, and those that a word loses
// when they stand last.
struct WordRules {
  std::array<std::uint8_t, 256> readAs = Identity();
  std::array<bool, 256> delimiter{};
  std::array<bool, 256> droppedLast{};

  static constexpr std::array<std::uint8_t, 256> Identity() {
    std::array<std::uint8_t, 256> same{};
    for (int b = 0; b < 256; ++b) same[b] = static_cast<std::uint8_t>(b);
    return same;
  }
};

class PatternAutomaton {
 public:
  PatternAutomaton(const PreparedPattern& pattern, const WordRules& rules);
  PatternAutomaton(const PatternAutomaton&) = delete;
  PatternAutomaton& operator=(const PatternAutomaton&) = delete;

  // Whether the whole text (every byte a character, none a delimiter, nothing
  // dropped) matches the pattern: MatchPrepared's answer. Text past 255 bytes
  // is not read.
  bool Matches(std::string_view text) const;

  // The first word of `line` (read and cut by the rules) that matches,
  // without its dropped last byte; nothing when no word does.
  std::optional<std::string_view> FirstHit(std::string_view line);

  // States made so far, over every emptying of the cache (for tests and
  // benchmarks).
  std::size_t statesBuilt() const { return statesBuilt_; }

 private:
  // A set of pattern positions 0..255 (the pattern has at most 255 bytes, and
  // position m is its end).
  struct Positions {
    std::uint64_t w[4] = {};
    void Set(std::size_t p) { w[p / 64] |= std::uint64_t{1} << (p % 64); }
    bool Has(std::size_t p) const { return (w[p / 64] >> (p % 64) & 1) != 0; }
    bool Any() const { return (w[0] | w[1] | w[2] | w[3]) != 0; }
    Positions& operator|=(const Positions& o) {
      for (int i = 0; i < 4; ++i) w[i] |= o.w[i];
      return *this;
    }
    friend Positions operator&(const Positions& a, const Positions& b) {
      Positions r;
      for (int i = 0; i < 4; ++i) r.w[i] = a.w[i] & b.w[i];
      return r;
    }
    friend bool operator==(const Positions& a, const Positions& b) {
      return a.w[0] == b.w[0] && a.w[1] == b.w[1] && a.w[2] == b.w[2] && a.w[3] == b.w[3];
    }
  };
  // One state of the line automaton: where the current word may stand in the
  // pattern, whether the word is a hit if it ends now, and whether no byte of
  // the word has been read yet.
  struct Key {
    Positions at;
    bool hitIfEnded = false;
    bool wordStart = false;
    friend bool operator==(const Key& a, const Key& b) {
      return a.at == b.at && a.hitIfEnded == b.hitIfEnded && a.wordStart == b.wordStart;
    }
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };

  // Entries of the transition table besides a target state's row offset.
  static constexpr std::int32_t kUnknown = -1;
  static constexpr std::int32_t kWordHit = -2;  // a word ended and matched

  void CompilePositions(const PreparedPattern& pattern);
  void CompileClasses(const PreparedPattern& pattern, const WordRules& rules);
  Positions Step(const Positions& at, std::uint8_t cls) const;
  bool Accepts(const Positions& at) const { return (at & accepting_).Any(); }
  void ResetCache();
  std::int32_t Intern(const Key& key);
  std::int32_t Fill(std::int32_t row, std::uint8_t cls);

  bool proper_ = true;
  std::size_t length_ = 0;  // m: bytes in the prepared pattern
  // Per position 0..m: the positions reached from it before a byte is read
  // (itself included); whether the text may end there.
  std::array<Positions, 256> reach_{};
  Positions accepting_;
  Positions stars_;  // `*` positions: they keep their place on any byte

  // Bytes that no pattern position, delimiter or drop rule tells apart share
  // a class; each class has its own column in the table. A byte of a word
  // has the class of itself, a byte of a line that of what it is read as.
  std::array<std::uint8_t, 256> class_{};
  std::array<std::uint8_t, 256> lineClass_{};
  std::size_t classes_ = 0;
  std::vector<Positions> advance_;    // per class: positions that take a byte of it
  std::vector<Positions> literals_;   // per class while classes are made: its literals
  std::vector<bool> classDelimiter_;  // per class
  std::vector<bool> classDropped_;    // per class

  // The cache: states by key, each with a row of `classes_` entries.
  std::vector<Key> keys_;
  std::vector<std::int32_t> table_;
  std::unordered_map<Key, std::int32_t, KeyHash> rows_;
  std::int32_t startRow_ = 0;
  std::size_t statesBuilt_ = 0;
};

}  // namespace vexo
