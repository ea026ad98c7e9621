#pragma once
// The 80x25 text screen as authors put it in their documentation: UTF-8 text
// with SGR colours (or plain), and a PNG picture drawn with a bitmap font in
// the 16 PC colours. The cursor is not drawn.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/video/palette.h"
#include "platform/video/text_screen.h"

namespace vexo::render {

// 25 rows of 80 cells, each row ending "\n". With colours, each change of
// attribute is one SGR sequence in direct colour (38;2 and 48;2, the PC's own
// RGB values, bright backgrounds as the screen shows them), and each row ends
// with the reset "\e[0m".
std::string ScreenText(const platform::TextScreen& screen, bool colours);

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

// The screen as pixels: 640 * scale by (25 * font height) * scale, rows top to
// bottom, each pixel one RGB triple.
struct Picture {
  int width = 0, height = 0;
  std::vector<platform::Rgb> pixels;
  const platform::Rgb& at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};
Picture DrawScreen(const platform::TextScreen& screen, const BitmapFont& font, int scale);

// Writes the picture as an 8-bit RGB PNG; false and the reason on failure.
bool WritePng(const Picture& picture, const std::string& path, std::string* error);

}  // namespace vexo::render
