/*
 * Unpacks CGA screen memory into one palette index per byte, top row first, taking size and
 * palette from the BIOS mode and finding each row's start through CgaRowOffset.
 */
#include "platform/graphics/cga_render.h"

namespace vexo::platform {
namespace {

// Colours of the PC palette that the CGA shows.
constexpr Rgb kBlack{0, 0, 0}, kWhite{0xFF, 0xFF, 0xFF}, kLightGrey{0xAA, 0xAA, 0xAA};
constexpr Rgb kLightCyan{0x55, 0xFF, 0xFF}, kLightMagenta{0xFF, 0x55, 0xFF};
constexpr Rgb kCyan{0x00, 0xAA, 0xAA}, kRed{0xAA, 0x00, 0x00};

}  // namespace

IndexedImage RenderCga(const CgaMemory& memory, std::uint8_t biosMode) {
  IndexedImage img;
  int bpp = BitsPerPixel(biosMode);
  img.width = bpp == 1 ? 640 : 320;
  img.height = kCgaRows;
  if (biosMode == bios_mode::kCga640) {
    img.palette = {kBlack, kWhite};
  } else if (biosMode == bios_mode::kCga320Mono) {
    img.palette = {kBlack, kCyan, kRed, kLightGrey};
  } else {
    img.palette = {kBlack, kLightCyan, kLightMagenta, kWhite};
  }
  // The loops below write kCgaRowBytes * perByte pixels a row through a bare pointer, so that
  // product must equal the width.
  img.pixels.resize(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height));
  std::uint8_t* out = img.pixels.data();
  int perByte = 8 / bpp;
  int mask = (1 << bpp) - 1;
  for (int y = 0; y < img.height; ++y) {
    const std::uint8_t* row = memory.data() + CgaRowOffset(y);
    for (int i = 0; i < kCgaRowBytes; ++i) {
      std::uint8_t b = row[i];
      // The leftmost pixel sits in the highest bits: at two bits a pixel the shifts are 6, 4, 2,
      // 0, so byte 0x1B gives indices 0, 1, 2, 3.
      for (int p = 0; p < perByte; ++p) {
        *out++ = static_cast<std::uint8_t>((b >> (8 - bpp * (p + 1))) & mask);
      }
    }
  }
  return img;
}

}  // namespace vexo::platform
