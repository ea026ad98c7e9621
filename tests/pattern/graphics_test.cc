// The graphics library beyond the pattern: its errors, its driver table and
// get-image blocks of rectangles that do not start on a byte.
#include "platform/graphics/graphics.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexo::platform {
namespace {

// The first InitGraph calls run before RegisterDriver, so both drivers are refused. After that the
// EGA/VGA driver is known but finds no adapter, and the CGA driver accepts only its own modes. A
// failed start leaves the same object usable for the next attempt.
TEST(GraphicsTest, StartingReportsItsErrorsOnceEach) {
  Graphics g;
  struct Case {
    int driver, mode, error;
    const char* what;
  };
  const Case cases[] = {
      {kCgaDriverNumber, kCgaHiMode, graph_error::kInvalidDriver, "CGA before it is registered"},
      {9, 2, graph_error::kInvalidDriver, "EGA/VGA before it is registered"},
  };
  for (const Case& c : cases) {
    // InitGraph can write the detected driver and mode back into its arguments, so it gets copies,
    // not the const table entries.
    int d = c.driver, m = c.mode;
    g.InitGraph(d, m, "");
    EXPECT_EQ(g.GraphResult(), c.error) << c.what;
    EXPECT_EQ(g.GraphResult(), graph_error::kOk) << c.what << ": read once";
    EXPECT_FALSE(g.Started());
  }
  EXPECT_EQ(g.RegisterDriver(EgaVgaDriver()), 9);
  EXPECT_EQ(g.RegisterDriver(CgaDriver()), kCgaDriverNumber);
  int d = 9, m = 2;
  g.InitGraph(d, m, "");
  EXPECT_EQ(g.GraphResult(), graph_error::kNotDetected) << "no EGA or VGA on this machine";
  d = kCgaDriverNumber, m = 7;
  g.InitGraph(d, m, "");
  EXPECT_EQ(g.GraphResult(), graph_error::kInvalidMode);
  m = kCgaHiMode;
  g.InitGraph(d, m, "");
  EXPECT_EQ(g.GraphResult(), graph_error::kOk);
  EXPECT_EQ(g.BiosMode(), 6);
  m = 1;  // a 320x200 mode: BIOS mode 4, colours wrap into four
  g.InitGraph(d, m, "");
  EXPECT_EQ(g.GetMaxX(), 319);
  EXPECT_EQ(g.BiosMode(), 4);
  // Four colours leave two bits per pixel, so 11 is stored as 11 mod 4 = 3. Row 1 is the first row
  // of the bank at 0x2000, and 3 in the top two bits of its first byte gives 0xC0.
  g.PutPixel(0, 1, 11);
  EXPECT_EQ(g.GetPixel(0, 1), 3);
  EXPECT_EQ(g.memory()[0x2000], 0xC0)
      << "odd rows in the second bank, leftmost pixel in the highest bits";
  g.CloseGraph();
  EXPECT_EQ(g.BiosMode(), 3) << "back to the text mode";
}

TEST(GraphicsTest, TheDriverTableHasRoomForTen) {
  Graphics g;
  std::vector<GraphDriver> drivers;
  for (int i = 0; i < 11; ++i) drivers.push_back(GraphDriver{"X", 20 + i, {}});
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(g.RegisterDriver(drivers[static_cast<std::size_t>(i)]), 20 + i);
  // The eleventh driver gets a negative result. Entry 3 still returns its number, 20 + 3 = 23,
  // although the table is full.
  EXPECT_LT(g.RegisterDriver(drivers[10]), 0);
  EXPECT_EQ(g.RegisterDriver(drivers[3]), 23) << "registering again is no new entry";
}

TEST(GraphicsTest, GetImageOfARectangleOffTheByteGrid) {
  Graphics g;
  g.RegisterDriver(CgaDriver());
  int d = kCgaDriverNumber, m = kCgaHiMode;
  g.InitGraph(d, m, "");
  // Pixels 3, 5, 13 of row 2 and pixel 4 of row 3.
  for (auto [x, y] : {std::pair{3, 2}, {5, 2}, {13, 2}, {4, 3}}) g.PutPixel(x, y, 1);
  // Pixels 3 to 13 are 11 bits, so 2 bytes a row; two rows and 6 more bytes make 10. GetImage
  // fills only 8, a 4-byte header and 4 bytes of pixels, and the 0xEE filling shows that the last
  // two stay untouched.
  ASSERT_EQ(g.ImageSize(3, 2, 13, 3), 2u * 2u + 6u);
  std::vector<std::uint8_t> block(g.ImageSize(3, 2, 13, 3), 0xEE);
  g.GetImage(13, 3, 3, 2, block);                            // corners in any order
  const std::vector<std::uint8_t> want = {10,   0,    1, 0,  // width - 1, height - 1
                                          0xA0, 0x20,        // 1 0 1 0 0 0 0 0 | 0 0 1
                                          0x40, 0x00,        // 0 1 0 ...
                                          0xEE, 0xEE};       // left as they were
  EXPECT_EQ(block, want);
  g.GraphDefaults();
  EXPECT_EQ(g.GetColor(), 1);
  EXPECT_EQ(g.GetX(), 0);
}

}  // namespace
}  // namespace vexo::platform
