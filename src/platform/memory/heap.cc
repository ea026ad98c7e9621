#include "platform/memory/heap.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VEXO_HEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXO_HEAP_ASAN 1
#endif
#endif
#if defined(VEXO_HEAP_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace vexo::platform {

// Every block starts with this header. A free block links to the next free
// block by address; a block in use holds a check word instead, so that giving
// back a pointer that is not a live block of this heap is caught.
struct Heap::Block {
  std::size_t size;  // the whole block, header included; a multiple of kAlignment
  Block* next;       // free: the next free block; in use: the check word
};

namespace {

constexpr std::size_t kHeader = 16;
constexpr std::size_t kMinBlock = kHeader + Heap::kAlignment;
constexpr std::uintptr_t kInUseTag = 0x5645584F48454150u;  // marks a block in use

static_assert(sizeof(std::size_t) + sizeof(void*) <= kHeader);

// What a block in use holds in place of its link: its address scrambled.
void* CheckWord(const void* block) {
  return reinterpret_cast<void*>(kInUseTag ^ reinterpret_cast<std::uintptr_t>(block));
}

std::size_t RoundUp(std::size_t n) { return (n + Heap::kAlignment - 1) & ~(Heap::kAlignment - 1); }

std::byte* Payload(void* block) { return static_cast<std::byte*>(block) + kHeader; }

// Free payloads are made unreadable under AddressSanitizer, so a use after
// Free is reported where it happens.
void MarkFree(void* block, std::size_t size) {
#if defined(VEXO_HEAP_ASAN)
  ASAN_POISON_MEMORY_REGION(Payload(block), size - kHeader);
#else
  (void)block;
  (void)size;
#endif
}
void MarkUsable(void* payload, std::size_t bytes) {
#if defined(VEXO_HEAP_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(payload, bytes);
#else
  (void)payload;
  (void)bytes;
#endif
}

[[noreturn]] void BadFree(const void* p) {
  std::fprintf(stderr, "heap: Free of %p, which is not a block in use of this heap\n", p);
  std::abort();
}

}  // namespace

std::size_t Heap::RegionSize(std::size_t bytes) {
  return std::max(bytes & ~(kAlignment - 1), kMinBlock);
}

Heap::Heap(std::size_t bytes) {
  size_ = RegionSize(bytes);
  region_ = static_cast<std::byte*>(std::aligned_alloc(kAlignment, size_));
  if (region_ == nullptr) {
    std::fprintf(stderr, "heap: cannot reserve %zu bytes\n", size_);
    std::abort();
  }
  Reset();
}

Heap::Heap(std::byte* region, std::size_t size, Reserved) : region_(region), size_(size) {
  Reset();
}

std::unique_ptr<Heap> Heap::Create(std::size_t bytes) {
  const std::size_t size = RegionSize(bytes);
  auto* region = static_cast<std::byte*>(std::aligned_alloc(kAlignment, size));
  if (region == nullptr) return nullptr;
  return std::unique_ptr<Heap>(new Heap(region, size, Reserved{}));
}

Heap::~Heap() {
  MarkUsable(region_, size_);
  std::free(region_);
}

void Heap::Reset() {
  MarkUsable(region_, size_);
  freeList_ = new (region_) Block{size_, nullptr};
  totalFree_ = size_ - kHeader;
  MarkFree(freeList_, size_);
}

void* Heap::TryAllocate(std::size_t bytes) noexcept {
  if (bytes > size_) return nullptr;
  const std::size_t need = kHeader + std::max(RoundUp(bytes), kAlignment);
  Block* prev = nullptr;
  for (Block* b = freeList_; b != nullptr; prev = b, b = b->next) {
    if (b->size < need) continue;
    Block* rest = b->next;
    if (b->size - need >= kMinBlock) {
      // Split: the tail stays free in b's place in the list. Free bytes drop by
      // the block taken, header included.
      auto* tail = reinterpret_cast<Block*>(reinterpret_cast<std::byte*>(b) + need);
      MarkUsable(tail, kHeader);
      new (tail) Block{b->size - need, rest};
      rest = tail;
      b->size = need;
      totalFree_ -= need;
    } else {
      totalFree_ -= b->size - kHeader;
    }
    (prev != nullptr ? prev->next : freeList_) = rest;
    b->next = static_cast<Block*>(CheckWord(b));
    MarkUsable(Payload(b), b->size - kHeader);
    return Payload(b);
  }
  return nullptr;
}

void Heap::Free(void* p) noexcept {
  if (p == nullptr) return;
  auto* at = static_cast<std::byte*>(p);
  if (at < region_ + kHeader || at >= region_ + size_ ||
      (reinterpret_cast<std::uintptr_t>(at) & (kAlignment - 1)) != 0) {
    BadFree(p);
  }
  auto* b = reinterpret_cast<Block*>(at - kHeader);
  if (static_cast<void*>(b->next) != CheckWord(b)) BadFree(p);
  totalFree_ += b->size - kHeader;

  Block* prev = nullptr;
  Block* next = freeList_;
  while (next != nullptr && next < b) {
    prev = next;
    next = next->next;
  }
  b->next = next;
  (prev != nullptr ? prev->next : freeList_) = b;
  auto end = [](Block* x) { return reinterpret_cast<std::byte*>(x) + x->size; };
  if (next != nullptr && end(b) == reinterpret_cast<std::byte*>(next)) {
    b->size += next->size;
    b->next = next->next;
    totalFree_ += kHeader;
  }
  if (prev != nullptr && end(prev) == reinterpret_cast<std::byte*>(b)) {
    prev->size += b->size;
    prev->next = b->next;
    totalFree_ += kHeader;
    b = prev;
  }
  MarkFree(b, b->size);
}

std::size_t Heap::LargestFree() const {
  std::size_t largest = 0;
  for (const Block* b = freeList_; b != nullptr; b = b->next) {
    largest = std::max(largest, b->size - kHeader);
  }
  return largest;
}

void* Heap::do_allocate(std::size_t bytes, std::size_t alignment) {
  if (alignment > kAlignment) throw std::bad_alloc();
  void* p = TryAllocate(bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void Heap::do_deallocate(void* p, std::size_t, std::size_t) { Free(p); }

std::size_t ParseHeapSize(const char* text) {
  if (text == nullptr || !std::isdigit(static_cast<unsigned char>(*text))) return 0;
  std::size_t value = 0;
  const char* s = text;
  for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) {
    std::size_t digit = static_cast<std::size_t>(*s - '0');
    if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  int shift = 0;
  switch (std::toupper(static_cast<unsigned char>(*s))) {
    case '\0': break;
    case 'K':
      shift = 10;
      ++s;
      break;
    case 'M':
      shift = 20;
      ++s;
      break;
    case 'G':
      shift = 30;
      ++s;
      break;
    default: return 0;
  }
  if (*s != '\0') return 0;
  if (shift != 0 && value > (std::numeric_limits<std::size_t>::max() >> shift)) return 0;
  return value << shift;
}

}  // namespace vexo::platform
