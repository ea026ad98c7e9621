#include "platform/memory/heap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <new>
#include <string>
#include <vector>

namespace vexo::platform {
namespace {

bool Aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % Heap::kAlignment == 0; }

TEST(HeapTest, FreshHeapIsOneFreeBlock) {
  Heap heap(4096);
  EXPECT_EQ(heap.Size(), 4096u);
  EXPECT_EQ(heap.LargestFree(), heap.TotalFree());
  EXPECT_EQ(heap.TotalFree(), heap.Usable() - Heap::kHeaderSize);
  EXPECT_GE(heap.Usable(), 4096u - Heap::kAlignment);
  // The largest free block can be had exactly, and then nothing more.
  void* all = heap.TryAllocate(heap.LargestFree());
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(heap.TotalFree(), 0u);
  EXPECT_EQ(heap.TryAllocate(0), nullptr);
  heap.Free(all);
  EXPECT_EQ(heap.LargestFree(), heap.TotalFree());
}

TEST(HeapTest, BlocksAreAlignedDistinctAndUsable) {
  Heap heap(1 << 16);
  std::vector<void*> blocks;
  for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 100u, 255u, 256u}) {
    void* p = heap.TryAllocate(n);
    ASSERT_NE(p, nullptr) << n;
    EXPECT_TRUE(Aligned(p)) << n;
    std::memset(p, 0xAB, n);
    blocks.push_back(p);
  }
  for (std::size_t i = 1; i < blocks.size(); ++i) EXPECT_NE(blocks[i], blocks[i - 1]);
  for (void* p : blocks) heap.Free(p);
  EXPECT_EQ(heap.LargestFree(), heap.Usable() - Heap::kHeaderSize);
}

// One block per text line: the cost of a short line must stay small.
TEST(HeapTest, OverheadOfSmallBlocksIsAtMostOneHeader) {
  Heap heap(1 << 20);
  const std::size_t before = heap.TotalFree();
  constexpr int kLines = 1000;
  for (int i = 0; i < kLines; ++i) ASSERT_NE(heap.TryAllocate(32), nullptr);
  EXPECT_LE(before - heap.TotalFree(), kLines * (32u + Heap::kAlignment));
}

TEST(HeapTest, FreeingMiddleThenNeighboursCoalescesIntoOneBlock) {
  Heap heap(4096);
  const std::size_t fresh = heap.TotalFree();
  void* a = heap.TryAllocate(100);
  void* b = heap.TryAllocate(100);
  void* c = heap.TryAllocate(100);
  void* guard = heap.TryAllocate(100);  // keeps the three apart from the free tail
  ASSERT_TRUE(a && b && c && guard);
  const std::size_t tail = heap.LargestFree();

  heap.Free(b);
  EXPECT_EQ(heap.LargestFree(), tail);  // b alone is smaller than the tail
  heap.Free(a);
  heap.Free(c);
  // a, b and c are one block again: a request for all three fits in it and
  // lands where a was.
  const std::size_t merged = heap.TotalFree() - tail;
  EXPECT_GE(merged, 3u * 100u + 2u * Heap::kHeaderSize);
  void* big = heap.TryAllocate(merged);
  EXPECT_EQ(big, a);
  heap.Free(big);
  heap.Free(guard);
  EXPECT_EQ(heap.TotalFree(), fresh);
  EXPECT_EQ(heap.LargestFree(), fresh);
}

TEST(HeapTest, FragmentedHeapHasLessInOneBlockThanInTotal) {
  Heap heap(8192);
  std::vector<void*> blocks;
  while (void* p = heap.TryAllocate(200)) blocks.push_back(p);
  // The last block stays, so that no hole joins the free end of the heap.
  for (std::size_t i = 0; i + 1 < blocks.size(); i += 2) heap.Free(blocks[i]);
  EXPECT_GT(heap.TotalFree(), 5 * heap.LargestFree());
  EXPECT_GE(heap.LargestFree(), 200u);
  // First fit: a block of the largest free size succeeds, one byte more not.
  EXPECT_EQ(heap.TryAllocate(heap.LargestFree() + 1), nullptr);
  void* p = heap.TryAllocate(heap.LargestFree());
  EXPECT_EQ(p, blocks[0]);
}

TEST(HeapTest, ResetGivesBackEverything) {
  Heap heap(4096);
  const std::size_t fresh = heap.TotalFree();
  // The pointers are dropped on purpose: Reset reclaims the blocks without a Free for each, and
  // any pointer from before it is dead.
  for (int i = 0; i < 10; ++i) heap.TryAllocate(50);
  heap.Reset();
  EXPECT_EQ(heap.TotalFree(), fresh);
  EXPECT_EQ(heap.LargestFree(), fresh);
  EXPECT_NE(heap.TryAllocate(fresh), nullptr);
}

