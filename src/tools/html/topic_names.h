#pragma once
// The index entries of a document by name, found as FindTopic finds them:
// names compared with a to z in upper case, the first of equal names in
// index order winning. A lookup copies nothing: the name is hashed in upper
// case as it is read, into a table of slots that holds entry numbers.
//
// The names stay where the index keeps them, so the index must outlive it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "document/topic_index.h"

namespace vexo::html {

class TopicNames {
 public:
  explicit TopicNames(const TopicIndex& index);
  // The entry (from 1) that a button naming `name` opens; 0 when none.
  int EntryOf(std::string_view name) const;

 private:
  // A slot: the entry (0: none) and bits of its name's hash.
  struct Slot {
    std::uint16_t entry = 0;
    std::uint16_t tag = 0;
  };
  static std::uint64_t HashOf(std::string_view name);

  const TopicIndex& index_;
  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::size_t mask_ = 0;
  unsigned shift_ = 64;  // a hash's top bits, this far down, are a slot
};

}  // namespace vexo::html
