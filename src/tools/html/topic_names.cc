#include "tools/html/topic_names.h"

#include <algorithm>
#include <cstring>

namespace vexo::html {

namespace {

// Eight bytes of `name` with a to z in upper case: the letters lose their
// 0x20 bit, every other byte (those from 0x80 up too) stays as it is.
std::uint64_t Upper(std::uint64_t x) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  const std::uint64_t low = x & kLow7;
  const std::uint64_t fromA = low + 0x1F1F1F1F1F1F1F1Full;  // 0x80 set where at least 'a'
  const std::uint64_t pastZ = low + 0x0505050505050505ull;  // 0x80 set where past 'z'
  const std::uint64_t letters = (fromA ^ pastZ) & ~x & kHigh;
  return x ^ (letters >> 2);
}

// The k-th of the words a name is taken in, in upper case: eight bytes each,
// the last one the name's last eight (overlapping the one before); a name
// shorter than eight is one word, padded with zeros. Equal names in upper
// case, of one length, give equal words.
std::size_t WordCount(std::string_view name) {
  return name.size() <= 8 ? 1 : (name.size() + 7) / 8;
}
std::uint64_t Word(std::string_view name, std::size_t k) {
  const std::size_t n = name.size();
  std::uint64_t x = 0;
  if (n >= 8) {
    std::memcpy(&x, name.data() + std::min(8 * k, n - 8), 8);
  } else if (n >= 4) {
    // Two loads of four that overlap: the bytes they share are the same.
    std::uint32_t low, high;
    std::memcpy(&low, name.data(), 4);
    std::memcpy(&high, name.data() + n - 4, 4);
    x = low | static_cast<std::uint64_t>(high) << (8 * (n - 4));
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      x |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    }
  }
  return Upper(x);
}

bool SameInUpper(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0, n = WordCount(a); k < n; ++k) {
    if (Word(a, k) != Word(b, k)) return false;
  }
  return true;
}

}  // namespace

TopicNames::TopicNames(const TopicIndex& index) : index_(index) {
  std::size_t size = 16;
  while (size < 2 * static_cast<std::size_t>(index.count())) size *= 2;
  slots_.assign(size, Slot{});
  mask_ = size - 1;
  shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(size));
  for (int entry = 1; entry <= index.count(); ++entry) {
    const std::string_view name = index.Name(entry);
    const std::uint64_t hash = HashOf(name);
    std::size_t slot = static_cast<std::size_t>(hash >> shift_);
    while (slots_[slot].entry != 0 && !SameInUpper(index.Name(slots_[slot].entry), name)) {
      slot = (slot + 1) & mask_;
    }
    if (slots_[slot].entry == 0) {
      slots_[slot] = Slot{static_cast<std::uint16_t>(entry), static_cast<std::uint16_t>(hash)};
    }
  }
}

std::uint64_t TopicNames::HashOf(std::string_view name) {
  // Each word multiplied in with its high bits folded down; the slot is
  // taken from the top bits of the last product, which every bit reaches,
  // and the tag that spares most comparisons from its low bits.
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = name.size();
  for (std::size_t k = 0, n = WordCount(name); k < n; ++k) {
    hash = (hash ^ Word(name, k)) * kMix;
    hash ^= hash >> 32;
  }
  return hash * kMix;
}

int TopicNames::EntryOf(std::string_view name) const {
  const std::uint64_t hash = HashOf(name);
  const auto tag = static_cast<std::uint16_t>(hash);
  for (std::size_t slot = static_cast<std::size_t>(hash >> shift_); slots_[slot].entry != 0;
       slot = (slot + 1) & mask_) {
    const Slot& s = slots_[slot];
    if (s.tag == tag && SameInUpper(index_.Name(s.entry), name)) return s.entry;
  }
  return 0;
}

}  // namespace vexo::html
