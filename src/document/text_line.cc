#include "document/text_line.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "support/str255.h"

namespace vexo {

namespace {

// The shown lines around a run of hidden lines: the last before it and the
// first after it (nullptr for none).
struct HiddenRun {
  TextLine* before;
  TextLine* after;
};

// Where a hidden line's run links lie in its block: after the text, aligned.
constexpr std::size_t HiddenRunOffset(std::size_t textLength) {
  return (kTextLineTextOffset + textLength + alignof(HiddenRun) - 1) / alignof(HiddenRun) *
         alignof(HiddenRun);
}

HiddenRun& RunOf(const TextLine* line) {
  auto* bytes = reinterpret_cast<unsigned char*>(const_cast<TextLine*>(line));
  return *std::launder(reinterpret_cast<HiddenRun*>(bytes + HiddenRunOffset(line->length)));
}

}  // namespace

std::size_t TextLineRequest(std::size_t length, bool hidden) {
  length = std::min(length, Str255::kMax);
  hidden = hidden && length != 0;
  return hidden ? HiddenRunOffset(length) + sizeof(HiddenRun) : TextLineBlockSize(length);
}

std::size_t TextLineRequest(std::string_view text) {
  return TextLineRequest(text.size(), !text.empty() && text[0] == '.');
}

TextLine* MakeTextLine(std::string_view text, platform::Heap& heap) {
  std::size_t length = std::min(text.size(), Str255::kMax);
  const bool hidden = length != 0 && text[0] == '.';
  void* block = heap.TryAllocate(TextLineRequest(text));
  if (block == nullptr) return nullptr;
  TextLine* line = new (block) TextLine{nullptr, nullptr, static_cast<std::uint8_t>(length)};
  if (length != 0) std::memcpy(line->TextBytes(), text.data(), length);
  if (hidden) {
    new (static_cast<unsigned char*>(block) + HiddenRunOffset(length)) HiddenRun{nullptr, nullptr};
  }
  return line;
}

void AppendTextLine(SectionList& list, TextLine* node) {
  TextLine* last = list.last;
  node->next = nullptr;
  node->prev = last;
  if (last == nullptr) {
    list.first = node;
  } else {
    last->next = node;
  }
  list.last = node;
  if (IsHiddenLine(*node)) {
    RunOf(node).before = last == nullptr || !IsHiddenLine(*last) ? last : RunOf(last).before;
    return;
  }
  // A shown line ends the run before it: each hidden line learns it once.
  for (TextLine* h = last; h != nullptr && IsHiddenLine(*h); h = h->prev) RunOf(h).after = node;
}

TextLine* FirstShownFrom(TextLine* line) {
  if (line == nullptr || !IsHiddenLine(*line)) return line;
  return RunOf(line).after;
}

TextLine* NextShown(const TextLine* line) {
  TextLine* next = line->next;
  if (next == nullptr || !IsHiddenLine(*next)) return next;
  return RunOf(next).after;
}

TextLine* PrevShown(const TextLine* line) {
  TextLine* prev = line->prev;
  if (prev == nullptr || !IsHiddenLine(*prev)) return prev;
  return RunOf(prev).before;
}

void TruncateTextList(SectionList& list, TextLine* last, platform::Heap& heap) {
  TextLine* gone = last == nullptr ? list.first : last->next;
  if (gone == nullptr) return;
  FreeLineList(gone, heap);
  list.last = last;
  if (last == nullptr) {
    list.first = nullptr;
    return;
  }
  last->next = nullptr;
  // The hidden lines now at the end have no shown line after them.
  for (TextLine* h = last; h != nullptr && IsHiddenLine(*h); h = h->prev) RunOf(h).after = nullptr;
}

void FreeLineList(TextLine* first, platform::Heap& heap) {
  while (first != nullptr) {
    TextLine* next = first->next;
    heap.Free(first);
    first = next;
  }
}

}  // namespace vexo
