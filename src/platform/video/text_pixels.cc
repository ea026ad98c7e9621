/*
 * Loads a PC screen font and renders a whole text screen with it as an RGB picture. LoadPsfFont
 * reads the file, takes the glyph layout from either header form and keeps 256 glyphs; DrawScreen
 * needs such a font and passes it to DrawCellPixels for each cell.
 */
#include "platform/video/text_pixels.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace vexo::platform {

namespace {

constexpr int kCp437Glyphs = 256;

// The whole content of a file, gunzipped when it is gzip data (zlib reads
// plain files unchanged).
bool ReadMaybeGzipped(const std::string& path, std::vector<std::uint8_t>& bytes,
                      std::string* error) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::uint8_t chunk[16384];
  int n;
  while ((n = gzread(f, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  // gzread gives 0 at the end of the data and a negative number on an error, so the last n tells
  // them apart.
  bool ok = n == 0;
  gzclose(f);
  if (!ok) *error = path + ": cannot be read as a font";
  return ok;
}

// Reads little-endian: the bytes 72 B5 4A 86 give 0x864AB572. The caller checks that four bytes
// are there.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace

std::optional<BitmapFont> LoadPsfFont(const std::string& path, std::string* error) {
  std::vector<std::uint8_t> b;
  if (!ReadMaybeGzipped(path, b, error)) return std::nullopt;
  BitmapFont font;
  std::size_t offset = 0;
  int width = kGlyphWidth;
  std::size_t glyphBytes = 0;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {  // PSF 1
    // This header has no width field, so width keeps its 8.
    font.count = (b[2] & 0x01) ? 512 : 256;
    font.height = b[3];
    glyphBytes = font.height;
    offset = 4;
  } else if (b.size() >= 32 && Le32(b, 0) == 0x864AB572u) {  // PSF 2
    offset = Le32(b, 8);
    font.count = static_cast<int>(Le32(b, 16));
    glyphBytes = Le32(b, 20);
    font.height = static_cast<int>(Le32(b, 24));
    width = static_cast<int>(Le32(b, 28));
  } else {
    *error = path + ": not a PC screen font (PSF)";
    return std::nullopt;
  }
  // At 8 pixels a row is one byte, so an 8x16 glyph must take exactly 16 bytes.
  if (width != kGlyphWidth || font.height < 1 || font.height > 32 ||
      glyphBytes != static_cast<std::size_t>(font.height) || font.count < kCp437Glyphs ||
      offset + glyphBytes * static_cast<std::size_t>(font.count) > b.size()) {
    *error = path + ": not a font of 256 glyphs 8 pixels wide";
    return std::nullopt;
  }
  // A cell's character is one byte, so glyphs from 256 up could not be reached.
  font.count = kCp437Glyphs;
  font.rows.assign(b.begin() + static_cast<std::ptrdiff_t>(offset),
                   b.begin() + static_cast<std::ptrdiff_t>(offset + glyphBytes * kCp437Glyphs));
  return font;
}

// With a 16-line font at scale 2 the picture is 1280 x 800.
Picture DrawScreen(const TextScreen& screen, const BitmapFont& font, int scale) {
  Picture p;
  p.width = kScreenColumns * kGlyphWidth * scale;
  p.height = kScreenRows * font.height * scale;
  p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
  const PixelView<Rgb> view{p.pixels.data(), p.width, p.width, p.height};
  const PicturePlace place{0, 0, scale};
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenColumns; ++col) {
      DrawCellPixels(view, place, col, row, screen.at(col, row), font, kPcPalette);
    }
  }
  return p;
}

}  // namespace vexo::platform
