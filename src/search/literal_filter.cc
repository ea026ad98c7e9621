#include "search/literal_filter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <tuple>

#include "search/cp437_upper.h"
#include "search/text_scan.h"

namespace vexo {

namespace {

constexpr std::uint8_t kTab = '\t';
constexpr std::uint8_t kTilde = '~';
constexpr std::uint8_t kAltMark = 1;

// Sixteen bytes at a time, with the compiler's vector types: a compare gives
// 0xFF in each byte that is equal.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
constexpr std::size_t kLanes = 16;

Bytes16 Splat(std::uint8_t b) { return Bytes16{} + b; }

Bytes16 Load(const std::uint8_t* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The bit that tells an ASCII letter's two cases apart.
constexpr std::uint8_t kCaseBit = 0x20;

// The lanes that are set, one bit each (bit i for lane i).
std::uint32_t LaneBits(Bytes16 v) {
#if defined(__SSE2__)
  return static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(v)));
#else
  std::uint64_t lo, hi;
  std::memcpy(&lo, &v, 8);
  std::memcpy(&hi, reinterpret_cast<const char*>(&v) + 8, 8);
  // Each 0xFF lane becomes one bit: take the top bit of every byte.
  auto pack = [](std::uint64_t x) {
    x &= 0x8080808080808080ull;
    return static_cast<std::uint32_t>((x * 0x0002040810204081ull) >> 56);
  };
  return pack(lo) | (pack(hi) << 8);
#endif
}

// The first position from `from` on (`n` >= 16) of a byte that, with `fold`
// set, equals `want`; `n` when there is none. 32 bytes at a time, then 16;
// the last block ends at the text's end and overlaps what was read before.
inline std::size_t FindAnchor(const std::uint8_t* t, std::size_t n, std::size_t from, Bytes16 fold,
                              Bytes16 want) {
  auto hits = [&](std::size_t at) {
    return LaneBits(reinterpret_cast<Bytes16>((Load(t + at) | fold) == want));
  };
  std::size_t i = from;
  for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
    const std::uint32_t bits = hits(i) | hits(i + kLanes) << kLanes;
    if (bits != 0) return i + static_cast<std::size_t>(std::countr_zero(bits));
  }
  for (; i + kLanes <= n; i += kLanes) {
    if (const std::uint32_t bits = hits(i))
      return i + static_cast<std::size_t>(std::countr_zero(bits));
  }
  if (i < n) {
    const std::size_t at = n - kLanes;
    const std::uint32_t bits = hits(at) & (0xFFFFu << (i - at));
    if (bits != 0) return at + static_cast<std::size_t>(std::countr_zero(bits));
  }
  return n;
}

