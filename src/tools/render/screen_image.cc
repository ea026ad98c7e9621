#include "tools/render/screen_image.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/video/cp437.h"

namespace vexo::render {

namespace {

void AppendSgr(std::string& out, std::uint8_t attr) {
  const platform::Rgb& fg = platform::kPcPalette[attr & 0x0F];
  const platform::Rgb& bg = platform::kPcPalette[attr >> 4];
  char sgr[64];
  std::snprintf(sgr, sizeof sgr, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", fg.r, fg.g, fg.b, bg.r, bg.g,
                bg.b);
  out += sgr;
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
