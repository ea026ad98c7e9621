#pragma once
// The topic index of the open document: every topic that a ".TOPIC:" line
// names, MAIN excepted, with the byte position of the first line of its
// section, sorted by the names in upper case (byte-wise; a proper beginning of
// a name is the smaller). Names equal in upper case keep their order in the
// file, so that a lookup finds the first of them.
//
// Lifecycle: BuildTopicIndex fills it once per document, after which it never
// changes. The table and the names live on the document's heap and are given
// back with the heap as a whole (Heap::Reset) before the next document; the
// index does not free them itself, and a new build forgets the old table.

#include <cstdint>
#include <string_view>

#include "boxes/boxes.h"
#include "platform/dos/text_file.h"
#include "platform/memory/heap.h"

namespace vexo {

struct TopicEntry {
  const std::uint8_t* name;  // heap block: a length byte, then the name's bytes
  std::int64_t position;     // byte offset of the section's first line
  std::uint8_t flag;         // 0 in every entry

  std::string_view Name() const {
    return {reinterpret_cast<const char*>(name) + 1, static_cast<std::size_t>(name[0])};
  }
};

class TopicIndex {
 public:
  static constexpr int kMaxTopics = 512;

  int count() const { return count_; }
  // Entry i counts from 1. Name gives an empty text for i outside 1..count.
  std::string_view Name(int i) const;
  std::int64_t Position(int i) const;

  // Empty again, without touching the heap (the table goes with the heap).
  void Forget() {
    table_ = nullptr;
    count_ = 0;
  }

 private:
  friend void BuildTopicIndex(TopicIndex&, platform::TextFile&, Boxes&, platform::Heap&);
  TopicEntry* table_ = nullptr;  // kMaxTopics slots
  std::uint16_t count_ = 0;
};

// Reads the open document `docFile` from its start to its end, once, and
// builds its index; the "Please Wait..." box is shown meanwhile. The pass also
// settles the file's encoding, so that the sections loaded afterwards need no
// pass of their own. The file is left where the reading ended: the caller
// positions it (Rewind, FindTopic) before it reads again. More than 512
// topics, or a failed sort, is a fatal message.
void BuildTopicIndex(TopicIndex& index, platform::TextFile& docFile, Boxes& boxes,
                     platform::Heap& heap);

// Rewinds docFile and looks for an entry whose name equals `name` in upper
// case, in index order. When found, docFile is positioned at its section and
// the result is true; the file is never read. Not found: docFile stays at its
// start and no message is shown.
bool FindTopic(const TopicIndex& index, platform::TextFile& docFile, std::string_view name,
               Boxes& boxes);

}  // namespace vexo
