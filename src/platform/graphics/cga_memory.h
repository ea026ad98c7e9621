#pragma once
// The CGA screen memory as programs and the snapshot file see it: 16 KB, the
// even pixel rows from offset 0 and the odd rows from offset 0x2000, 80 bytes
// a row. In the 640x200 mode a byte holds eight one-bit pixels, in the 320x200
// modes four two-bit pixels; the leftmost pixel is always in the highest bits.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexo::platform {

inline constexpr std::size_t kCgaMemorySize = 0x4000;
inline constexpr int kCgaRowBytes = 80;
inline constexpr int kCgaRows = 200;
inline constexpr std::size_t kCgaOddBank = 0x2000;

// BIOS video modes that matter here.
namespace bios_mode {
inline constexpr std::uint8_t kText80 = 3;      // 80x25 colour text
inline constexpr std::uint8_t kCga320 = 4;      // 320x200, four colours
inline constexpr std::uint8_t kCga320Mono = 5;  // 320x200, four colours, no colour burst
inline constexpr std::uint8_t kCga640 = 6;      // 640x200, two colours
}  // namespace bios_mode

// True for the three CGA graphics modes.
inline bool IsCgaGraphicsMode(std::uint8_t biosMode) {
  return biosMode == bios_mode::kCga320 || biosMode == bios_mode::kCga320Mono ||
         biosMode == bios_mode::kCga640;
}
// Bits a pixel in a CGA graphics mode (1 in mode 6, 2 in modes 4 and 5).
inline int BitsPerPixel(std::uint8_t biosMode) { return biosMode == bios_mode::kCga640 ? 1 : 2; }

// Offset of pixel row y (0..199) in the screen memory.
constexpr std::size_t CgaRowOffset(int y) {
  return static_cast<std::size_t>(y / 2) * kCgaRowBytes +
         static_cast<std::size_t>(y % 2) * kCgaOddBank;
}

using CgaMemory = std::array<std::uint8_t, kCgaMemorySize>;

// The value (0..1 or 0..3) of pixel (x, y) with `bpp` bits a pixel; the caller
// keeps x and y on the screen.
inline int CgaPixel(const CgaMemory& m, int bpp, int x, int y) {
  int perByte = 8 / bpp;
  std::uint8_t b = m[CgaRowOffset(y) + static_cast<std::size_t>(x / perByte)];
  int shift = 8 - bpp * (x % perByte + 1);
  return (b >> shift) & ((1 << bpp) - 1);
}

inline void SetCgaPixel(CgaMemory& m, int bpp, int x, int y, int value) {
  int perByte = 8 / bpp;
  std::uint8_t& b = m[CgaRowOffset(y) + static_cast<std::size_t>(x / perByte)];
  int shift = 8 - bpp * (x % perByte + 1);
  int mask = ((1 << bpp) - 1) << shift;
  b = static_cast<std::uint8_t>((b & ~mask) | ((value << shift) & mask));
}

// What a program hands the resident for a capture: the BIOS video mode and,
// in a CGA graphics mode, the screen memory.
struct VideoState {
  std::uint8_t mode = bios_mode::kText80;
  const CgaMemory* memory = nullptr;  // null outside the graphics modes
};

}  // namespace vexo::platform
