#include "tools/render/screen_image.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/video/cp437.h"

namespace vexo::render {

namespace {

constexpr int kGlyphWidth = 8;
constexpr int kCp437Glyphs = 256;

void AppendSgr(std::string& out, std::uint8_t attr) {
  const platform::Rgb& fg = platform::kPcPalette[attr & 0x0F];
  const platform::Rgb& bg = platform::kPcPalette[attr >> 4];
  char sgr[64];
  std::snprintf(sgr, sizeof sgr, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", fg.r, fg.g, fg.b, bg.r, bg.g,
                bg.b);
  out += sgr;
}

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
  bool ok = n == 0;
  gzclose(f);
  if (!ok) *error = path + ": cannot be read as a font";
  return ok;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

struct PngFile {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngFile() {
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (file != nullptr) std::fclose(file);
  }
};

}  // namespace

std::string ScreenText(const platform::TextScreen& screen, bool colours) {
  std::string out;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    int last = -1;
    for (int col = 1; col <= platform::kScreenColumns; ++col) {
      const platform::Cell& c = screen.at(col, row);
      if (colours && c.attr != last) {
        AppendSgr(out, c.attr);
        last = c.attr;
      }
      platform::AppendUtf8(out, platform::Cp437ToUnicode(c.ch));
    }
    if (colours) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

std::optional<BitmapFont> LoadPsfFont(const std::string& path, std::string* error) {
  std::vector<std::uint8_t> b;
  if (!ReadMaybeGzipped(path, b, error)) return std::nullopt;
  BitmapFont font;
  std::size_t offset = 0;
  int width = kGlyphWidth;
  std::size_t glyphBytes = 0;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {  // PSF 1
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
  if (width != kGlyphWidth || font.height < 1 || font.height > 32 ||
      glyphBytes != static_cast<std::size_t>(font.height) || font.count < kCp437Glyphs ||
      offset + glyphBytes * static_cast<std::size_t>(font.count) > b.size()) {
    *error = path + ": not a font of 256 glyphs 8 pixels wide";
    return std::nullopt;
  }
  font.count = kCp437Glyphs;
  font.rows.assign(b.begin() + static_cast<std::ptrdiff_t>(offset),
                   b.begin() + static_cast<std::ptrdiff_t>(offset + glyphBytes * kCp437Glyphs));
  return font;
}

Picture DrawScreen(const platform::TextScreen& screen, const BitmapFont& font, int scale) {
  Picture p;
  p.width = platform::kScreenColumns * kGlyphWidth * scale;
  p.height = platform::kScreenRows * font.height * scale;
  p.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int col = 1; col <= platform::kScreenColumns; ++col) {
      const platform::Cell& c = screen.at(col, row);
      const platform::Rgb fg = platform::kPcPalette[c.attr & 0x0F];
      const platform::Rgb bg = platform::kPcPalette[c.attr >> 4];
      const std::uint8_t* glyph = &font.rows[static_cast<std::size_t>(c.ch) * font.height];
      for (int gy = 0; gy < font.height; ++gy) {
        for (int gx = 0; gx < kGlyphWidth; ++gx) {
          bool on = (glyph[gy] >> (7 - gx)) & 1;
          int x0 = ((col - 1) * kGlyphWidth + gx) * scale;
          int y0 = ((row - 1) * font.height + gy) * scale;
          for (int sy = 0; sy < scale; ++sy) {
            platform::Rgb* line = &p.pixels[static_cast<std::size_t>(y0 + sy) * p.width];
            for (int sx = 0; sx < scale; ++sx) line[x0 + sx] = on ? fg : bg;
          }
        }
      }
    }
  }
  return p;
}

bool WritePng(const Picture& picture, const std::string& path, std::string* error) {
  PngFile out;
  out.file = std::fopen(path.c_str(), "wb");
  if (out.file == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (out.png != nullptr) out.info = png_create_info_struct(out.png);
  if (out.png == nullptr || out.info == nullptr) {
    *error = "not enough memory for the PNG writer";
    return false;
  }
  // libpng reports its failures by a jump back here; nothing above holds a
  // resource that the jump would skip.
  if (setjmp(png_jmpbuf(out.png))) {
    *error = path + ": the PNG could not be written";
    return false;
  }
  png_init_io(out.png, out.file);
  png_set_IHDR(out.png, out.info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(out.png, out.info);
  static_assert(sizeof(platform::Rgb) == 3, "pixels are RGB triples");
  for (int y = 0; y < picture.height; ++y) {
    auto* row = const_cast<png_bytep>(reinterpret_cast<const png_byte*>(&picture.at(0, y)));
    png_write_row(out.png, row);
  }
  png_write_end(out.png, nullptr);
  if (std::fflush(out.file) != 0 || std::ferror(out.file)) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace vexo::render
