// A claim on the heap against the blocks it stands for: the same heap made
// twice, one taking each block with TryAllocate, the other counting them with
// a claim. At every block both must agree on whether it fits, and whenever
// the claim is settled the free bytes must be the same.

#include "platform/memory/heap_claim.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/memory/heap.h"

namespace vexo::platform {
namespace {

// Requests of 0 to 299 bytes from a small linear congruential sequence.
std::vector<std::size_t> Requests(std::uint32_t seed, std::size_t count) {
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    sizes.push_back((seed >> 8) % 300);
  }
  return sizes;
}

// Makes a hole in `heap`: a block freed between two that stay.
std::vector<void*> Holed(Heap& heap, std::size_t hole) {
  void* a = heap.TryAllocate(16);
  void* b = heap.TryAllocate(hole);
  void* c = heap.TryAllocate(16);
  heap.Free(b);
  return {a, c};
}

TEST(HeapClaimTest, FailsAtTheSameBlockAndLeavesTheSameFreeBytes) {
  struct Case {
    std::size_t heapBytes;
    std::size_t hole;  // 0: none
    std::uint32_t seed;
    std::size_t settleEvery;
  };
  const Case cases[] = {
      {1u << 10, 0, 1, 1000}, {4u << 10, 0, 2, 7},   {64u << 10, 0, 3, 1000},
      {64u << 10, 0, 4, 50},  {4u << 10, 200, 5, 9}, {64u << 10, 1000, 6, 1000},
      {32u << 10, 40, 7, 3},  {100000, 0, 8, 1},     {100000, 0, 9, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "heap " << c.heapBytes << " hole " << c.hole << " seed " << c.seed);
    Heap each(c.heapBytes), counted(c.heapBytes);
    if (c.hole != 0) {
      Holed(each, c.hole);
      Holed(counted, c.hole);
    }
    const std::size_t freeAtStart = counted.TotalFree();
    HeapClaim claim(counted);
    std::size_t failures = 0, step = 0;
    for (std::size_t bytes : Requests(c.seed, 2 * c.heapBytes / 16)) {
      const bool fits = each.TryAllocate(bytes) != nullptr;
      ASSERT_EQ(claim.Take(bytes), fits) << "block " << step << " of " << bytes;
      failures += fits ? 0 : 1;
      if (++step % c.settleEvery == 0) {
        claim.Settle();
        ASSERT_EQ(counted.TotalFree(), each.TotalFree()) << "after block " << step;
        ASSERT_EQ(counted.LargestFree(), each.LargestFree()) << "after block " << step;
      }
    }
    EXPECT_GT(failures, 0u);  // every sequence runs into the end of its heap
    claim.Settle();
    EXPECT_EQ(counted.TotalFree(), each.TotalFree());
    claim.Release();
    EXPECT_EQ(counted.TotalFree(), freeAtStart);
  }
}

TEST(HeapClaimTest, TakesFewBlocksWhileThereIsRoom) {
  Heap heap(1u << 20);
  const std::size_t freeAtStart = heap.TotalFree();
  {
    HeapClaim claim(heap);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(claim.Take(100));
    // Nothing is taken until the figures are asked for.
    EXPECT_EQ(heap.TotalFree(), freeAtStart);
    claim.Settle();
    EXPECT_EQ(heap.TotalFree(), freeAtStart - 1000 * Heap::BlockBytes(100));
    // One block for all of them: the heap's one free block is split once.
    EXPECT_EQ(heap.LargestFree(), heap.TotalFree());
  }
  EXPECT_EQ(heap.TotalFree(), freeAtStart);
}

}  // namespace
}  // namespace vexo::platform
