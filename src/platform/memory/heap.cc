#include "platform/memory/heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

namespace {

// A block is its header, one word, and then its payload, which is aligned to
// kAlignment; the block's size, header included, is a multiple of it. The
// header of a free block holds its size, and its payload begins with the link
// to the next free block. The header of a block in use also holds the in-use
// mark and check bits taken from its address, so that giving back a pointer
// that is not a live block of this heap is caught.
constexpr std::size_t kHeader = Heap::kHeaderSize;
constexpr std::size_t kMinBlock = Heap::kAlignment;  // a header and a link
constexpr std::size_t kInUse = 1;
constexpr std::size_t kCheckBits = 0xFFFF'0000'0000'000Eu;
constexpr std::size_t kSizeBits = 0x0000'FFFF'FFFF'FFF0u;
constexpr std::size_t kLargestRegion = std::size_t{1} << 47;

static_assert(sizeof(std::size_t) == 8 && sizeof(void*) == 8);
static_assert(kHeader + sizeof(void*) <= kMinBlock);
static_assert(Heap::BlockBytes(0) == kMinBlock && Heap::BlockBytes(9) == 32);

std::size_t& HeadOf(std::byte* block) {
  return *std::launder(reinterpret_cast<std::size_t*>(block));
}
std::size_t SizeOf(std::byte* block) { return HeadOf(block) & kSizeBits; }
std::byte* Payload(std::byte* block) { return block + kHeader; }

std::size_t CheckBitsOf(const std::byte* block) {
  auto a = reinterpret_cast<std::uintptr_t>(block);
  a ^= a >> 21;
  a *= 0x9E3779B97F4A7C15u;
  return a & kCheckBits;
}

// Free payloads are made unreadable under AddressSanitizer, so a use after
// Free is reported where it happens; the link of a free block is opened only
// while the heap itself reads or writes it.
void Poison(const std::byte* from, std::size_t bytes) {
#if defined(VEXO_HEAP_ASAN)
  ASAN_POISON_MEMORY_REGION(from, bytes);
#else
  (void)from;
  (void)bytes;
#endif
}
void Unpoison(const std::byte* from, std::size_t bytes) {
#if defined(VEXO_HEAP_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(from, bytes);
#else
  (void)from;
  (void)bytes;
#endif
}

std::byte* NextFree(std::byte* block) {
  std::byte* next;
  Unpoison(Payload(block), sizeof next);
  std::memcpy(&next, Payload(block), sizeof next);
  Poison(Payload(block), sizeof next);
  return next;
}
void SetNextFree(std::byte* block, std::byte* next) {
  Unpoison(Payload(block), sizeof next);
  std::memcpy(Payload(block), &next, sizeof next);
  Poison(Payload(block), sizeof next);
}

// Reserves `size` bytes of address space, not touched: the pages come as they
// are first written. nullptr when the system refuses.
std::byte* ReserveRegion(std::size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p != MAP_FAILED) ::madvise(p, size, MADV_HUGEPAGE);
  return p == MAP_FAILED ? nullptr : static_cast<std::byte*>(p);
}

[[noreturn]] void BadFree(const void* p) {
  std::fprintf(stderr, "heap: Free of %p, which is not a block in use of this heap\n", p);
  std::abort();
}

}  // namespace

std::size_t Heap::RegionSize(std::size_t bytes) {
  return std::clamp(bytes & ~(kAlignment - 1), 2 * kMinBlock, kLargestRegion);
}

Heap::Heap(std::size_t bytes) {
  size_ = RegionSize(bytes);
  region_ = ReserveRegion(size_);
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
  std::byte* region = ReserveRegion(size);
  if (region == nullptr) return nullptr;
  return std::unique_ptr<Heap>(new Heap(region, size, Reserved{}));
}

std::size_t Heap::DefaultSize() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return kSmallestDefault;
  const auto physical = static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
  return std::clamp(physical / 4, kSmallestDefault, kLargestDefault);
}

std::unique_ptr<Heap> Heap::CreateForProgram(std::size_t requested, std::string* error) {
  if (requested != 0) {
    std::unique_ptr<Heap> heap = Create(requested);
    if (!heap && error != nullptr) {
      *error = "cannot reserve a heap of " + std::to_string(requested) + " bytes";
    }
    return heap;
  }
  // A limit on the address space (ulimit -v) may refuse the default.
  for (std::size_t size = DefaultSize();; size /= 2) {
    if (std::unique_ptr<Heap> heap = Create(size)) return heap;
    if (size / 2 < kSmallestDefault) {
      if (error != nullptr) *error = "cannot reserve a heap of " + std::to_string(size) + " bytes";
      return nullptr;
    }
  }
}

