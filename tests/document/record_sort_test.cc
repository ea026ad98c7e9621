/*
 * Drives SortRecords through its three callbacks, which feed records, compare two of them and take
 * them back in order. The Sort helper does this for a list of ints and counts the puts, so the
 * tests can see both the result and where feeding ended.
 */
#include "kit/record_sort.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vexo::platform {
namespace {

struct Record {
  int key;
  char tag;
};

struct Outcome {
  SortStatus status;
  std::vector<int> taken;
  int puts;  // calls of put, refused ones included
};

Outcome Sort(std::size_t announced, const std::vector<int>& keys, Heap& heap) {
  Outcome out{SortStatus::kDone, {}, 0};
  out.status = SortRecords(
      announced, sizeof(Record),
      [&](const PutRecord& put) {
        for (int key : keys) {
          Record r{key, 'r'};  // put copies it: this storage is reused
          ++out.puts;
          if (!put(&r)) return;
        }
      },
      [](const void* a, const void* b) {
        return static_cast<const Record*>(a)->key < static_cast<const Record*>(b)->key;
      },
      [&](const void* record) {
        Record r;
        // Copies the record out, so nothing here points into the work area after the call.
        std::memcpy(&r, record, sizeof r);
        out.taken.push_back(r.key);
      },
      heap);
  return out;
}

TEST(RecordSort, Outcomes) {
  struct Case {
    std::size_t heapSize;
    std::size_t announced;
    std::vector<int> keys;
    SortStatus status;
    std::vector<int> taken;
    int puts;
  };
  // With 2 announced, the third put is refused and nothing is taken, not even the two accepted
  // records. With 1000 announced, 256 bytes cannot hold the work area, so the feed makes no put.
  const std::vector<Case> cases = {
      {4096, 5, {5, 3, 9, 1, 3}, SortStatus::kDone, {1, 3, 3, 5, 9}, 5},
      {4096, 0, {}, SortStatus::kDone, {}, 0},
      {4096, 5, {2, 1}, SortStatus::kDone, {1, 2}, 2},              // fewer than announced
      {4096, 2, {3, 2, 1, 0}, SortStatus::kTooManyRecords, {}, 3},  // feed stops at the refusal
      {256, 1000, {1, 2}, SortStatus::kOutOfMemory, {}, 0},
  };
  for (const Case& c : cases) {
    Heap heap(c.heapSize);
    const std::size_t freeBefore = heap.TotalFree();
    Outcome out = Sort(c.announced, c.keys, heap);
    EXPECT_EQ(out.status, c.status) << c.announced;
    EXPECT_EQ(out.taken, c.taken) << c.announced;
    EXPECT_EQ(out.puts, c.puts) << c.announced;
    EXPECT_EQ(heap.TotalFree(), freeBefore) << "work area given back";
  }
}

TEST(RecordSort, ManyRecords) {
  std::vector<int> keys;
  // 7919 and 5000 share no factor, so the keys are 0 to 4999, each once, in mixed order: 0, 2919,
  // 838 and so on. Sorted, the key at place i must be i.
  for (int i = 0; i < 5000; ++i) keys.push_back((i * 7919) % 5000);
  Heap heap(1 << 20);
  Outcome out = Sort(keys.size(), keys, heap);
  ASSERT_EQ(out.status, SortStatus::kDone);
  ASSERT_EQ(out.taken.size(), keys.size());
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(out.taken[static_cast<std::size_t>(i)], i);
}

}  // namespace
}  // namespace vexo::platform
