#include "search/literal_filter.h"

#include <bit>
#include <cstring>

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

// The lanes that are set, one bit each (bit i for lane i).
std::uint32_t LaneBits(Bytes16 v) {
  std::uint64_t lo, hi;
  std::memcpy(&lo, &v, 8);
  std::memcpy(&hi, reinterpret_cast<const char*>(&v) + 8, 8);
  // Each 0xFF lane becomes one bit: take the top bit of every byte.
  auto pack = [](std::uint64_t x) {
    x &= 0x8080808080808080ull;
    return static_cast<std::uint32_t>((x * 0x0002040810204081ull) >> 56);
  };
  return pack(lo) | (pack(hi) << 8);
}

std::uint8_t UpperAscii(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace

std::size_t Commonness(std::uint8_t c) {
  static constexpr std::string_view kByFrequency = "ZQJXKVBPYGFWMUCLDRHSNIOATE ";
  const std::uint8_t u = UpperAscii(c);
  const std::size_t at = kByFrequency.find(static_cast<char>(u));
  return at == std::string_view::npos ? 0 : at + 1;
}

LiteralFilter::LiteralFilter(const PreparedPattern& pattern) {
  if (!pattern.proper) return;
  const Str255 literal = RequiredLiteral(pattern);
  if (literal.empty()) return;
  // Characters a word never holds, or that the copy does not keep as they are.
  for (char c : literal.view()) {
    const auto u = static_cast<std::uint8_t>(c);
    if (IsSearchDelimiter(c) || u == kTab || u == kTilde || u == kAltMark) return;
  }
  // As the matcher compares a literal with a character of the copy, which is
  // upper-cased a..z: equal, or equal in code page 437 upper case.
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t u = UpperAscii(static_cast<std::uint8_t>(c));
    keys_[static_cast<std::size_t>(c)] = pattern.ignoreCase ? kUpperCase437[u] : u;
  }
  for (char c : literal.view()) {
    needle_.Append(pattern.ignoreCase ? static_cast<char>(UpperCase437(c)) : c);
  }
  // Searched for first: the needle character that the fewest text bytes give,
  // and of those the one least common in prose.
  std::size_t best = 257, bestCommon = 0;
  for (std::size_t j = 0; j < needle_.size(); ++j) {
    std::size_t count = 0;
    for (int c = 0; c < 256; ++c) count += keys_[static_cast<std::size_t>(c)] == needle_.byte(j);
    const std::size_t common = Commonness(needle_.byte(j));
    if (count < best || (count == best && common < bestCommon)) {
      best = count;
      bestCommon = common;
      anchor_ = j;
    }
  }
  anchorCount_ = 0;
  if (best <= anchorBytes_.size()) {
    for (int c = 0; c < 256; ++c) {
      if (keys_[static_cast<std::size_t>(c)] == needle_.byte(anchor_)) {
        anchorBytes_[anchorCount_++] = static_cast<std::uint8_t>(c);
      }
    }
  }
  active_ = true;
}

bool LiteralFilter::Verify(const std::uint8_t* t, std::size_t start) const {
  for (std::size_t j = 0; j < needle_.size(); ++j) {
    if (keys_[t[start + j]] != needle_.byte(j)) return false;
  }
  return true;
}

LiteralFilter::Look LiteralFilter::LookAt(std::string_view text) const {
  Look look;
  const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size(), m = needle_.size();
  if (n < m) {
    // Too short for the literal as it stands; the marks' removal cannot
    // lengthen it, so nothing in it can hold the literal.
    return look;
  }
  // A candidate at position p stands for a needle starting at p - anchor_.
  const std::size_t first = anchor_, last = n - m + anchor_;  // the anchor's possible places
  auto candidate = [&](std::size_t p) { return p >= first && p <= last && Verify(t, p - anchor_); };
  if (anchorCount_ != 0 && n >= kLanes) {
    const Bytes16 tilde = Splat(kTilde), alt = Splat(kAltMark);
    Bytes16 anchors[std::tuple_size_v<decltype(anchorBytes_)>];
    for (std::size_t k = 0; k < anchorCount_; ++k) anchors[k] = Splat(anchorBytes_[k]);
    Bytes16 marks = Splat(0);
    // Blocks of 16; the last block ends at the text's end and overlaps the one
    // before it, whose lanes it leaves out.
    for (std::size_t i = 0; i < n; i += kLanes) {
      std::size_t at = i;
      std::uint32_t keep = 0xFFFF;
      if (i + kLanes > n) {
        at = n - kLanes;
        keep = 0xFFFFu << (i - at) & 0xFFFFu;
      }
      const Bytes16 v = Load(t + at);
      Bytes16 hits = reinterpret_cast<Bytes16>(v == anchors[0]);
      for (std::size_t k = 1; k < anchorCount_; ++k) {
        hits |= reinterpret_cast<Bytes16>(v == anchors[k]);
      }
      marks |= reinterpret_cast<Bytes16>(v == tilde) | reinterpret_cast<Bytes16>(v == alt);
      const std::uint32_t seen = LaneBits(hits) & keep;
      look.anchor = look.anchor || seen != 0;
      for (std::uint32_t bits = seen; bits != 0; bits &= bits - 1) {
        if (candidate(at + static_cast<std::size_t>(std::countr_zero(bits)))) {
          look.found = true;
          return look;
        }
      }
    }
    look.marks = LaneBits(marks) != 0;
    return look;
  }
  const std::uint8_t anchorKey = needle_.byte(anchor_);
  for (std::size_t i = 0; i < n; ++i) {
    if (keys_[t[i]] == anchorKey) {
      look.anchor = true;
      if (candidate(i)) {
        look.found = true;
        return look;
      }
    }
    look.marks = look.marks || t[i] == kTilde || t[i] == kAltMark;
  }
  return look;
}

bool LiteralFilter::StoredMayHold(std::string_view stored) const {
  if (!active_) return true;
  // Removing the marks only joins what stands in the line: the copy can hold
  // the literal only where the line holds its anchor.
  const Look look = LookAt(stored);
  return look.found || (look.marks && look.anchor);
}

bool LiteralFilter::CopyMayHold(std::string_view copy) const {
  return !active_ || LookAt(copy).found;
}

}  // namespace vexo