TEST(HeapTest, MemoryResourceThrowsWhenFull) {
  Heap heap(1024);
  std::pmr::memory_resource& r = heap;
  void* p = r.allocate(100, 8);
  EXPECT_TRUE(Aligned(p));
  // The memory_resource interface must throw on failure, where TryAllocate returns null.
  EXPECT_THROW((void)r.allocate(4096, 8), std::bad_alloc);
  r.deallocate(p, 100, 8);
  const std::size_t before = heap.TotalFree();
  {
    std::pmr::vector<int> v(&heap);
    v.assign(50, 7);
    // The vector must be destroyed before the final check, hence the inner scope; its destructor
    // returns the block to the heap.
    EXPECT_LE(heap.TotalFree(), before - 50 * sizeof(int));
  }
  EXPECT_EQ(heap.TotalFree(), before);
}

// Pages of this process in memory, from /proc/self/statm.
std::size_t ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  unsigned long size = 0, resident = 0;
  const int got = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  return got == 2 ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// The default heap is a quarter of the physical memory within its bounds,
// reserved and not touched: making it, using a little of it and resetting it
// costs a few pages, not the region.
TEST(HeapTest, TheDefaultHeapIsReservedNotTouched) {
  const std::size_t size = Heap::DefaultSize();
  EXPECT_GE(size, Heap::kSmallestDefault);
  EXPECT_LE(size, Heap::kLargestDefault);
  const auto physical = static_cast<std::size_t>(::sysconf(_SC_PHYS_PAGES)) *
                        static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  if (physical / 4 >= Heap::kSmallestDefault && physical / 4 <= Heap::kLargestDefault) {
    EXPECT_EQ(size, physical / 4);
  }
  const std::size_t before = ResidentBytes();
  std::string error;
  std::unique_ptr<Heap> heap = Heap::CreateForProgram(0, &error);
  ASSERT_TRUE(heap) << error;
  EXPECT_EQ(heap->Size(), size);
  for (int i = 0; i < 100; ++i) ASSERT_NE(heap->TryAllocate(1000), nullptr);
  heap->Reset();
  EXPECT_LT(ResidentBytes() - std::min(before, ResidentBytes()), std::size_t{4} << 20);
}

TEST(HeapTest, AHeapTheSystemCannotGiveIsAnErrorWithItsSize) {
  std::string error;
  EXPECT_FALSE(Heap::CreateForProgram(std::size_t{1} << 60, &error));
  EXPECT_NE(error.find("cannot reserve a heap of"), std::string::npos) << error;
}

TEST(HeapTest, ParseHeapSize) {
  struct Case {
    const char* text;
    std::size_t bytes;
  };
  // Zero is the result for a bad text as well as for "0", so a caller cannot tell them apart. The
  // last two rows overflow in different places: the first in its digits, the second when
  // 99999999999999999, which fits in 64 bits, is multiplied by 2^30.
  const Case cases[] = {
      {"65536", 65536},
      {"640K", 640u << 10},
      {"640k", 640u << 10},
      {"64M", 64u << 20},
      {"1G", 1u << 30},
      {"0", 0},
      {"", 0},
      {"K", 0},
      {"12Q", 0},
      {"12KB", 0},
      {"-5", 0},
      {" 5", 0},
      {"99999999999999999999999", 0},
      {"99999999999999999G", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHeapSize(c.text), c.bytes) << '"' << c.text << '"';
  EXPECT_EQ(ParseHeapSize(nullptr), 0u);
}

TEST(HeapDeathTest, FreeOfAForeignOrFreedBlockAborts) {
  Heap heap(4096);
  int local = 0;
  EXPECT_DEATH(heap.Free(&local), "not a block in use");
  void* p = heap.TryAllocate(64);
  void* q = heap.TryAllocate(64);  // keeps p's header out of a merged free block
  (void)q;
  heap.Free(p);
  EXPECT_DEATH(heap.Free(p), "not a block in use");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(HeapDeathTest, UseAfterFreeIsReportedUnderAddressSanitizer) {
  if (!kAddressSanitizer) GTEST_SKIP() << "needs AddressSanitizer";
  Heap heap(4096);
  // volatile keeps the compiler from dropping the stores, which nothing reads back.
  auto* p = static_cast<volatile char*>(heap.TryAllocate(64));
  p[0] = 'x';
  heap.Free(const_cast<char*>(p));
  // AddressSanitizer gives this report for memory poisoned by hand, so Free has to poison the
  // block it takes back. Offset 10 lies inside the freed 64 bytes.
  EXPECT_DEATH(p[10] = 'y', "use-after-poison");
}

}  // namespace
}  // namespace vexo::platform
