// gpattern's screen: the video memory after the pattern is drawn, at the
// points a user would look at.
#include "pattern/pattern.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/font8x8.h"

namespace vexo::pattern {
namespace {

using platform::Graphics;

struct Drawn {
  Graphics g;
  int driver, mode;
  explicit Drawn(const std::vector<std::string>& args) {
    PatternChoice c = ChoosePattern(args);
    driver = c.driver;
    mode = c.mode;
    g.RegisterDriver(platform::CgaDriver());
    g.InitGraph(driver, mode, "");
    DrawPattern(g, mode);
  }
};

TEST(PatternTest, FrameCrossAndCirclesAtTheirPixels) {
  Drawn d({});
  // Circles are corrected for the 640x200 pixel: radius 10 is 4 pixels high,
  // radius 150 is 63.
  ASSERT_EQ(d.g.CircleYRadius(10), 4);
  ASSERT_EQ(d.g.CircleYRadius(150), 63);
  struct Point {
    int x, y, value;
    const char* what;
  };
  // clang-format off
  const Point points[] = {
      {0, 0, 1, "top-left corner"},       {639, 0, 1, "top-right corner"},
      {0, 199, 1, "bottom-left corner"},  {639, 199, 1, "bottom-right corner"},
      {320, 0, 1, "top edge"},            {0, 150, 1, "left edge"},
      {319, 99, 1, "centre"},             {319, 1, 1, "vertical line"},
      {319, 198, 1, "vertical line"},     {1, 99, 1, "horizontal line"},
      {638, 99, 1, "horizontal line"},    {318, 98, 0, "beside the centre"},
      {325, 97, 0, "inside the smallest circle"},
      {309, 99, 1, "smallest circle, left"}, {329, 99, 1, "smallest circle, right"},
      {169, 99, 1, "largest circle, left"}, {469, 99, 1, "largest circle, right"},
      {469, 36, 0, "corner of the largest circle's box"},
      {320, 89, 0, "where an uncorrected circle of 10 would have its top"},
      {170, 50, 0, "outside every circle"},
  };
  // clang-format on
  for (const Point& p : points) {
    EXPECT_EQ(d.g.GetPixel(p.x, p.y), p.value) << p.what << " (" << p.x << ", " << p.y << ")";
  }
  // Every circle's right, top and bottom points, aspect-corrected (the top
  // and bottom ones just beside the vertical line).
  for (int i = 1; i <= 15; ++i) {
    int ry = d.g.CircleYRadius(10 * i);
    EXPECT_EQ(d.g.GetPixel(319 + 10 * i, 99), 1) << "circle " << i;
    EXPECT_EQ(d.g.GetPixel(320, 99 - ry), 1) << "circle " << i << " top";
    EXPECT_EQ(d.g.GetPixel(320, 99 + ry), 1) << "circle " << i << " bottom";
  }
}

// The texts are drawn glyph by glyph from the 8x8 font, their top-left
// corners at x 4 and y 2, 10, 18 and 26.
TEST(PatternTest, TextsAtTheirPixelPositions) {
  auto font = platform::LoadFont8x8(std::string(platform::kDefaultFont8x8), nullptr);
  if (!font) GTEST_SKIP() << "the 8x8 console font is not installed (console-setup-linux)";
  Drawn d({});
  EXPECT_EQ(d.g.GraphResult(), platform::graph_error::kOk);
  struct Text {
    int y;
    std::string text;
  };
  const Text texts[] = {
      {2, "Simple Graphics Pattern"},
      {10, "Driver Name: CGA"},
      {18, "Video Mode:6"},
      {26, "Mode: CGA 640x200, 2 colours"},
  };
  for (const Text& t : texts) {
    for (std::size_t i = 0; i < t.text.size(); ++i) {
      const auto& glyph = font->glyphs[static_cast<unsigned char>(t.text[i])];
      for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
          int want = glyph[static_cast<std::size_t>(row)] >> (7 - col) & 1;
          int x = 4 + 8 * static_cast<int>(i) + col, y = t.y + row;
          ASSERT_EQ(d.g.GetPixel(x, y), want)
              << t.text << ", character " << i << " at (" << x << ", " << y << ")";
        }
      }
    }
  }
  // Glyphs have ink: the title's S is not blank.
  int ink = 0;
  for (int row = 0; row < 8; ++row) ink += d.g.GetPixel(5, 2 + row) + d.g.GetPixel(6, 2 + row);
  EXPECT_GT(ink, 0);
}

TEST(PatternTest, AnyParameterDetectsTheCgaAndItsTwoColourMode) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"x"}, {"--anything", "more"}}) {
    Drawn d(args);
    EXPECT_EQ(ChoosePattern(args).driver,
              args.empty() ? platform::kCgaDriverNumber : platform::kDetect);
    EXPECT_EQ(d.driver, platform::kCgaDriverNumber);
    EXPECT_EQ(d.mode, platform::kCgaHiMode);
    EXPECT_EQ(d.g.BiosMode(), 6);
    EXPECT_EQ(d.g.GetDriverName(), "CGA");
  }
}

}  // namespace
}  // namespace vexo::pattern
