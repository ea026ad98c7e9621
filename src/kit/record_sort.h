#pragma once
// The kit's in-memory record sort. The caller announces how many records of
// what size it will give, feeds them one at a time, and takes them back in
// ascending order under `less`. The work area comes from the Heap and is given
// back before SortRecords returns.
//
// Call order: SortRecords calls feed once; feed calls put for each record and
// stops when put returns false. Only after a complete feed does take receive
// every record, smallest first; records `less` finds equal come in the order
// they were put (the sort is stable).
// A put record is copied at once: feed may reuse its storage, and take may
// overwrite where the records came from. `less` must be a strict weak order.

#include <cstddef>
#include <functional>

#include "platform/memory/heap.h"

namespace vexo::platform {

enum class SortStatus : int {
  kDone = 0,
  kOutOfMemory = 1,     // the work area could not be had from the heap
  kTooManyRecords = 2,  // feed put more records than were announced
};

// Copies one record into the sort; false when the sort refuses it.
using PutRecord = std::function<bool(const void* record)>;
using FeedRecords = std::function<void(const PutRecord& put)>;
using RecordLess = std::function<bool(const void* a, const void* b)>;
using TakeRecord = std::function<void(const void* record)>;

// On a failure take is never called.
SortStatus SortRecords(std::size_t announcedCount, std::size_t recordSize, const FeedRecords& feed,
                       const RecordLess& less, const TakeRecord& take, Heap& heap);

}  // namespace vexo::platform
