/*
 * Implements the drawing library on top of an in-memory CGA screen. InitGraph picks a mode from a
 * registered driver, clears the memory and resets the drawing state; mode_ being set is what marks
 * graphics as started. Lines, circles and text all end in PutPixel, which clips to the screen and
 * wraps the colour, so the shapes themselves do no clipping. GetImage reads the same memory back
 * as a packed block, and Present hands it to the attached display. Setup errors and a missing font
 * go into error_ for GraphResult, while drawing before InitGraph aborts.
 */
#include "platform/graphics/graphics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vexo::platform {
namespace {

// The CGA modes: four palettes of the 320x200 four-colour mode and the
// 640x200 two-colour mode. A 640x200 pixel is 5/12 as wide as it is high on
// a 4:3 screen, a 320x200 pixel 5/6.
constexpr GraphMode kCgaModes[] = {
    {0, "CGA 320x200, 4 colours, palette 0", 320, 200, bios_mode::kCga320, 4, 5, 6},
    {1, "CGA 320x200, 4 colours, palette 1", 320, 200, bios_mode::kCga320, 4, 5, 6},
    {2, "CGA 320x200, 4 colours, palette 2", 320, 200, bios_mode::kCga320, 4, 5, 6},
    {3, "CGA 320x200, 4 colours, palette 3", 320, 200, bios_mode::kCga320, 4, 5, 6},
    {4, "CGA 640x200, 2 colours", 640, 200, bios_mode::kCga640, 2, 5, 12},
};

// The driver only refers to the mode table; both have static storage, so the pointers that
// Graphics keeps to them stay valid.
constexpr GraphDriver kCga{"CGA", kCgaDriverNumber, kCgaModes};
// Linked in beside the CGA driver, but there is no EGA or VGA adapter on this
// machine: starting it reports that none was found.
constexpr GraphDriver kEgaVga{"EGAVGA", 9, {}};

// A call the library's contract does not allow: a fault of the program.
[[noreturn]] void Fatal(const char* operation, const char* why) {
  std::fprintf(stderr, "Graphics error: %s: %s\n", operation, why);
  std::abort();
}

}  // namespace

const GraphDriver& CgaDriver() { return kCga; }
const GraphDriver& EgaVgaDriver() { return kEgaVga; }

Graphics::Graphics(std::string fontPath) : fontPath_(std::move(fontPath)) {}

// Keeps the driver's address, not a copy, so the driver must outlive this object. The duplicate
// check comes first: registering a known number again succeeds even when the table is full, and
// takes no second slot.
int Graphics::RegisterDriver(const GraphDriver& driver) {
  if (FindDriver(driver.number) != nullptr) return driver.number;
  if (drivers_.size() >= kMaxDrivers) {
    error_ = graph_error::kTooManyDrivers;
    return graph_error::kTooManyDrivers;
  }
  drivers_.push_back(&driver);
  return driver.number;
}

const GraphDriver* Graphics::FindDriver(int number) const {
  for (const GraphDriver* d : drivers_) {
    if (d->number == number) return d;
  }
  return nullptr;
}

// On failure the previous driver and mode stay in force, and the screen memory is untouched.
// Detection rewrites `driver` and `mode` before the lookup, so the caller sees 1 and 4 even if the
// CGA driver was never registered.
void Graphics::InitGraph(int& driver, int& mode, std::string_view /*path*/) {
  if (driver == kDetect) {
    // The emulated adapter is a CGA: its driver and its highest resolution.
    driver = kCgaDriverNumber;
    mode = kCgaHiMode;
  }
  const GraphDriver* d = FindDriver(driver);
  if (d == nullptr) {
    error_ = graph_error::kInvalidDriver;
    return;
  }
  if (d->modes.empty()) {
    error_ = graph_error::kNotDetected;
    return;
  }
  auto m = std::find_if(d->modes.begin(), d->modes.end(),
                        [&](const GraphMode& gm) { return gm.number == mode; });
  if (m == d->modes.end()) {
    error_ = graph_error::kInvalidMode;
    return;
  }
  driver_ = d;
  // Points into the driver's own mode table, so that table must stay in place while the mode is in
  // use.
  mode_ = &*m;
  memory_.fill(0);  // setting a graphics mode clears the screen
  // Needs mode_ set already: the default colour comes from the mode.
  GraphDefaults();
}

