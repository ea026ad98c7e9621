#include "platform/memory/heap_claim.h"

#include <cstdio>
#include <cstdlib>

namespace vexo::platform {

bool HeapClaim::Take(std::size_t bytes) {
  const std::size_t block = Heap::BlockBytes(bytes);
  if (counted_ + block <= room_) {
    counted_ += block;
    return true;
  }
  Settle();
  if (block <= room_) {
    counted_ = block;
    return true;
  }
  void* p = heap_.TryAllocate(bytes);
  if (p == nullptr) return false;
  taken_.push_back(p);
  return true;
}

void HeapClaim::Settle() {
  if (counted_ != 0) {
    // Room was left for them in the one free block: this cannot fail.
    void* p = heap_.TryAllocate(counted_ - Heap::kHeaderSize);
    if (p == nullptr) {
      std::fputs("heap claim: the counted blocks no longer fit\n", stderr);
      std::abort();
    }
    taken_.push_back(p);
    counted_ = 0;
  }
  // Blocks are counted while the heap has a single free block: each would be
  // split off its front in turn, up to its whole size.
  const std::size_t free = heap_.TotalFree();
  room_ = free == heap_.LargestFree() ? free + Heap::kHeaderSize : 0;
}

void HeapClaim::Release() {
  for (void* p : taken_) heap_.Free(p);
  taken_.clear();
  counted_ = 0;
  room_ = 0;
}

}  // namespace vexo::platform
