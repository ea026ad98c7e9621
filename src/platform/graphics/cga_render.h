#pragma once
// The CGA screen memory as the monitor shows it: one palette index a pixel,
// at the mode's own resolution (640x200 or 320x200), with the palette of the
// mode (black and white in the two-colour mode; the BIOS's default four
// colours in the 320x200 modes).

#include <array>
#include <cstdint>
#include <vector>

#include "platform/graphics/cga_memory.h"
#include "platform/video/palette.h"  // Rgb

namespace vexo::platform {

struct IndexedImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // row by row, one palette index each
  std::vector<Rgb> palette;
};

// The screen of a CGA graphics mode (4, 5 or 6) as an image.
IndexedImage RenderCga(const CgaMemory& memory, std::uint8_t biosMode);

}  // namespace vexo::platform