int Graphics::GraphResult() {
  int e = error_;
  error_ = graph_error::kOk;
  return e;
}

// Unlike the drawing calls, this reports a missing InitGraph through the error code instead of
// aborting. The default colour is 3 in the four-colour modes and 1 in the two-colour one.
void Graphics::GraphDefaults() {
  if (!Started()) {
    error_ = graph_error::kNotStarted;
    return;
  }
  colour_ = GetMaxColor();
  x_ = y_ = 0;
}

// Guards the mode_ and driver_ dereferences that follow it in the callers; it does not return when
// graphics is not started.
void Graphics::RequireStarted(const char* operation) const {
  if (!Started()) Fatal(operation, "the graphics system is not started");
}

int Graphics::GetMaxX() const {
  RequireStarted("GetMaxX");
  return mode_->width - 1;
}

int Graphics::GetMaxY() const {
  RequireStarted("GetMaxY");
  return mode_->height - 1;
}

int Graphics::GetMaxColor() const {
  RequireStarted("GetMaxColor");
  return mode_->colours - 1;
}

void Graphics::SetColor(int colour) {
  RequireStarted("SetColor");
  // Stored as given, so GetColor returns the same number; PutPixel wraps it when drawing.
  colour_ = colour;
}

void Graphics::PutPixel(int x, int y, int colour) {
  RequireStarted("PutPixel");
  // The clipping that all shapes rely on: pixels off the screen are dropped one by one.
  if (x < 0 || y < 0 || x >= mode_->width || y >= mode_->height) return;
  // A colour beyond the mode's range wraps into it (colour 11 is 1 in the
  // two-colour mode, 3 in the four-colour ones).
  SetCgaPixel(memory_, BitsPerPixel(mode_->biosMode), x, y, colour & (mode_->colours - 1));
}

int Graphics::GetPixel(int x, int y) const {
  RequireStarted("GetPixel");
  // Off the screen reads as 0, which cannot be told from a pixel of colour 0.
  if (x < 0 || y < 0 || x >= mode_->width || y >= mode_->height) return 0;
  return CgaPixel(memory_, BitsPerPixel(mode_->biosMode), x, y);
}

void Graphics::Plot(int x, int y) { PutPixel(x, y, colour_); }

// Bresenham's algorithm for all directions, both ends included. `err` weighs the x steps against
// the y steps, and a single pass may take both. From (0,0) to (3,1), err starts at 2 and the
// pixels are (0,0), (1,0), (2,1), (3,1). Equal end points draw one pixel.
void Graphics::Line(int x1, int y1, int x2, int y2) {
  RequireStarted("Line");
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plot(x1, y1);
    if (x1 == x2 && y1 == y2) break;
    // Both tests must use this value from before either step changes err.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void Graphics::Rectangle(int x1, int y1, int x2, int y2) {
  RequireStarted("Rectangle");
  Line(x1, y1, x2, y1);
  Line(x2, y1, x2, y2);
  Line(x2, y2, x1, y2);
  Line(x1, y2, x1, y1);
}

// Scales by the pixel's width over its height; adding half the divisor rounds the result. Radius
// 100 gives 1006 / 12 = 83 in 320x200 and 1012 / 24 = 42 in 640x200.
int Graphics::CircleYRadius(int r) const {
  RequireStarted("Circle");
  // Rounded to the nearest pixel.
  return (r * mode_->aspectX * 2 + mode_->aspectY) / (mode_->aspectY * 2);
}

