#include "platform/graphics/display/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/unique_fd.h"

namespace vexo::platform {
namespace {

// Opens `path` for writing without waiting: a FIFO without a reader is
// refused at once rather than waited on for ever. A regular file is emptied.
UniqueFd OpenForWriting(const std::string& path, struct stat& st, std::string* error) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd) {
    if (error) {
      *error = path + ": " + (errno == ENXIO ? "a FIFO that nobody reads" : std::strerror(errno));
    }
    return fd;
  }
  if (::fstat(fd.get(), &st) != 0 || (S_ISREG(st.st_mode) && ::ftruncate(fd.get(), 0) != 0) ||
      ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    fd.reset();
  }
  return fd;
}

// libpng's failures come back to EncodePng, which reports them; nothing of
// libpng's own is written to the standard error.
[[noreturn]] void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Writes the PNG to `f`; false when libpng or the writing fails.
bool EncodePng(std::FILE* f, const IndexedImage& image, const std::vector<png_color>& palette) {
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
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, image.pixels.data() +
                           static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const IndexedImage& image, std::string* error) {
  struct stat st {};
  UniqueFd fd = OpenForWriting(path, st, error);
  if (!fd) return false;
  std::vector<png_color> palette;
  for (const Rgb& c : image.palette) palette.push_back(png_color{c.r, c.g, c.b});
  std::FILE* f = ::fdopen(fd.get(), "wb");
  if (f == nullptr) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  fd.release();  // the stream owns it now
  errno = 0;
  const bool encoded = EncodePng(f, image, palette);
  const int writeErrno = errno;
  const bool closed = std::fclose(f) == 0;
  if (encoded && closed) return true;
  if (error) {
    const int e = !encoded ? writeErrno : errno;
    *error = path + ": " + (e != 0 ? std::strerror(e) : "cannot write the PNG");
  }
  // A file is written whole or not at all: what was begun goes again (the
  // file itself where the name is a link to it), if it is still the file
  // that was opened.
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::canonical(path, ec);
  struct stat now {};
  if (S_ISREG(st.st_mode) && !ec && ::lstat(file.c_str(), &now) == 0 && now.st_dev == st.st_dev &&
      now.st_ino == st.st_ino) {
    ::unlink(file.c_str());
  }
  return false;
}

}  // namespace vexo::platform
