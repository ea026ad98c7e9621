#include "document/text_line.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "support/str255.h"

namespace vexo {

TextLine* MakeTextLine(std::string_view text, platform::Heap& heap) {
  std::size_t length = std::min(text.size(), Str255::kMax);
  void* block = heap.TryAllocate(TextLineBlockSize(length));
  if (block == nullptr) return nullptr;
  TextLine* line = new (block) TextLine{nullptr, nullptr, static_cast<std::uint8_t>(length)};
  if (length != 0) std::memcpy(line->TextBytes(), text.data(), length);
  return line;
}

void FreeLineList(TextLine* first, platform::Heap& heap) {
  while (first != nullptr) {
    TextLine* next = first->next;
    heap.Free(first);
    first = next;
  }
}

}  // namespace vexo
