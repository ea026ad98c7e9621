#include "document/topic_index.h"

#include <algorithm>
#include <cstring>

#include "document/document_format.h"
#include "kit/record_sort.h"
#include "support/strings.h"

namespace vexo {

namespace {

constexpr std::string_view kTopicLineStart = ".TOPIC:";

// Ascending order of the names in upper case, byte by byte.
bool NameLess(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(UpCase(a[i]));
    auto cb = static_cast<unsigned char>(UpCase(b[i]));
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

// A heap copy of `name` with its length byte in front, or nullptr.
const std::uint8_t* CopyName(std::string_view name, platform::Heap& heap) {
  auto* block = static_cast<std::uint8_t*>(heap.TryAllocate(1 + name.size()));
  if (block == nullptr) return nullptr;
  block[0] = static_cast<std::uint8_t>(name.size());
  if (!name.empty()) std::memcpy(block + 1, name.data(), name.size());
  return block;
}

void ShowNoMemoryForIndex(Boxes& boxes) {
  boxes.ShowMessage(false, "Insufficient memory to index all topics.",
                    "Topics that were not indexed cannot be opened.");
}

// Reads the topic lines of `file` into the table. Stops at the end, at the
// 513th topic (after its fatal message) or when the heap has no room for a name.
void ReadTopics(platform::TextFile& file, TopicEntry* table, std::uint16_t& count, Boxes& boxes,
                platform::Heap& heap) {
  Str255 line;
  // Only a line that begins with "." can name a topic; the others are skipped
  // without being copied, and so are the other directives, told apart by
  // their first bytes in the file's buffer.
  while (file.SkipToLineStartingWithUpper(kTopicLineStart)) {
    if (!file.ReadLine(line)) break;
    DirectiveLine directive = ParseDirective(line.view());
    if (EqualUpper(directive.argument.view(), kMainTopicName)) continue;
    if (count == TopicIndex::kMaxTopics) {
      boxes.ShowMessage(true, "Too many topics/buttons found in program.", "Program over flow.");
      return;
    }
    const std::uint8_t* name = CopyName(directive.argument.view(), heap);
    if (name == nullptr) {
      ShowNoMemoryForIndex(boxes);
      return;
    }
    table[count++] = TopicEntry{name, file.Position(), 0};
  }
}

// Gives back the names of the entries read so far and empties the table.
void ForgetNames(TopicEntry* table, std::uint16_t& count, platform::Heap& heap) {
  for (std::uint16_t i = 0; i < count; ++i) heap.Free(const_cast<std::uint8_t*>(table[i].name));
  count = 0;
}

// Sorts entries 1..count with the kit's record sort; false when it fails.
bool SortTopics(TopicEntry* table, std::uint16_t count, platform::Heap& heap) {
  std::size_t taken = 0;
  platform::SortStatus status = platform::SortRecords(
      count, sizeof(TopicEntry),
      [&](const platform::PutRecord& put) {
        for (std::uint16_t i = 0; i < count; ++i) {
          if (!put(&table[i])) return;
        }
      },
      [](const void* a, const void* b) {
        return NameLess(static_cast<const TopicEntry*>(a)->Name(),
                        static_cast<const TopicEntry*>(b)->Name());
      },
      [&](const void* record) { std::memcpy(&table[taken++], record, sizeof(TopicEntry)); }, heap);
  return status == platform::SortStatus::kDone;
}

}  // namespace

std::string_view TopicIndex::Name(int i) const {
  if (i < 1 || i > count_) return {};
  return table_[i - 1].Name();
}

std::int64_t TopicIndex::Position(int i) const {
  if (i < 1 || i > count_) return 0;
  return table_[i - 1].position;
}

void BuildTopicIndex(TopicIndex& index, platform::TextFile& docFile, Boxes& boxes,
                     platform::Heap& heap) {
  boxes.ShowPleaseWait();
  index.Forget();
  index.table_ =
      static_cast<TopicEntry*>(heap.TryAllocate(sizeof(TopicEntry) * TopicIndex::kMaxTopics));
  if (index.table_ == nullptr) {
    ShowNoMemoryForIndex(boxes);
  } else {
    docFile.Rewind();
    ReadTopics(docFile, index.table_, index.count_, boxes, heap);
    // Names read as UTF-8 from a file that is not UTF-8 after all are read
    // again; only such a file takes a second pass.
    if (docFile.LinesNeedRereading()) {
      ForgetNames(index.table_, index.count_, heap);
      docFile.Rewind();
      ReadTopics(docFile, index.table_, index.count_, boxes, heap);
    }
    if (index.count_ > 0 && !SortTopics(index.table_, index.count_, heap)) {
      boxes.ShowMessage(true, "Aborted sorting Topic table.", "");
    }
  }
  docFile.SettleEncoding();
  boxes.HidePleaseWait();
}

bool FindTopic(const TopicIndex& index, platform::TextFile& docFile, std::string_view name,
               Boxes& boxes) {
  docFile.Rewind();
  for (int i = 1; i <= index.count(); ++i) {
    if (!EqualUpper(name, index.Name(i))) continue;
    if (!docFile.Seek(index.Position(i))) {
      boxes.ShowMessage(true, "Internal Error (3) Occurred.", "");
    }
    return true;
  }
  return false;
}

}  // namespace vexo