void Graphics::Circle(int cx, int cy, int r) {
  RequireStarted("Circle");
  int rx = r, ry = CircleYRadius(r);
  // One computed point gives four pixels by symmetry about the centre.
  auto plot4 = [&](int x, int y) {
    Plot(cx + x, cy + y);
    Plot(cx - x, cy + y);
    Plot(cx + x, cy - y);
    Plot(cx - x, cy - y);
  };
  // A radius that rounds to no height is drawn as a flat line; radius 1 in 640x200 does this, as
  // 22 / 24 is 0.
  if (ry == 0) {
    Line(cx - rx, cy, cx + rx, cy);
    return;
  }
  // Midpoint ellipse: the flat region stepping x, then the steep one stepping y.
  const long long a2 = 1LL * rx * rx, b2 = 1LL * ry * ry;
  int x = 0, y = ry;
  // The sign of d tells whether the midpoint between the two candidate pixels lies inside the
  // ellipse (negative) or not. 64-bit arithmetic is used because the terms grow with the fourth
  // power of the radius.
  long long d = b2 - a2 * ry + a2 / 4;
  while (b2 * x < a2 * y) {
    plot4(x, y);
    ++x;
    if (d < 0) {
      d += b2 * (2 * x + 1);
    } else {
      --y;
      d += b2 * (2 * x + 1) - 2 * a2 * y;
    }
  }
  // Evaluated afresh for the steep region, where the midpoint lies half a pixel across and one row
  // nearer the centre. The x and y reached by the first loop carry over, so the two arcs join.
  d = b2 * (2 * x + 1) * (2 * x + 1) / 4 + a2 * (y - 1) * (y - 1) - a2 * b2;
  while (y >= 0) {
    plot4(x, y);
    --y;
    if (d > 0) {
      d += a2 * (1 - 2 * y);
    } else {
      ++x;
      d += b2 * (2 * x) + a2 * (1 - 2 * y);
    }
  }
}

void Graphics::MoveTo(int x, int y) {
  RequireStarted("MoveTo");
  x_ = x;
  y_ = y;
}

// The position moves to the end point even when that lies off the screen.
void Graphics::LineTo(int x, int y) {
  RequireStarted("LineTo");
  Line(x_, y_, x, y);
  x_ = x;
  y_ = y;
}

// Tries the file once and keeps the outcome: after a failure there is no second attempt and no
// second message, but each further call sets the error code again.
bool Graphics::EnsureFont() {
  if (!fontTried_) {
    fontTried_ = true;
    std::string why;
    font_ = LoadFont8x8(fontPath_, &why);
    if (!font_) std::fprintf(stderr, "Graphics error: %s\n", why.c_str());
  }
  if (!font_) error_ = graph_error::kFontNotFound;
  return font_.has_value();
}

void Graphics::OutTextXY(int x, int y, std::string_view text) {
  RequireStarted("OutTextXY");
  if (!EnsureFont()) return;
  for (unsigned char c : text) {
    const auto& glyph = font_->glyphs[c];
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        // The highest bit is the leftmost column: a row byte of 0x81 draws columns 0 and 7. Clear
        // bits leave the screen as it was.
        if (glyph[static_cast<std::size_t>(row)] & (0x80 >> col)) Plot(x + col, y + row);
      }
    }
    x += 8;
  }
}

std::string Graphics::GetModeName(int mode) const {
  RequireStarted("GetModeName");
  for (const GraphMode& m : driver_->modes) {
    if (m.number == mode) return std::string(m.name);
  }
  return "invalid mode";
}

std::string Graphics::GetDriverName() const {
  RequireStarted("GetDriverName");
  return std::string(driver_->name);
}

namespace {
struct Rect {
  int x1, y1, x2, y2;
};
// Lets callers name any two opposite corners, so widths and heights below come out positive.
Rect Normalised(int x1, int y1, int x2, int y2) {
  return Rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}
}  // namespace

// Rows are padded to whole bytes. At one bit a pixel, a rectangle 10 wide and 8 high takes 2 * 8 +
// 6 = 22 bytes. The rectangle is not clipped here, so the result also covers what GetImage stores
// after clipping.
std::size_t Graphics::ImageSize(int x1, int y1, int x2, int y2) const {
  RequireStarted("ImageSize");
  Rect r = Normalised(x1, y1, x2, y2);
  auto bits = static_cast<std::size_t>(r.x2 - r.x1 + 1) *
              static_cast<std::size_t>(BitsPerPixel(mode_->biosMode));
  std::size_t rowBytes = (bits + 7) / 8;
  return rowBytes * static_cast<std::size_t>(r.y2 - r.y1 + 1) + 6;
}

