#pragma once
// The program's heap: one region handed out first fit, with freed blocks
// coalesced with their neighbours. It reports the figures the program tests
// before it allocates (all free bytes together, the largest free block) and is
// given back to its start-up state in one step before each document.
//
// The region is reserved from the system, not touched: pages are taken as the
// blocks on them are first used, so a large heap costs only what documents use.
// Each block carries a header of kHeaderSize bytes before it.
//
// Invariants: every block lies inside the region; free blocks never touch each
// other (they are merged); TotalFree() == the region's usable bytes - bytes in
// use - headers. Reset() voids every allocation made before it: callers drop
// all pointers into the heap first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>

namespace vexo::platform {

class Heap final : public std::pmr::memory_resource {
 public:
  static constexpr std::size_t kAlignment = 16;
  static constexpr std::size_t kHeaderSize = 8;
  // The smallest default, and the one where the physical memory is not known.
  static constexpr std::size_t kSmallestDefault = 64u << 20;
  // The largest default: its byte counts have nine digits, as many as the
  // status window has room for beside their labels.
  static constexpr std::size_t kLargestDefault = 953u << 20;

  // The region must be had: a failure to reserve it aborts with a message.
  explicit Heap(std::size_t bytes);
  // A heap of `bytes`, or nothing when the system cannot give the region.
  static std::unique_ptr<Heap> Create(std::size_t bytes);
  // The default size: a quarter of the physical memory, so that documents of
  // today's sizes load (a section takes about 1.5 times its size, so one of
  // 600 MB fits in the largest default), between kSmallestDefault and
  // kLargestDefault.
  static std::size_t DefaultSize();
  // The program's heap: `requested` bytes, or with 0 the default, halved until
  // the system gives it (never below kSmallestDefault). Nothing when it cannot
  // be had; `error` then says why.
  static std::unique_ptr<Heap> CreateForProgram(std::size_t requested, std::string* error);
  ~Heap() override;
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // A block of at least `bytes` bytes aligned to kAlignment, or nullptr when no
  // free block is large enough. Zero bytes gives a valid, minimal block.
  void* TryAllocate(std::size_t bytes) noexcept;
  // The bytes a block for a request of `bytes` takes from a free block when it
  // is split off one: its header included, rounded up to kAlignment.
  static constexpr std::size_t BlockBytes(std::size_t bytes) {
    const std::size_t need = (bytes + kHeaderSize + kAlignment - 1) & ~(kAlignment - 1);
    return need < kAlignment ? kAlignment : need;
  }
  // Gives a block back; nullptr is ignored. The block must come from this heap.
  void Free(void* p) noexcept;

  // All free bytes together (what a request could use if they were one block).
  std::size_t TotalFree() const { return totalFree_; }
  // The largest request that would succeed now.
  std::size_t LargestFree() const;
  // The region's size in bytes.
  std::size_t Size() const { return size_; }
  // Bytes the region can hand out in blocks, headers included.
  std::size_t Usable() const { return span_; }
  // Back to one free block covering the whole region.
  void Reset();

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override;  // throws std::bad_alloc
  void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  struct Reserved {};
  Heap(std::byte* region, std::size_t size, Reserved);
  static std::size_t RegionSize(std::size_t bytes);

  std::byte* region_ = nullptr;
  std::size_t size_ = 0;
  std::byte* base_ = nullptr;  // the first block's header
  std::size_t span_ = 0;       // bytes of blocks from base_ on
  std::size_t totalFree_ = 0;
  std::byte* freeList_ = nullptr;  // the first free block, in address order
  std::size_t touched_ = 0;        // bytes from base_ that blocks in use ever reached
};

// Parses a heap size such as "65536", "640K", "64M" or "1G". Gives 0 for text
// that is not a size.
std::size_t ParseHeapSize(const char* text);

}  // namespace vexo::platform
