#include "tools/html/topic_names.h"

#include <algorithm>
#include <cstring>

namespace vexo::html {

namespace {

// Eight bytes of `name` from `at` (at its end fewer, the rest 0), with a to z
// in upper case: the letters lose their 0x20 bit, every other byte (those
// from 0x80 up too) stays as it is.
std::uint64_t UpperWord(std::string_view name, std::size_t at) {
  std::uint64_t x = 0;
  if (at + 8 <= name.size()) {
    std::memcpy(&x, name.data() + at, 8);
  } else {
    std::memcpy(&x, name.data() + at, name.size() - at);
  }
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  const std::uint64_t low = x & kLow7;
  const std::uint64_t fromA = low + 0x1F1F1F1F1F1F1F1Full;  // 0x80 set where at least 'a'
  const std::uint64_t pastZ = low + 0x0505050505050505ull;  // 0x80 set where past 'z'
  const std::uint64_t letters = (fromA ^ pastZ) & ~x & kHigh;
  return x ^ (letters >> 2);
}

// Equal in upper case, eight bytes at a time.
bool SameInUpper(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t at = 0; at < a.size(); at += 8) {
    if (UpperWord(a, at) != UpperWord(b, at)) return false;
  }
  return true;
}

}  // namespace

TopicNames::TopicNames(const TopicIndex& index) : index_(index) {
  std::size_t size = 16;
  while (size < 2 * static_cast<std::size_t>(index.count())) size *= 2;
  slots_.assign(size, 0);
  mask_ = size - 1;
  for (int entry = 1; entry <= index.count(); ++entry) {
    const std::string_view name = index.Name(entry);
    std::size_t slot = SlotOf(name);
    while (slots_[slot] != 0 && !SameInUpper(index.Name(slots_[slot]), name)) {
      slot = (slot + 1) & mask_;
    }
    if (slots_[slot] == 0) slots_[slot] = static_cast<std::uint16_t>(entry);
  }
}

std::size_t TopicNames::SlotOf(std::string_view name) const {
  std::uint64_t hash = name.size();
  for (std::size_t at = 0; at < name.size(); at += 8) {
    hash = (hash ^ UpperWord(name, at)) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  }
  return static_cast<std::size_t>(hash ^ (hash >> 32)) & mask_;
}

int TopicNames::EntryOf(std::string_view name) const {
  for (std::size_t slot = SlotOf(name); slots_[slot] != 0; slot = (slot + 1) & mask_) {
    if (SameInUpper(index_.Name(slots_[slot]), name)) return slots_[slot];
  }
  return 0;
}

}  // namespace vexo::html