std::uint8_t UpperAscii(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace

std::size_t Frequency(std::uint8_t c) {
  // clang-format off
  static constexpr std::uint16_t kLetters[26] = {
      670, 120, 230, 350, 1040, 180, 160, 500, 570, 12, 65, 330, 200,   // A..M
      550, 610, 160, 8,   490,  520, 750, 230, 80,  200, 12, 160, 6,    // N..Z
  };
  // clang-format on
  const std::uint8_t u = UpperAscii(c);
  if (u >= 'A' && u <= 'Z') return kLetters[u - 'A'];
  return u == ' ' ? 1800 : 40;
}

namespace {

// A set of literals one of which every matching word holds, and a guess at
// what searching for it costs: the chance that a line of prose holds one,
// and a little for each literal searched for.
struct LiteralSet {
  std::vector<Str255> literals;
  double cost = 0;
};

constexpr std::size_t kMaxLiterals = 8;
constexpr double kLineLength = 64;

// Characters a word of the copy never holds as they stand in the line.
bool NeverInAWord(std::uint8_t c) {
  return IsSearchDelimiter(static_cast<char>(c)) || c == kTab || c == kTilde || c == kAltMark;
}

double Chance(const Str255& literal) {
  double chance = kLineLength;
  for (char c : literal.view())
    chance *= static_cast<double>(Frequency(static_cast<std::uint8_t>(c))) / 1e4;
  return std::min(chance, 1.0);
}

// Drops the literals that hold another one of the set (where the longer one
// occurs, so does the shorter), and the repeated ones; prices the rest.
// Nothing when a literal cannot be searched for in the line.
std::optional<LiteralSet> Priced(std::vector<Str255> literals, bool ignoreCase) {
  auto key = [&](const Str255& s) {
    Str255 k = s;
    if (ignoreCase) {
      for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<char>(UpperCase437(k[i]));
    }
    return std::string(k.view());
  };
  LiteralSet set;
  for (std::size_t i = 0; i < literals.size(); ++i) {
    for (char c : literals[i].view()) {
      if (NeverInAWord(static_cast<std::uint8_t>(c))) return std::nullopt;
    }
    const std::string ki = key(literals[i]);
    bool covered = false;
    for (std::size_t j = 0; j < literals.size() && !covered; ++j) {
      if (j == i) continue;
      const std::string kj = key(literals[j]);
      // Held within another (a repeat is kept once: the first of equals).
      covered = ki.find(kj) != std::string::npos && (ki != kj || j < i);
    }
    if (!covered) set.literals.push_back(literals[i]);
  }
  if (set.literals.empty() || set.literals.size() > kMaxLiterals) return std::nullopt;
  double chance = 0;
  for (const Str255& l : set.literals) chance += Chance(l);
  set.cost = std::min(chance, 1.0) + 0.02 * static_cast<double>(set.literals.size() - 1);
  return set;
}

// The best set that a word matching the sequence codes[from, to) (the whole
// pattern or one alternative of a group) must hold one of; nothing when it
// offers none.
std::optional<LiteralSet> BestIn(std::string_view codes, std::size_t from, std::size_t to,
                                 bool ignoreCase) {
  std::optional<LiteralSet> best;
  auto consider = [&](std::optional<LiteralSet> s) {
    if (s && (!best || s->cost < best->cost)) best = std::move(s);
  };
  std::size_t p = from;
  while (p < to) {
    const auto c = static_cast<std::uint8_t>(codes[p]);
    if (c == '{') {
      // The group's alternatives, each a sequence of its own.
      std::vector<std::pair<std::size_t, std::size_t>> alternatives;
      int depth = 0;
      std::size_t start = p + 1, q = p + 1;
      for (; q < to; ++q) {
        if (codes[q] == '{') {
          ++depth;
        } else if (codes[q] == '}') {
          if (depth-- == 0) break;
        } else if (codes[q] == '|' && depth == 0) {
          alternatives.emplace_back(start, q);
          start = q + 1;
        }
      }
      alternatives.emplace_back(start, q);
      std::vector<Str255> literals;
      bool each = true;
      for (auto [a, b] : alternatives) {
        std::optional<LiteralSet> s = BestIn(codes, a, b, ignoreCase);
        if (!s) {
          each = false;
          break;
        }
        literals.insert(literals.end(), s->literals.begin(), s->literals.end());
      }
      if (each) consider(Priced(std::move(literals), ignoreCase));
      p = q + 1;
    } else if (IsMeta(c)) {
      ++p;
    } else {
      Str255 run;
      for (; p < to && !IsMeta(static_cast<std::uint8_t>(codes[p])); ++p) {
        run.Append(EscapedChar(static_cast<std::uint8_t>(codes[p])));
      }
      consider(Priced({run}, ignoreCase));
    }
  }
  return best;
}

}  // namespace

std::vector<Str255> RequiredLiterals(const PreparedPattern& pattern) {
  if (!pattern.proper) return {};
  const std::optional<LiteralSet> best =
      BestIn(pattern.codes.view(), 0, pattern.codes.size(), pattern.ignoreCase);
  return best ? best->literals : std::vector<Str255>{};
}

LiteralFilter::LiteralFilter(const PreparedPattern& pattern) {
  const std::vector<Str255> literals = RequiredLiterals(pattern);
  if (literals.empty()) return;
  // As the matcher compares a literal with a character of the copy, which is
  // upper-cased a..z: equal, or equal in code page 437 upper case.
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t u = UpperAscii(static_cast<std::uint8_t>(c));
    keys_[static_cast<std::size_t>(c)] = pattern.ignoreCase ? kUpperCase437[u] : u;
  }
  for (const Str255& literal : literals)
    needles_.push_back(MakeNeedle(literal, pattern.ignoreCase));
}

LiteralFilter::Needle LiteralFilter::MakeNeedle(std::string_view literal, bool ignoreCase) const {
  Needle n;
  for (char c : literal) n.keys.Append(ignoreCase ? static_cast<char>(UpperCase437(c)) : c);
  // Searched for first: the needle character that the fewest text bytes give,
  // and of those the one least common in prose.
  std::size_t best = 257, bestFrequency = 0;
  for (std::size_t j = 0; j < n.keys.size(); ++j) {
    std::size_t count = 0;
    for (int c = 0; c < 256; ++c) count += keys_[static_cast<std::size_t>(c)] == n.keys.byte(j);
    const std::size_t frequency = Frequency(n.keys.byte(j));
    if (count < best || (count == best && frequency < bestFrequency)) {
      best = count;
      bestFrequency = frequency;
      n.anchor = j;
    }
  }
  if (best <= n.anchorBytes.size()) {
    for (int c = 0; c < 256; ++c) {
      if (keys_[static_cast<std::size_t>(c)] == n.keys.byte(n.anchor)) {
        n.anchorBytes[n.anchorCount++] = static_cast<std::uint8_t>(c);
      }
    }
  }
  // One byte, or a letter's two cases: one compare, the case bit set first.
  const std::uint8_t a0 = n.anchorBytes[0];
  const bool pair = n.anchorCount == 2 && (a0 ^ n.anchorBytes[1]) == kCaseBit;
  n.oneCompare = n.anchorCount == 1 || pair;
  n.fold.fill(pair ? kCaseBit : 0);
  n.want.fill(pair ? a0 | kCaseBit : a0);
  return n;
}

