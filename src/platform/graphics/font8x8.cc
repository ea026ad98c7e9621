/*
 * Turns a PSF console font into 256 glyphs of 8x8 pixels, indexed by code page 437 byte.
 * LoadFont8x8 reads the whole file into memory and hands the bytes to ParsePsfFont, which tells
 * the two PSF versions apart by their magic number and checks the header. The font's Unicode table
 * is then walked glyph by glyph and its code points are noted in a GlyphMap; without a table,
 * glyph numbers stand for the bytes themselves. Build copies the glyphs last, so a malformed table
 * gives no font rather than a partial one.
 */
#include "platform/graphics/font8x8.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/video/cp437.h"

namespace vexo::platform {
namespace {

constexpr std::uint8_t kPsf1Magic0 = 0x36, kPsf1Magic1 = 0x04;
constexpr std::uint8_t kPsf1Mode512 = 0x01, kPsf1ModeHasTable = 0x02;
constexpr std::uint32_t kPsf2Magic = 0x864AB572;
constexpr std::uint32_t kPsf2HasTable = 0x01;
constexpr std::size_t kMaxFontBytes = 1u << 20;

// Reads a little-endian number. The caller makes sure that at + 4 bytes exist. Going through
// uint8_t keeps a byte such as 0x86 from being sign-extended over the other bits where char is
// signed.
std::uint32_t Le32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

// The code page 437 bytes by the character they show, sorted for lookup.
struct ByUnicode {
  std::array<std::pair<char32_t, std::uint8_t>, 256> entries;
  ByUnicode() {
    for (int c = 0; c < 256; ++c) {
      entries[static_cast<std::size_t>(c)] = {Cp437ToUnicode(static_cast<std::uint8_t>(c)),
                                              static_cast<std::uint8_t>(c)};
    }
    // Pairs sort by character, then by byte, so bytes that show the same character end up side by
    // side; Note relies on that.
    std::sort(entries.begin(), entries.end());
  }
};

// Which glyph each code page 437 byte shows: found through the Unicode table.
struct GlyphMap {
  std::array<int, 256> glyphOf;
  GlyphMap() { glyphOf.fill(-1); }
  // Gives glyph `glyph` to every byte that shows `u`. A character outside code page 437 matches no
  // entry and changes nothing.
  void Note(char32_t u, int glyph) {
    // Built and sorted on the first call, then shared by all maps.
    static const ByUnicode byUnicode;
    // Byte 0 is the lowest second value, so the search lands on the first entry for `u`.
    auto it = std::lower_bound(byUnicode.entries.begin(), byUnicode.entries.end(),
                               std::pair<char32_t, std::uint8_t>{u, 0});
    for (; it != byUnicode.entries.end() && it->first == u; ++it) {
      // The first glyph to claim a byte keeps it; later glyphs with the same character are
      // ignored.
      if (glyphOf[it->second] < 0) glyphOf[it->second] = glyph;
    }
  }
};

// PSF1 table: per glyph, 16-bit code points up to 0xFFFF; 0xFFFE starts
// sequences, which are skipped.
bool ReadPsf1Table(std::string_view t, int glyphs, GlyphMap& map) {
  std::size_t p = 0;
  for (int g = 0; g < glyphs; ++g) {
    bool inSequence = false;
    for (;;) {
      // Each glyph's list needs its own 0xFFFF, so a table that ends early fails the whole font.
      if (p + 2 > t.size()) return false;
      unsigned u = static_cast<std::uint8_t>(t[p]) |
                   static_cast<unsigned>(static_cast<std::uint8_t>(t[p + 1])) << 8;
      p += 2;
      if (u == 0xFFFF) break;
      if (u == 0xFFFE) {
        // Stays set until the glyph's 0xFFFF, so the code points of all its sequences are passed
        // over.
        inSequence = true;
        continue;
      }
      if (!inSequence) map.Note(static_cast<char32_t>(u), g);
    }
  }
  return true;
}

// PSF2 table: per glyph, UTF-8 code points up to 0xFF; 0xFE starts sequences.
bool ReadPsf2Table(std::string_view t, int glyphs, GlyphMap& map) {
  std::size_t p = 0;
  for (int g = 0; g < glyphs; ++g) {
    bool inSequence = false;
    for (;;) {
      if (p >= t.size()) return false;
      auto b = static_cast<std::uint8_t>(t[p]);
      if (b == 0xFF) {
        ++p;
        break;
      }
      if (b == 0xFE) {
        inSequence = true;
        ++p;
        continue;
      }
      // The lead byte gives the UTF-8 length, 0 for a byte that cannot start a character. For E2
      // 96 88 the length is 3: 0xE2 & 0x0F is 2, then 0x96 adds 0x16 to make 0x96, and 0x88 adds 8
      // to make 0x2588.
      int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
      if (len == 0 || p + static_cast<std::size_t>(len) > t.size()) return false;
      char32_t u = len == 1 ? b : static_cast<char32_t>(b & (0x7F >> len));
      for (int i = 1; i < len; ++i)
        u = u << 6 | (static_cast<std::uint8_t>(t[p + static_cast<std::size_t>(i)]) & 0x3F);
      p += static_cast<std::size_t>(len);
      if (!inSequence) map.Note(u, g);
    }
  }
  return true;
}

// Every glyph number in the map must lie inside `glyphBytes`; the table readers and the no-table
// loops keep to the font's glyph count. Bytes still at -1 keep the zeroed, blank glyph.
Font8x8 Build(std::string_view glyphBytes, const GlyphMap& map) {
  Font8x8 font;
  for (std::size_t c = 0; c < 256; ++c) {
    int g = map.glyphOf[c];
    if (g < 0) continue;
    std::memcpy(font.glyphs[c].data(), glyphBytes.data() + static_cast<std::size_t>(g) * 8, 8);
  }
  return font;
}

}  // namespace

std::optional<Font8x8> ParsePsfFont(std::string_view b) {
  GlyphMap map;
  if (b.size() >= 4 && static_cast<std::uint8_t>(b[0]) == kPsf1Magic0 &&
      static_cast<std::uint8_t>(b[1]) == kPsf1Magic1) {
    auto mode = static_cast<std::uint8_t>(b[2]);
    auto height = static_cast<std::uint8_t>(b[3]);
    int glyphs = mode & kPsf1Mode512 ? 512 : 256;
    // Four header bytes, then 8 bytes a glyph: the table starts at 2052 for 256 glyphs, at 4100
    // for 512.
    std::size_t glyphEnd = 4 + static_cast<std::size_t>(glyphs) * 8;
    if (height != 8 || b.size() < glyphEnd) return std::nullopt;
    std::string_view glyphBytes = b.substr(4, glyphEnd - 4);
    if (mode & kPsf1ModeHasTable) {
      if (!ReadPsf1Table(b.substr(glyphEnd), glyphs, map)) return std::nullopt;
    } else {
      for (int g = 0; g < 256; ++g) map.glyphOf[static_cast<std::size_t>(g)] = g;
    }
    return Build(glyphBytes, map);
  }
  if (b.size() >= 32 && Le32(b, 0) == kPsf2Magic) {
    std::uint32_t headerSize = Le32(b, 8), flags = Le32(b, 12), count = Le32(b, 16);
    std::uint32_t charSize = Le32(b, 20), height = Le32(b, 24), width = Le32(b, 28);
    // The order matters: headerSize is compared with the file size before the subtraction, which
    // would otherwise wrap round. Dividing the remaining bytes by 8 avoids multiplying an
    // unchecked count.
    if (height != 8 || width != 8 || charSize != 8 || count == 0 || count > 65536 ||
        headerSize < 32 || headerSize > b.size() || (b.size() - headerSize) / 8 < count) {
      return std::nullopt;
    }
    std::size_t glyphEnd = headerSize + static_cast<std::size_t>(count) * 8;
    std::string_view glyphBytes = b.substr(headerSize, glyphEnd - headerSize);
    if (flags & kPsf2HasTable) {
      if (!ReadPsf2Table(b.substr(glyphEnd), static_cast<int>(count), map)) return std::nullopt;
    } else {
      // A font of fewer than 256 glyphs leaves the remaining bytes blank.
      for (std::uint32_t g = 0; g < 256 && g < count; ++g) map.glyphOf[g] = static_cast<int>(g);
    }
    return Build(glyphBytes, map);
  }
  return std::nullopt;
}

std::optional<Font8x8> LoadFont8x8(const std::string& path, std::string* error) {
  // gzread reads plain files unchanged, so one path serves both forms.
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) {
    if (error) *error = "cannot open the font " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes;
  std::vector<char> chunk(16384);
  for (;;) {
    int n = gzread(f, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (n < 0) {
      gzclose(f);
      if (error) *error = "cannot read the font " + path;
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
    // Bounds the memory a file can take up once unpacked: reading stops at most one chunk past 1
    // MiB, and what was read so far is parsed.
    if (bytes.size() > kMaxFontBytes) break;
  }
  gzclose(f);
  auto font = ParsePsfFont(bytes);
  if (!font && error) *error = "the font " + path + " is not an 8x8 PSF font";
  return font;
}

}  // namespace vexo::platform
