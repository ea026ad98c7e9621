#pragma once
// The 8x8 font of the graphics library's text output, read at run time from
// the console font that Debian's console-setup-linux installs (a PSF file,
// usually gzipped). Glyphs are indexed by the code page 437 byte; characters
// the font lacks stay blank.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexo::platform {

inline constexpr std::string_view kDefaultFont8x8 = "/usr/share/consolefonts/Uni2-VGA8.psf.gz";

struct Font8x8 {
  // Eight rows a glyph, the leftmost pixel in the highest bit.
  std::array<std::array<std::uint8_t, 8>, 256> glyphs{};
};

// Decodes a PSF (version 1 or 2) font of 8x8 glyphs with its Unicode table,
// given as the uncompressed bytes. Nothing for a malformed file or another size.
std::optional<Font8x8> ParsePsfFont(std::string_view bytes);
// Reads and decodes the font file at `path` (gzipped or plain). On failure,
// `error` says why.
std::optional<Font8x8> LoadFont8x8(const std::string& path, std::string* error);

}  // namespace vexo::platform
