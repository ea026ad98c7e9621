// The window's 32-bit pixels and the picture's RGB pixels are drawn by two
// paths of the same cell drawing: they must give the same pixels at every
// scale, for whole cells and for cells cut at the edge of the view, with and
// without the cursor.
#include "platform/video/text_pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vexo::platform {
namespace {

std::uint32_t Packed(Rgb c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

BitmapFont PatternFont() {
  BitmapFont font;
  font.count = 256;
  font.rows.resize(256 * 16);
  for (std::size_t i = 0; i < font.rows.size(); ++i) {
    font.rows[i] = static_cast<std::uint8_t>(i * 37 + 11);
  }
  return font;
}

TEST(TextPixels, ThirtyTwoBitPixelsAreTheRgbPixelsAtEveryScale) {
  const BitmapFont font = PatternFont();
  std::array<std::uint32_t, 16> packed{};
  for (int i = 0; i < 16; ++i) packed[i] = Packed(kPcPalette[i]);
  struct Case {
    const char* what;
    int left, top;  // where the picture stands: negative cuts the cells at the edge
    int width, height;
  };
  for (int scale = kMinPixelScale; scale <= kMaxPixelScale; ++scale) {
    const int w = 3 * kGlyphWidth * scale, h = 2 * 16 * scale;
    for (const Case& c :
         {Case{"whole cells", 0, 0, w, h}, Case{"cut at the left and top", -3, -5, w - 3, h - 5},
          Case{"cut at the right and bottom", 0, 0, w - 5, h - 3}}) {
      std::vector<std::uint32_t> window(static_cast<std::size_t>(c.width) * c.height, 0xDEADu);
      std::vector<Rgb> picture(window.size(), Rgb{1, 2, 3});
      const PixelView<std::uint32_t> wv{window.data(), c.width, c.width, c.height};
      const PixelView<Rgb> pv{picture.data(), c.width, c.width, c.height};
      const PicturePlace place{c.left, c.top, scale};
      for (int row = 1; row <= 2; ++row) {
        for (int col = 1; col <= 3; ++col) {
          const Cell cell{static_cast<std::uint8_t>(col * 71 + row * 13),
                          static_cast<std::uint8_t>(col * 0x35 + row * 0x1C)};
          const bool cursor = col == 2;
          DrawCellPixels(wv, place, col, row, cell, font, packed, cursor);
          DrawCellPixels(pv, place, col, row, cell, font, kPcPalette, cursor);
        }
      }
      int differing = 0;
      for (std::size_t i = 0; i < window.size(); ++i) differing += window[i] != Packed(picture[i]);
      EXPECT_EQ(differing, 0) << "scale " << scale << ", " << c.what;
    }
  }
}

}  // namespace
}  // namespace vexo::platform
