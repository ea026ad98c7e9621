#include "search/pattern_automaton.h"

#include <algorithm>

#include "search/cp437_upper.h"

namespace vexo {

namespace {

// What a prepared pattern byte is.
enum class Kind : std::uint8_t { kLiteral, kAnyOne, kRun, kLastRun, kOpen, kBar, kClose };

Kind KindOf(std::string_view codes, std::size_t p) {
  switch (codes[p]) {
    case '?': return Kind::kAnyOne;
    case '*': return p + 1 == codes.size() ? Kind::kLastRun : Kind::kRun;
    case '{': return Kind::kOpen;
    case '|': return Kind::kBar;
    case '}': return Kind::kClose;
    default: return Kind::kLiteral;
  }
}

// The position just after the `}` that closes the innermost group holding p.
std::size_t AfterGroup(std::string_view codes, std::size_t p) {
  int depth = 1;
  for (std::size_t q = p; q < codes.size(); ++q) {
    if (codes[q] == '{') {
      ++depth;
    } else if (codes[q] == '}' && --depth == 0) {
      return q + 1;
    }
  }
  return codes.size();  // a proper pattern always closes its groups
}

// Where each alternative of the group opened at p starts.
std::vector<std::size_t> AlternativeStarts(std::string_view codes, std::size_t p) {
  std::vector<std::size_t> starts{p + 1};
  int depth = 0;
  for (std::size_t q = p + 1; q < codes.size(); ++q) {
    if (codes[q] == '{') {
      ++depth;
    } else if (codes[q] == '}') {
      if (depth-- == 0) break;
    } else if (codes[q] == '|' && depth == 0) {
      starts.push_back(q + 1);
    }
  }
  return starts;
}

// The maximum number of states kept at once, and of table entries.
constexpr std::size_t kMaxStates = 4096;
constexpr std::size_t kMaxEntries = std::size_t{1} << 18;

}  // namespace

std::size_t PatternAutomaton::KeyHash::operator()(const Key& k) const {
  std::uint64_t h =
      (k.hitIfEnded ? 0x9E3779B97F4A7C15ull : 0) ^ (k.wordStart ? 0xC2B2AE3D27D4EB4Full : 0);
  for (std::uint64_t w : k.at.w) { h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); }
  return static_cast<std::size_t>(h);
}

PatternAutomaton::PatternAutomaton(const PreparedPattern& pattern, const WordRules& rules)
    : proper_(pattern.proper), length_(pattern.codes.size()) {
  CompilePositions(pattern);
  CompileClasses(pattern, rules);
  ResetCache();
}

// The moves that read no byte, from the end of the pattern back to its start:
// each position reaches only later ones.
void PatternAutomaton::CompilePositions(const PreparedPattern& pattern) {
  if (!proper_) return;
  const std::string_view codes = pattern.codes.view();
  const std::size_t m = length_;
  std::array<bool, 256> accepts{};
  reach_[m].Set(m);
  accepts[m] = true;
  for (std::size_t p = m; p-- > 0;) {
    Positions& r = reach_[p];
    r.Set(p);
    switch (KindOf(codes, p)) {
      case Kind::kClose:
        r |= reach_[p + 1];
        accepts[p] = accepts[p + 1];
        break;
      case Kind::kBar: {
        const std::size_t after = AfterGroup(codes, p);
        r |= reach_[after];
        accepts[p] = accepts[after];
        break;
      }
      case Kind::kOpen:
        // Only with a byte to read: a group never starts at the text's end.
        for (std::size_t s : AlternativeStarts(codes, p)) r |= reach_[s];
        break;
      case Kind::kRun:
        // Taking nothing, with a byte left for what follows.
        r |= reach_[p + 1];
        stars_.Set(p);
        break;
      case Kind::kLastRun:
        accepts[p] = true;  // it takes all the rest, also nothing
        stars_.Set(p);
        break;
      case Kind::kLiteral:
      case Kind::kAnyOne: break;
    }
    if (accepts[p]) accepting_.Set(p);
  }
  if (accepts[m]) accepting_.Set(m);
}

