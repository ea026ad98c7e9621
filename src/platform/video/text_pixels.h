#pragma once
// The colour text screen as the PC's video adapter draws it in pixels: each
// cell the 8-pixel-wide glyph of its CP437 byte from a bitmap font, set
// pixels in the foreground colour, the others in the background colour (bit 7
// of the attribute gives a bright background: blinking is off), every font
// pixel drawn as a square of `scale` x `scale` pixels. The cursor is the
// adapter's underline. One drawing for every device that shows pixels (the
// PNG of `vexo --render`, the window), so that they show the same pixels.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/video/palette.h"
#include "platform/video/text_screen.h"

namespace vexo::platform {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kMinPixelScale = 1;
inline constexpr int kMaxPixelScale = 8;

// A bitmap font: `count` glyphs of width 8 and `height` rows, one byte a row,
// the leftmost pixel in the top bit; glyph i is the CP437 character i.
struct BitmapFont {
  int height = 16;
  int count = 0;
  std::vector<std::uint8_t> rows;  // count * height bytes
};

// The font the Debian package console-data installs: 8x16, CP437 order.
inline constexpr const char* kVgaFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

// Loads a PC screen font (PSF 1 or 2, gzip-compressed or not). Gives nothing
// and the reason in `error` when the file cannot be read or is not such a font
// of at least 256 glyphs 8 pixels wide.
std::optional<BitmapFont> LoadPsfFont(const std::string& path, std::string* error);

// The scan lines of a cell the text cursor covers. The colour text mode's
// cursor of a 16-line cell is lines 13 and 14: the two lines above the last.
struct CursorLines {
  int first = 13, last = 14;
};
inline constexpr CursorLines CursorLinesOf(int fontHeight) {
  return CursorLines{std::max(0, fontHeight - 3), std::max(0, fontHeight - 2)};
}

// A rectangle of pixels to draw into: `pixels` is its top-left pixel and
// `pitch` the number of pixels from the start of one row to the next.
template <class Pixel>
struct PixelView {
  Pixel* pixels = nullptr;
  std::ptrdiff_t pitch = 0;
  int width = 0, height = 0;
};

// Where the 640 x (25 * font height) picture of the screen stands in a view,
// and at which scale.
struct PicturePlace {
  int left = 0, top = 0;
  int scale = 1;
};

namespace text_pixels_detail {

// Four 32-bit pixels at a time. A glyph row is chosen from its foreground and
// background lane by lane, in registers, and stored straight into the scan
// line: building it in memory first and copying it made every copy wait for
// the stores just made.
using PixelLanes = std::uint32_t __attribute__((vector_size(16)));

// For lane group k of a glyph row at scale S: the font bit of each lane.
template <int S>
constexpr PixelLanes LaneBits(int k) {
  return PixelLanes{0x80u >> (4 * k / S), 0x80u >> ((4 * k + 1) / S), 0x80u >> ((4 * k + 2) / S),
                    0x80u >> ((4 * k + 3) / S)};
}

template <int S>
inline void StoreGlyphRow(std::uint32_t* to, unsigned bits, std::uint32_t fg, std::uint32_t bg) {
  const PixelLanes row = PixelLanes{} + bits;
  const PixelLanes fgLanes = PixelLanes{} + fg;
  const PixelLanes bgLanes = PixelLanes{} + bg;
  [&]<int... K>(std::integer_sequence<int, K...>) {
    (
        [&] {
          constexpr PixelLanes kBits = LaneBits<S>(K);
          // All ones in the lanes whose pixel is set.
          const auto set = reinterpret_cast<PixelLanes>((row & kBits) != 0);
          const PixelLanes pixels = (fgLanes & set) | (bgLanes & ~set);
          __builtin_memcpy(to + 4 * K, &pixels, sizeof pixels);
        }(),
        ...);
  }
  (std::make_integer_sequence<int, 2 * S>{});
}

// One cell at scale S (a constant, so that the loops over a glyph row's
// pixels are unrolled): the rows yFrom..yTo and columns xFrom..xTo of the
// view, of the cell whose top left is at (x0, y0).
template <int S, class Pixel>
void DrawCellAtScale(const PixelView<Pixel>& view, int x0, int y0, int xFrom, int xTo, int yFrom,
                     int yTo, Pixel fg, Pixel bg, const std::uint8_t* glyph, int height,
                     CursorLines lines, bool cursor) {
  constexpr int kWidth = kGlyphWidth * S;
  const bool whole = xFrom == x0 && xTo == x0 + kWidth;
  for (int gy = 0; gy < height; ++gy) {
    const int top = y0 + gy * S;
    if (top + S <= yFrom || top >= yTo) continue;
    const bool underline = cursor && gy >= lines.first && gy <= lines.last;
    const unsigned bits = underline ? 0xFFu : glyph[gy];
    if constexpr (std::is_same_v<Pixel, std::uint32_t>) {
      if (whole) {
        const int yEnd = std::min(top + S, yTo);
        for (int y = std::max(top, yFrom); y < yEnd; ++y) {
          StoreGlyphRow<S>(view.pixels + static_cast<std::ptrdiff_t>(y) * view.pitch + x0, bits, fg,
                           bg);
        }
        continue;
      }
    }
    // One scan line of the glyph row, then the same for each of its S lines.
    Pixel line[kWidth];
    for (int gx = 0; gx < kGlyphWidth; ++gx) {
      const Pixel p = (bits >> (7 - gx)) & 1u ? fg : bg;
      for (int sx = 0; sx < S; ++sx) line[gx * S + sx] = p;
    }
    for (int y = std::max(top, yFrom); y < std::min(top + S, yTo); ++y) {
      Pixel* to = view.pixels + static_cast<std::ptrdiff_t>(y) * view.pitch;
      if (whole) {
        std::copy(line, line + kWidth, to + x0);
      } else {
        std::copy(line + (xFrom - x0), line + (xTo - x0), to + xFrom);
      }
    }
  }
}

}  // namespace text_pixels_detail

// Draws cell (col, row) of the picture placed at `place` into `view`; pixels
// that fall outside the view are left alone. `palette` holds the 16 PC colours
// in the view's pixel format. With `cursor`, the cursor's lines are drawn in
// the foreground colour over the glyph.
// Preconditions: the font has 256 glyphs; kMinPixelScale <= scale <= kMaxPixelScale.
template <class Pixel>
void DrawCellPixels(const PixelView<Pixel>& view, const PicturePlace& place, int col, int row,
                    Cell cell, const BitmapFont& font, const std::array<Pixel, 16>& palette,
                    bool cursor = false) {
  const int s = place.scale;
  const int x0 = place.left + (col - 1) * kGlyphWidth * s;
  const int y0 = place.top + (row - 1) * font.height * s;
  const int xFrom = std::max(x0, 0), xTo = std::min(x0 + kGlyphWidth * s, view.width);
  const int yFrom = std::max(y0, 0), yTo = std::min(y0 + font.height * s, view.height);
  if (xFrom >= xTo || yFrom >= yTo) return;
  const Pixel fg = palette[cell.attr & 0x0F];
  const Pixel bg = palette[cell.attr >> 4];
  const std::uint8_t* glyph = &font.rows[static_cast<std::size_t>(cell.ch) * font.height];
  const CursorLines lines = CursorLinesOf(font.height);
  auto draw = [&](auto scale) {
    text_pixels_detail::DrawCellAtScale<decltype(scale)::value>(
        view, x0, y0, xFrom, xTo, yFrom, yTo, fg, bg, glyph, font.height, lines, cursor);
  };
  switch (s) {
    case 1: draw(std::integral_constant<int, 1>{}); break;
    case 2: draw(std::integral_constant<int, 2>{}); break;
    case 3: draw(std::integral_constant<int, 3>{}); break;
    case 4: draw(std::integral_constant<int, 4>{}); break;
    case 5: draw(std::integral_constant<int, 5>{}); break;
    case 6: draw(std::integral_constant<int, 6>{}); break;
    case 7: draw(std::integral_constant<int, 7>{}); break;
    default: draw(std::integral_constant<int, kMaxPixelScale>{}); break;
  }
}

// The screen as pixels: 640 * scale by (25 * font height) * scale, rows top to
// bottom, each pixel one RGB triple. The cursor is not drawn.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  const Rgb& at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};
Picture DrawScreen(const TextScreen& screen, const BitmapFont& font, int scale);

}  // namespace vexo::platform
