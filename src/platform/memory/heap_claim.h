#pragma once
// A claim on the heap: blocks counted against it as TryAllocate would take
// them one by one, without their bytes being written. A reader that hands
// each line on as soon as it is read leaves the heap as a reader that keeps
// every line would leave it: the same free bytes after each block, and the
// same block at which no room is left.
//
// While the heap has a single free block with room to spare, a claim only
// adds up the sizes of the blocks (Heap::BlockBytes) and takes them as one
// block when Settle is called or the room runs short: each of the blocks
// would have been split off that free block in turn, so one block of their
// sum takes exactly the same bytes. Near the end of the room, or when the
// heap has more than one free block, each block is taken for itself, so that
// the first one that does not fit fails as TryAllocate fails. Only the
// headers of the blocks taken are written: the pages of the rest are never
// touched.
//
// Nothing else may keep blocks of the heap while a claim holds counted bytes
// it has not taken: blocks allocated meanwhile are given back before the next
// Take or Settle. Release (or the destructor) gives everything back.

#include <cstddef>
#include <vector>

#include "platform/memory/heap.h"

namespace vexo::platform {

class HeapClaim {
 public:
  explicit HeapClaim(Heap& heap) : heap_(heap) {}
  ~HeapClaim() { Release(); }
  HeapClaim(const HeapClaim&) = delete;
  HeapClaim& operator=(const HeapClaim&) = delete;

  // Counts a block of `bytes` against the heap; false, and nothing counted,
  // when TryAllocate(bytes) would give nullptr now.
  bool Take(std::size_t bytes);
  // Takes every block counted so far, so that the heap's figures (TotalFree,
  // LargestFree) count them.
  void Settle();
  // Gives every block back to the heap.
  void Release();

 private:
  Heap& heap_;
  std::size_t counted_ = 0;  // bytes of the blocks counted and not taken
  std::size_t room_ = 0;     // bytes the counted blocks may reach: 0 to take each one
  std::vector<void*> taken_;
};

}  // namespace vexo::platform