LiteralFilter::Look LiteralFilter::LookAt(std::string_view text, const Needle& needle) const {
  Look look;
  const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size(), m = needle.keys.size();
  if (n < m) {
    // Too short for the literal as it stands; the marks' removal cannot
    // lengthen it, so nothing in it can hold the literal.
    return look;
  }
  const std::size_t anchor = needle.anchor;
  // A candidate at position p stands for a needle starting at p - anchor.
  const std::size_t first = anchor, last = n - m + anchor;  // the anchor's possible places
  auto candidate = [&](std::size_t p) {
    if (p < first || p > last) return false;
    for (std::size_t j = 0; j < m; ++j) {
      if (keys_[t[p - anchor + j]] != needle.keys.byte(j)) return false;
    }
    return true;
  };
  // Blocks of 16 with `hitsOf` giving the lanes that hold an anchor byte; the
  // last block ends at the text's end and overlaps the one before it, whose
  // lanes it leaves out.
  auto scan = [&](auto hitsOf) {
    auto block = [&](std::size_t at, std::uint32_t keep) {
      const std::uint32_t seen = LaneBits(hitsOf(Load(t + at))) & keep;
      if (seen == 0) return false;
      look.anchor = true;
      for (std::uint32_t bits = seen; bits != 0; bits &= bits - 1) {
        if (candidate(at + static_cast<std::size_t>(std::countr_zero(bits)))) return true;
      }
      return false;
    };
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
      if (block(i, 0xFFFF)) return true;
    }
    return i < n && block(n - kLanes, 0xFFFFu << (i - (n - kLanes)) & 0xFFFFu);
  };
  if (needle.oneCompare && n >= kLanes) {
    const Bytes16 fold = Load(needle.fold.data()), want = Load(needle.want.data());
    for (std::size_t p = FindAnchor(t, n, 0, fold, want); p < n;
         p = FindAnchor(t, n, p + 1, fold, want)) {
      look.anchor = true;
      if (candidate(p)) {
        look.found = true;
        break;
      }
    }
    return look;
  }
  if (needle.anchorCount != 0 && n >= kLanes) {
    Bytes16 anchors[std::tuple_size_v<decltype(needle.anchorBytes)>];
    for (std::size_t k = 0; k < needle.anchorCount; ++k) anchors[k] = Splat(needle.anchorBytes[k]);
    look.found = scan([&](Bytes16 v) {
      Bytes16 hits = reinterpret_cast<Bytes16>(v == anchors[0]);
      for (std::size_t k = 1; k < needle.anchorCount; ++k) {
        hits |= reinterpret_cast<Bytes16>(v == anchors[k]);
      }
      return hits;
    });
    return look;
  }
  const std::uint8_t anchorKey = needle.keys.byte(anchor);
  for (std::size_t i = 0; i < n; ++i) {
    if (keys_[t[i]] == anchorKey) {
      look.anchor = true;
      if (candidate(i)) {
        look.found = true;
        return look;
      }
    }
  }
  return look;
}

// Most lines hold no anchor byte at all: one pass tells, when the anchor is
// found with one compare.
bool LiteralFilter::HoldsNoAnchor(std::string_view text, const Needle& needle) const {
  if (!needle.oneCompare || text.size() < kLanes) return false;
  const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
  return FindAnchor(t, text.size(), 0, Load(needle.fold.data()), Load(needle.want.data())) ==
         text.size();
}

bool LiteralFilter::StoredMayHold(std::string_view stored) const {
  if (!active()) return true;
  bool anchor = false;
  for (const Needle& needle : needles_) {
    if (HoldsNoAnchor(stored, needle)) continue;
    const Look look = LookAt(stored, needle);
    if (look.found) return true;
    anchor |= look.anchor;
  }
  // Removing the marks only joins what stands in the line: the copy can hold
  // a literal only where the line holds its anchor.
  return anchor && (std::memchr(stored.data(), kTilde, stored.size()) != nullptr ||
                    std::memchr(stored.data(), kAltMark, stored.size()) != nullptr);
}

bool LiteralFilter::CopyMayHold(std::string_view copy) const {
  if (!active()) return true;
  for (const Needle& needle : needles_) {
    if (!HoldsNoAnchor(copy, needle) && LookAt(copy, needle).found) return true;
  }
  return false;
}

}  // namespace vexo
