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
  std::size_t SlotOf(std::string_view name) const;

  const TopicIndex& index_;
  std::vector<std::uint16_t> slots_;  // an entry or 0 (none); a power of two of them
  std::size_t mask_ = 0;
};

}  // namespace vexo::html
