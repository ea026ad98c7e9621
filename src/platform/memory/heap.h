#pragma once
// The program's heap: one region handed out first fit, with freed blocks
// coalesced with their neighbours. It reports the figures the program tests
// before it allocates (all free bytes together, the largest free block) and is
// given back to its start-up state in one step before each document.
//
// Invariants: every block lies inside the region; free blocks never touch each
// other (they are merged); TotalFree() == Size() - bytes in use - headers.
// Reset() voids every allocation made before it: callers drop all pointers
// into the heap first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>

namespace vexo::platform {

class Heap final : public std::pmr::memory_resource {
 public:
  static constexpr std::size_t kDefaultSize = 64u << 20;  // 64 MiB
  static constexpr std::size_t kAlignment = 16;

  // The region must be had: a failure to reserve it aborts with a message.
  explicit Heap(std::size_t bytes = kDefaultSize);
  // A heap of `bytes`, or nothing when the system cannot give the region.
  static std::unique_ptr<Heap> Create(std::size_t bytes);
  ~Heap() override;
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // A block of at least `bytes` bytes aligned to kAlignment, or nullptr when no
  // free block is large enough. Zero bytes gives a valid, minimal block.
  void* TryAllocate(std::size_t bytes) noexcept;
  // Gives a block back; nullptr is ignored. The block must come from this heap.
  void Free(void* p) noexcept;

  // All free bytes together (what a request could use if they were one block).
  std::size_t TotalFree() const { return totalFree_; }
  // The largest request that would succeed now.
  std::size_t LargestFree() const;
  // The region's size in bytes.
  std::size_t Size() const { return size_; }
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

  struct Block;
  std::byte* region_ = nullptr;
  std::size_t size_ = 0;
  std::size_t totalFree_ = 0;
  Block* freeList_ = nullptr;  // address order
};

// Parses a heap size such as "65536", "640K", "64M" or "1G". Gives 0 for text
// that is not a size.
std::size_t ParseHeapSize(const char* text);

}  // namespace vexo::platform