void PatternAutomaton::CompileClasses(const PreparedPattern& pattern, const WordRules& rules) {
  const std::string_view codes = pattern.codes.view();
  // The literal positions each byte satisfies: only the few bytes that equal
  // some literal satisfy any.
  std::array<Positions, 256> literalOf{};
  std::array<bool, 256> named{};
  Positions anyOne;
  for (std::size_t p = 0; proper_ && p < length_; ++p) {
    const Kind kind = KindOf(codes, p);
    if (kind == Kind::kAnyOne) anyOne.Set(p);
    if (kind != Kind::kLiteral) continue;
    const auto lit = static_cast<std::uint8_t>(EscapedChar(static_cast<std::uint8_t>(codes[p])));
    auto mark = [&](std::uint8_t b) {
      literalOf[b].Set(p);
      named[b] = true;
    };
    mark(lit);
    if (pattern.ignoreCase) {
      for (std::uint8_t b : SameUpperCase437(lit)) mark(b);
    }
  }
  // A class for each signature met: the positions, and the rules' two flags.
  auto addClass = [&](const Positions& literals, bool delimiter, bool dropped) {
    Positions advance = literals;
    advance |= anyOne;
    advance_.push_back(advance);
    literals_.push_back(literals);
    classDelimiter_.push_back(delimiter);
    classDropped_.push_back(dropped);
    return static_cast<std::uint8_t>(advance_.size() - 1);
  };
  std::array<int, 4> unnamed = {-1, -1, -1, -1};  // by the two flags
  for (int b = 0; b < 256; ++b) {
    const bool delimiter = rules.delimiter[b], dropped = rules.droppedLast[b];
    if (!named[b]) {
      int& cls = unnamed[(delimiter ? 2 : 0) + (dropped ? 1 : 0)];
      if (cls < 0) cls = addClass(Positions{}, delimiter, dropped);
      class_[b] = static_cast<std::uint8_t>(cls);
      continue;
    }
    std::size_t cls = 0;
    while (cls < advance_.size() &&
           !(literals_[cls] == literalOf[b] && classDelimiter_[cls] == delimiter &&
             classDropped_[cls] == dropped)) {
      ++cls;
    }
    class_[b] = cls < advance_.size() ? static_cast<std::uint8_t>(cls)
                                      : addClass(literalOf[b], delimiter, dropped);
  }
  classes_ = advance_.size();
  literals_.clear();
  for (int b = 0; b < 256; ++b) lineClass_[b] = class_[rules.readAs[b]];
}

PatternAutomaton::Positions PatternAutomaton::Step(const Positions& at, std::uint8_t cls) const {
  Positions reach;
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::uint64_t bits = at.w[i]; bits != 0; bits &= bits - 1) {
      reach |= reach_[i * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))];
    }
  }
  // A literal or `?` that takes the byte moves on by one; a star stays.
  const Positions taken = reach & advance_[cls];
  Positions next = reach & stars_;
  std::uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    next.w[i] |= taken.w[i] << 1 | carry;
    carry = taken.w[i] >> 63;
  }
  return next;
}

bool PatternAutomaton::Matches(std::string_view text) const {
  if (!proper_) return false;
  Positions at;
  at.Set(0);
  for (char c : text.substr(0, Str255::kMax)) {
    at = Step(at, class_[static_cast<std::uint8_t>(c)]);
    if (!at.Any()) return false;
  }
  return Accepts(at);
}

void PatternAutomaton::ResetCache() {
  keys_.clear();
  table_.clear();
  rows_.clear();
  Key start;
  start.at.Set(0);
  start.wordStart = true;
  startRow_ = Intern(start);
}

std::int32_t PatternAutomaton::Intern(const Key& key) {
  if (auto it = rows_.find(key); it != rows_.end()) return it->second;
  const auto row = static_cast<std::int32_t>(keys_.size() * classes_);
  keys_.push_back(key);
  table_.resize(table_.size() + classes_, kUnknown);
  rows_.emplace(key, row);
  ++statesBuilt_;
  return row;
}

// The entry of `row` for a byte of class `cls`, worked out and kept.
std::int32_t PatternAutomaton::Fill(std::int32_t row, std::uint8_t cls) {
  const Key from = keys_[static_cast<std::size_t>(row) / classes_];
  if (classDelimiter_[cls]) {
    const std::int32_t target = from.hitIfEnded ? kWordHit : startRow_;
    table_[static_cast<std::size_t>(row) + cls] = target;
    return target;
  }
  Key next;
  next.at = Step(from.at, cls);
  // A dropped last byte leaves the word as it was before it; a word of that
  // byte alone is empty.
  next.hitIfEnded = classDropped_[cls] ? !from.wordStart && Accepts(from.at) : Accepts(next.at);
  if (auto it = rows_.find(next); it != rows_.end()) {
    table_[static_cast<std::size_t>(row) + cls] = it->second;
    return it->second;
  }
  if (keys_.size() >= kMaxStates || table_.size() + classes_ > kMaxEntries) {
    // Full: start afresh with the state needed now (the row asked about goes).
    ResetCache();
    return Intern(next);
  }
  const std::int32_t target = Intern(next);
  table_[static_cast<std::size_t>(row) + cls] = target;
  return target;
}

std::optional<std::string_view> PatternAutomaton::FirstHit(std::string_view line) {
  if (!proper_) return std::nullopt;
  const auto* t = reinterpret_cast<const std::uint8_t*>(line.data());
  const std::size_t n = line.size();
  const std::int32_t* table = table_.data();
  std::int32_t row = startRow_;
  std::size_t end = n;
  bool hit = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t cls = lineClass_[t[i]];
    std::int32_t next = table[row + cls];
    if (next < 0) {
      if (next == kUnknown) {
        next = Fill(row, cls);
        table = table_.data();
      }
      if (next == kWordHit) {
        end = i;
        hit = true;
        break;
      }
    }
    row = next;
  }
  if (!hit && !keys_[static_cast<std::size_t>(row) / classes_].hitIfEnded) return std::nullopt;
  std::size_t start = end;
  while (start > 0 && !classDelimiter_[lineClass_[t[start - 1]]]) --start;
  std::string_view word = line.substr(start, end - start);
  if (classDropped_[lineClass_[t[end - 1]]]) word.remove_suffix(1);
  return word;
}

}  // namespace vexo
