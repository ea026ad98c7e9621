#include "platform/graphics/display/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/in_place_file.h"

namespace vexo::platform {
namespace {

// libpng's failures come back to EncodePng, which reports them; nothing of
// libpng's own is written to the standard error.
[[noreturn]] void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// What EncodePng writes: 8-bit palette indices (with their palette) or 8-bit
// RGB triples, `rowBytes` a row, the rows one after the other.
struct PngRows {
  int width = 0, height = 0;
  int colourType = PNG_COLOR_TYPE_PALETTE;
  const std::vector<png_color>* palette = nullptr;
  const png_byte* pixels = nullptr;
  std::size_t rowBytes = 0;
};

// Writes the PNG to `f`; false when libpng or the writing fails.
bool EncodePng(std::FILE* f, const PngRows& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // libpng reports its failures by a long jump back here; nothing with a
  // destructor lives in this function.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width),
               static_cast<png_uint_32>(rows.height), 8, rows.colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (rows.palette != nullptr) {
    png_set_PLTE(png, info, rows.palette->data(), static_cast<int>(rows.palette->size()));
  }
  png_write_info(png, info);
  for (int y = 0; y < rows.height; ++y) {
    png_write_row(png, rows.pixels + static_cast<std::size_t>(y) * rows.rowBytes);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WriteRows(const std::string& path, const PngRows& rows, std::string* error) {
  return WriteFileInPlace(
      path, [&](std::FILE* f) { return EncodePng(f, rows); }, error);
}

}  // namespace

bool WritePng(const std::string& path, const IndexedImage& image, std::string* error) {
  std::vector<png_color> palette;
  for (const Rgb& c : image.palette) palette.push_back(png_color{c.r, c.g, c.b});
  return WriteRows(path,
                   PngRows{image.width, image.height, PNG_COLOR_TYPE_PALETTE, &palette,
                           image.pixels.data(), static_cast<std::size_t>(image.width)},
                   error);
}

bool WritePng(const std::string& path, const Picture& picture, std::string* error) {
  static_assert(sizeof(Rgb) == 3, "pixels are RGB triples");
  return WriteRows(path,
                   PngRows{picture.width, picture.height, PNG_COLOR_TYPE_RGB, nullptr,
                           reinterpret_cast<const png_byte*>(picture.pixels.data()),
                           static_cast<std::size_t>(picture.width) * sizeof(Rgb)},
                   error);
}

}  // namespace vexo::platform