void Graphics::GetImage(int x1, int y1, int x2, int y2, std::span<std::uint8_t> block) const {
  RequireStarted("GetImage");
  Rect r = Normalised(x1, y1, x2, y2);
  // Clipped to the screen first; the size written into the block is that of the clipped rectangle.
  r.x1 = std::max(r.x1, 0);
  r.y1 = std::max(r.y1, 0);
  r.x2 = std::min(r.x2, mode_->width - 1);
  r.y2 = std::min(r.y2, mode_->height - 1);
  // A rectangle wholly off the screen comes out of the clipping with its corners crossed and
  // aborts, as does a block too small. The 2 taken off are the trailing bytes, which are never
  // written.
  if (r.x1 > r.x2 || r.y1 > r.y2 || block.size() < ImageSize(r.x1, r.y1, r.x2, r.y2) - 2) {
    Fatal("GetImage", "the rectangle does not fit the block");
  }
  int bpp = BitsPerPixel(mode_->biosMode);
  int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
  block[0] = static_cast<std::uint8_t>((w - 1) & 0xFF);
  block[1] = static_cast<std::uint8_t>((w - 1) >> 8);
  block[2] = static_cast<std::uint8_t>((h - 1) & 0xFF);
  block[3] = static_cast<std::uint8_t>((h - 1) >> 8);
  std::size_t rowBytes = (static_cast<std::size_t>(w) * static_cast<std::size_t>(bpp) + 7) / 8;
  std::uint8_t* out = block.data() + 4;
  int perByte = 8 / bpp;
  // When the left edge falls on a byte boundary, the screen's packing already matches the block's
  // and rows can be copied whole.
  bool aligned = r.x1 % perByte == 0;
  for (int y = r.y1; y <= r.y2; ++y, out += rowBytes) {
    const std::uint8_t* row = memory_.data() + CgaRowOffset(y);
    if (aligned) {
      // Whole bytes of the screen memory, unchanged (the last one masked to
      // the rectangle's own pixels).
      std::memcpy(out, row + r.x1 / perByte, rowBytes);
      // Unused bits at the end of the last byte: 10 pixels of one bit fill 2 bytes with 6 to
      // spare, and the mask keeps the top 2 bits.
      int spare = static_cast<int>(rowBytes * 8) - w * bpp;
      if (spare > 0)
        out[rowBytes - 1] = static_cast<std::uint8_t>(out[rowBytes - 1] & (0xFF << spare));
      continue;
    }
    // The pixels are OR-ed in below, so the row has to start at zero.
    std::memset(out, 0, rowBytes);
    for (int i = 0; i < w; ++i) {
      int v = CgaPixel(memory_, bpp, r.x1 + i, y);
      int bit = i * bpp;
      // Pixels fill each byte from the top: at two bits a pixel, pixel 1 has bit 2 and is shifted
      // left by 4.
      out[bit / 8] = static_cast<std::uint8_t>(out[bit / 8] | v << (8 - bpp - bit % 8));
    }
  }
}

// Registered drivers, the font, the attached display and any unread error are kept, so InitGraph
// can start again without registering anew.
void Graphics::CloseGraph() {
  if (display_ != nullptr) display_->Close();
  driver_ = nullptr;
  mode_ = nullptr;
}

void Graphics::Present() {
  if (display_ != nullptr && Started()) display_->Show(memory_, BiosMode());
}

// Replaces the whole screen but leaves mode, colour and position alone. It has to follow
// InitGraph, which would clear the loaded picture.
void Graphics::LoadScreenMemory(const CgaMemory& memory) {
  RequireStarted("LoadScreenMemory");
  memory_ = memory;
}

}  // namespace vexo::platform
