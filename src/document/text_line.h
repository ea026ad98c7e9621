#pragma once
// TextLine: one text line of a loaded section, a node of the section's doubly
// linked list in file order. Node and text are one heap block: the length byte
// and the text's bytes follow the two links directly, so a line costs its
// links, one byte and its own text. The text is in stored form (EntabLine).
//
// A line whose text begins with "." is hidden: it stays in the list but is
// never shown and takes no row. Each hidden line's block also holds, after
// its text, the two shown lines around the run of hidden lines it lies in, so
// that stepping from shown line to shown line costs the same however many
// hidden lines lie between. AppendTextLine keeps those links; a list built
// otherwise has to link its nodes the same way.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/memory/heap.h"

namespace vexo {

struct TextLine {
  TextLine* next;
  TextLine* prev;
  std::uint8_t length;  // the text's bytes follow this byte in the same block

  std::string_view text() const;
  const char* TextBytes() const;
  char* TextBytes();
};

// Where a node's text begins, from the start of its block.
inline constexpr std::size_t kTextLineTextOffset = offsetof(TextLine, length) + 1;

// Bytes of the one block holding a node and a text of `textLength` bytes.
constexpr std::size_t TextLineBlockSize(std::size_t textLength) {
  return kTextLineTextOffset + textLength > sizeof(TextLine) ? kTextLineTextOffset + textLength
                                                             : sizeof(TextLine);
}

inline const char* TextLine::TextBytes() const {
  return reinterpret_cast<const char*>(this) + kTextLineTextOffset;
}
inline char* TextLine::TextBytes() { return reinterpret_cast<char*>(this) + kTextLineTextOffset; }
inline std::string_view TextLine::text() const { return {TextBytes(), length}; }

// The bytes MakeTextLine asks the heap for, for a node holding `text`; or
// for a text of `length` bytes, `hidden` when it begins with ".".
std::size_t TextLineRequest(std::string_view text);
std::size_t TextLineRequest(std::size_t length, bool hidden);

// A new unlinked node holding `text` (at most 255 bytes), or nullptr when the
// heap has no block for it.
TextLine* MakeTextLine(std::string_view text, platform::Heap& heap);

// A list of lines in file order: both nullptr when it is empty.
struct SectionList {
  TextLine* first = nullptr;
  TextLine* last = nullptr;
};

// Links `node` (new, unlinked) at the end of `list`.
void AppendTextLine(SectionList& list, TextLine* node);

inline bool IsHiddenLine(const TextLine& line) {
  return line.length != 0 && line.TextBytes()[0] == '.';
}
// `line` when it is shown, else the first shown line after it; nullptr for none.
TextLine* FirstShownFrom(TextLine* line);
// The shown line after / before `line` (itself shown or not); nullptr for none.
TextLine* NextShown(const TextLine* line);
TextLine* PrevShown(const TextLine* line);

// Frees every node of `list` after `last` (all of them when it is nullptr),
// which then ends the list.
void TruncateTextList(SectionList& list, TextLine* last, platform::Heap& heap);

// Frees every node from `first` along `next` (nullptr: nothing). The caller
// drops all pointers into the list.
void FreeLineList(TextLine* first, platform::Heap& heap);

}  // namespace vexo
