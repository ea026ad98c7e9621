#pragma once
// Graphics: the graphics library of the suite. It draws into the emulated CGA
// screen memory (platform/graphics/cga_memory.h) and shows that memory on a
// GraphicsDisplay when the program presents it.
//
// Drivers are linked in and registered by the program before InitGraph. The
// adapter of this machine is the emulated CGA, so automatic detection (driver
// kDetect) chooses the CGA driver and its 640x200 two-colour mode.
//
// Call order: RegisterDriver (any number), InitGraph, then drawing, Present,
// GetImage in any order, CloseGraph. InitGraph after CloseGraph starts again.
// Drawing before a successful InitGraph is a broken program: the library
// writes its error and aborts.
//
// Errors are kept like the library's error code: the last failure is kept
// until GraphResult reads it, which sets it back to kOk.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/cga_memory.h"
#include "platform/graphics/display.h"
#include "platform/graphics/font8x8.h"

namespace vexo::platform {

namespace graph_error {
inline constexpr int kOk = 0;
inline constexpr int kNotStarted = -1;      // no InitGraph yet
inline constexpr int kNotDetected = -2;     // no adapter for the driver
inline constexpr int kInvalidDriver = -3;   // driver not registered
inline constexpr int kInvalidMode = -4;     // the driver has no such mode
inline constexpr int kFontNotFound = -5;    // the 8x8 font could not be read
inline constexpr int kTooManyDrivers = -6;  // the driver table is full
}  // namespace graph_error

// One graphics mode of a driver.
struct GraphMode {
  int number;
  std::string_view name;
  int width, height;
  std::uint8_t biosMode;
  int colours;
  // Pixel width over pixel height on a 4:3 screen, as a fraction.
  int aspectX, aspectY;
};

// A driver linked into the program.
struct GraphDriver {
  std::string_view name;
  int number;                        // what InitGraph is given to choose it
  std::span<const GraphMode> modes;  // empty: no adapter of its kind here
};

inline constexpr int kDetect = 0;
inline constexpr int kCgaDriverNumber = 1;
inline constexpr int kCgaHiMode = 4;

// The linked-in drivers.
const GraphDriver& CgaDriver();
const GraphDriver& EgaVgaDriver();

class Graphics {
 public:
  static constexpr int kMaxDrivers = 10;

  explicit Graphics(std::string fontPath = std::string(kDefaultFont8x8));

  // Shows the screen on `display` from now on (null: shown nowhere). The
  // display outlives the library or is detached first.
  void AttachDisplay(GraphicsDisplay* display) { display_ = display; }

  // Registers a linked-in driver: its number, or a negative error.
  int RegisterDriver(const GraphDriver& driver);
  // Starts graphics: `driver` and `mode` are updated to what was chosen
  // (driver kDetect detects). `path` is where drivers not linked in would be
  // looked for; there are none outside the program, so it is not used.
  void InitGraph(int& driver, int& mode, std::string_view path);
  // The error code since the last call, then kOk.
  int GraphResult();
  // The drawing state back to its defaults: colour the mode's highest,
  // position (0, 0). The screen stays as it is.
  void GraphDefaults();
  int GetMaxX() const;
  int GetMaxY() const;
  int GetMaxColor() const;
  void SetColor(int colour);
  int GetColor() const { return colour_; }
  void PutPixel(int x, int y, int colour);
  int GetPixel(int x, int y) const;
  void Line(int x1, int y1, int x2, int y2);
  void Rectangle(int x1, int y1, int x2, int y2);
  // A circle of radius `r` pixels across; its height is corrected for the
  // pixel aspect ratio, so that it looks round on a 4:3 screen.
  void Circle(int x, int y, int r);
  // The vertical radius that Circle draws for radius `r`.
  int CircleYRadius(int r) const;
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  int GetX() const { return x_; }
  int GetY() const { return y_; }
  // Text in the 8x8 font, (x, y) the top-left corner of the first character;
  // only the characters' own pixels are drawn. Bytes are code page 437.
  void OutTextXY(int x, int y, std::string_view text);
  std::string GetModeName(int mode) const;
  std::string GetDriverName() const;
  // Bytes of the get-image block of a rectangle: 4 bytes of size, the rows,
  // 2 bytes after them.
  std::size_t ImageSize(int x1, int y1, int x2, int y2) const;
  // Copies the rectangle into `block` as a get-image block: width - 1 and
  // height - 1 as 16-bit little-endian numbers, then the rows top to bottom,
  // each packed from the highest bit. The two bytes after the rows are left
  // as they are. `block` holds at least ImageSize - 2 bytes.
  void GetImage(int x1, int y1, int x2, int y2, std::span<std::uint8_t> block) const;
  // Back to the text mode of the start; the display is given back.
  void CloseGraph();

  // Shows the screen on the attached display.
  void Present();
  bool Started() const { return mode_ != nullptr; }
  // The BIOS video mode now (the text mode outside graphics).
  std::uint8_t BiosMode() const { return mode_ ? mode_->biosMode : bios_mode::kText80; }
  const CgaMemory& memory() const { return memory_; }
  VideoState State() const { return VideoState{BiosMode(), mode_ ? &memory_ : nullptr}; }
  // Takes over the screen memory another program handed over, so that the
  // resident's capture reads it like its own. The library keeps its mode: a
  // 320x200 screen is read with the 640x200 layout, its bytes unchanged.
  void LoadScreenMemory(const CgaMemory& memory);

 private:
  const GraphDriver* FindDriver(int number) const;
  void RequireStarted(const char* operation) const;
  void Plot(int x, int y);
  bool EnsureFont();

  std::string fontPath_;
  std::optional<Font8x8> font_;
  bool fontTried_ = false;
  std::vector<const GraphDriver*> drivers_;
  const GraphDriver* driver_ = nullptr;
  const GraphMode* mode_ = nullptr;
  int error_ = graph_error::kOk;
  int colour_ = 0;
  int x_ = 0, y_ = 0;
  CgaMemory memory_{};
  GraphicsDisplay* display_ = nullptr;
};

}  // namespace vexo::platform