Heap::~Heap() {
  Unpoison(base_, touched_);
  ::munmap(region_, size_);
}

void Heap::Reset() {
  // The first payload is aligned: the region starts on a page, the header
  // one word before the payload.
  base_ = region_ + (kAlignment - kHeader);
  span_ = (size_ - (kAlignment - kHeader)) & ~(kAlignment - 1);
  Unpoison(base_, touched_);
  HeadOf(base_) = span_;
  SetNextFree(base_, nullptr);
  freeList_ = base_;
  totalFree_ = span_ - kHeader;
  // Only what blocks ever reached is marked: the rest of a large region was
  // never handed out, and marking it would touch its shadow pages.
  Poison(Payload(base_) + sizeof(std::byte*),
         touched_ > kHeader + sizeof(std::byte*) ? touched_ - kHeader - sizeof(std::byte*) : 0);
}

void* Heap::TryAllocate(std::size_t bytes) noexcept {
  if (bytes > span_) return nullptr;
  const std::size_t need = BlockBytes(bytes);
  std::byte* prev = nullptr;
  for (std::byte* b = freeList_; b != nullptr; prev = b, b = NextFree(b)) {
    const std::size_t size = SizeOf(b);
    if (size < need) continue;
    std::byte* rest = NextFree(b);
    std::size_t taken = size;
    if (size - need >= kMinBlock) {
      // Split: the tail stays free in b's place in the list. Free bytes drop by
      // the block taken, header included.
      std::byte* tail = b + need;
      Unpoison(tail, kHeader);
      HeadOf(tail) = size - need;
      SetNextFree(tail, rest);
      rest = tail;
      taken = need;
      totalFree_ -= need;
    } else {
      totalFree_ -= size - kHeader;
    }
    if (prev != nullptr) {
      SetNextFree(prev, rest);
    } else {
      freeList_ = rest;
    }
    HeadOf(b) = taken | kInUse | CheckBitsOf(b);
    touched_ = std::max(touched_, static_cast<std::size_t>(b - base_) + taken);
    Unpoison(Payload(b), taken - kHeader);
    return Payload(b);
  }
  return nullptr;
}

void Heap::Free(void* p) noexcept {
  if (p == nullptr) return;
  auto* at = static_cast<std::byte*>(p);
  if (at < base_ + kHeader || at >= base_ + span_ ||
      (reinterpret_cast<std::uintptr_t>(at) & (kAlignment - 1)) != 0) {
    BadFree(p);
  }
  std::byte* b = at - kHeader;
  const std::size_t head = HeadOf(b);
  const std::size_t size = head & kSizeBits;
  if ((head & kInUse) == 0 || (head & kCheckBits) != CheckBitsOf(b) || size < kMinBlock ||
      size > static_cast<std::size_t>(base_ + span_ - b)) {
    BadFree(p);
  }
  HeadOf(b) = size;
  totalFree_ += size - kHeader;

  std::byte* prev = nullptr;
  std::byte* next = freeList_;
  while (next != nullptr && next < b) {
    prev = next;
    next = NextFree(next);
  }
  SetNextFree(b, next);
  if (prev != nullptr) {
    SetNextFree(prev, b);
  } else {
    freeList_ = b;
  }
  if (next != nullptr && b + SizeOf(b) == next) {
    HeadOf(b) = SizeOf(b) + SizeOf(next);
    SetNextFree(b, NextFree(next));
    totalFree_ += kHeader;
  }
  if (prev != nullptr && prev + SizeOf(prev) == b) {
    HeadOf(prev) = SizeOf(prev) + SizeOf(b);
    SetNextFree(prev, NextFree(b));
    totalFree_ += kHeader;
    b = prev;
  }
  // The payload, link aside, up to where blocks in use ever reached.
  const std::size_t end = std::min(static_cast<std::size_t>(b - base_) + SizeOf(b), touched_);
  const std::size_t from = static_cast<std::size_t>(b - base_) + kHeader + sizeof(std::byte*);
  if (end > from) Poison(base_ + from, end - from);
}

std::size_t Heap::LargestFree() const {
  std::size_t largest = 0;
  for (std::byte* b = freeList_; b != nullptr; b = NextFree(b)) {
    largest = std::max(largest, SizeOf(b) - kHeader);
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
