#include "kit/record_sort.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vexo::platform {

namespace {

// The work area: the records as fed, and one pointer per record that the sort
// moves instead of the records themselves.
struct WorkArea {
  std::byte* records = nullptr;
  const std::byte** order = nullptr;
};

// Sizes of the two parts, or false when they do not fit in a size_t.
bool WorkAreaSizes(std::size_t count, std::size_t recordSize, std::size_t& recordBytes,
                   std::size_t& orderBytes) {
  if (recordSize != 0 && count > SIZE_MAX / recordSize) return false;
  if (count > SIZE_MAX / sizeof(const std::byte*)) return false;
  recordBytes = count * recordSize;
  orderBytes = count * sizeof(const std::byte*);
  return true;
}

}  // namespace

SortStatus SortRecords(std::size_t announcedCount, std::size_t recordSize, const FeedRecords& feed,
                       const RecordLess& less, const TakeRecord& take, Heap& heap) {
  std::size_t recordBytes = 0;
  std::size_t orderBytes = 0;
  if (!WorkAreaSizes(announcedCount, recordSize, recordBytes, orderBytes)) {
    return SortStatus::kOutOfMemory;
  }
  WorkArea area;
  area.records = static_cast<std::byte*>(heap.TryAllocate(recordBytes));
  area.order = static_cast<const std::byte**>(heap.TryAllocate(orderBytes));
  if (area.records == nullptr || area.order == nullptr) {
    heap.Free(area.order);
    heap.Free(area.records);
    return SortStatus::kOutOfMemory;
  }

  std::size_t fed = 0;
  bool overfed = false;
  feed([&](const void* record) {
    if (fed == announcedCount) {
      overfed = true;
      return false;
    }
    std::byte* slot = area.records + fed * recordSize;
    if (recordSize != 0) std::memcpy(slot, record, recordSize);
    area.order[fed++] = slot;
    return true;
  });

  if (!overfed) {
    // The slots lie in feed order, so their addresses break ties: records
    // that `less` finds equal keep the order they were fed in.
    std::sort(area.order, area.order + fed, [&](const std::byte* a, const std::byte* b) {
      if (less(a, b)) return true;
      return !less(b, a) && a < b;
    });
    for (std::size_t i = 0; i < fed; ++i) take(area.order[i]);
  }
  heap.Free(area.order);
  heap.Free(area.records);
  return overfed ? SortStatus::kTooManyRecords : SortStatus::kDone;
}

}  // namespace vexo::platform
