#pragma once
// What the fuzz targets that read documents share: a failed condition ends
// the run as a finding, and the input turned into a document and an include
// file held in memory, with a small heap of the size the input picks (so that
// the low-memory paths are taken too). Nothing touches the disk, and the
// heaps are made once and given back between runs, so that a run costs what
// the code under test costs.
//
// Input layout: byte 0 picks the heap size, byte 1 where the rest is split;
// the document ("doc.txt") comes first, the include file ("INC.TXT", beside
// it) after it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/text_file.h"
#include "platform/memory/heap.h"

namespace vexo::fuzz {

inline void Check(bool condition) {
  if (!condition) __builtin_trap();
}

inline constexpr std::string_view kDocumentName = "doc.txt";
inline constexpr std::string_view kIncludeName = "INC.TXT";

struct DocumentInput {
  std::string_view rest;           // the document and the include file together
  platform::Heap* heap = nullptr;  // reset, of 16 to 72 KiB
  const platform::MemoryFiles* files = nullptr;
};

// Splits the input; false when it is too short to be one.
inline bool ReadDocumentInput(const std::uint8_t* data, std::size_t size, DocumentInput& in) {
  if (size < 2) return false;
  static platform::MemoryFiles files;
  static std::array<std::unique_ptr<platform::Heap>, 8> heaps;
  std::unique_ptr<platform::Heap>& heap = heaps[data[0] % heaps.size()];
  if (!heap) heap = std::make_unique<platform::Heap>((16u << 10) + (data[0] % 8u) * (8u << 10));
  heap->Reset();
  in.rest = std::string_view(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t split = in.rest.size() * data[1] / 256;
  files.Put(std::string(kDocumentName), std::string(in.rest.substr(0, split)));
  files.Put(std::string(kIncludeName), std::string(in.rest.substr(split)));
  in.heap = heap.get();
  in.files = &files;
  return true;
}

}  // namespace vexo::fuzz
