/*
 * Checks, mostly with tables, how a PC attribute byte ends up as terminal colours.
 * ChooseColourMode turns the terminal's abilities into a mode; ColoursOf takes a mode and an
 * attribute and gives two colours and flags such as bold and reverse. The colour numbers depend on
 * the mode: RGB for direct colour, palette indexes for the other colour modes, -1 without colour.
 */
#include "platform/terminal/colour_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexo::platform {
namespace {

TEST(ColourMap, ChoosesTheBestModeTheTerminalHas) {
  struct Case {
    TerminalColourCaps caps;
    ColourMode mode;
  };
  // With 256 colours the last flag decides between redefining the palette and taking the nearest
  // entry; with 16 it is set and the mode is still kAnsi16.
  const std::vector<Case> cases = {
      {{false, true, true, 1 << 24, false}, ColourMode::kDirect},
      {{false, true, false, 256, true}, ColourMode::kRedefined256},
      {{false, true, false, 256, false}, ColourMode::kNearest256},
      {{false, true, false, 16, true}, ColourMode::kAnsi16},
      {{false, true, false, 8, false}, ColourMode::kAnsi8},
      {{false, false, false, 0, false}, ColourMode::kNone},
      {{true, true, true, 1 << 24, true}, ColourMode::kNone},  // NO_COLOR
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseColourMode(c.caps), c.mode) << "colours " << c.caps.colours;
  }
}

TEST(ColourMap, ScaleTo1000SurvivesNcursesTruncation) {
  // ncurses sends v * 255 / 1000, truncated: every byte must come back.
  for (int v = 0; v <= 255; ++v) {
    int scaled = ScaleTo1000(static_cast<std::uint8_t>(v));
    EXPECT_LE(scaled, 1000);
    EXPECT_EQ(scaled * 255 / 1000, v) << "byte " << v;
  }
  // The scaling must round up: 170 * 1000 / 255 is 666.67, and 666 would come back as 169. For 85,
  // 333 would come back as 84.
  EXPECT_EQ(ScaleTo1000(0xAA), 667);
  EXPECT_EQ(ScaleTo1000(0x55), 334);
}

// Entries from 16 form a colour cube, 16 + 36r + 6g + b, and those from 232 a grey ramp. Brown,
// 0xAA5500, is nearest to levels 3, 1, 0: 16 + 108 + 6 = 130.
TEST(ColourMap, NearestEntriesOfThe256ColourPalette) {
  struct Case {
    int pc;
    int entry;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {0, 16}, {1, 19}, {6, 130}, {7, 248}, {8, 240}, {14, 227}, {15, 231},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(Nearest256(kPcPalette[static_cast<std::size_t>(c.pc)]), c.entry)
        << "PC colour " << c.pc;
  }
}

TEST(ColourMap, ColoursOfAnAttribute) {
  struct Case {
    ColourMode mode;
    std::uint8_t attr;
    CellColours want;
  };
  // The low four bits are the text colour, the high four the background. ANSI swaps the red and
  // blue bits, so 0x1E gives text 11 and background 4. With 8 colours, text 14 becomes 3 with
  // bold.
  const std::vector<Case> cases = {
      {ColourMode::kDirect, 0x6E, {0xFFFF55, 0xAA5500, false, false}},
      {ColourMode::kDirect, 0x08, {0x555555, 0x010101, false, false}},  // black as set below
      {ColourMode::kDirect, 0xF0, {0x010101, 0xFFFFFF, false, false}},  // bit 7: bright background
      {ColourMode::kRedefined256, 0x1E, {16 + 14, 16 + 1, false, false}},
      {ColourMode::kNearest256, 0x6F, {231, 130, false, false}},
      {ColourMode::kAnsi16, 0x1E, {11, 4, false, false}},
      {ColourMode::kAnsi16, 0x36, {3, 6, false, false}},  // brown is ANSI yellow
      {ColourMode::kAnsi8, 0x9E, {3, 4, true, false}},    // no bright background with 8
      // Without colour: light or brighter backgrounds in reverse video.
      {ColourMode::kNone, 0x6F, {-1, -1, true, true}},   // selected button
      {ColourMode::kNone, 0x30, {-1, -1, false, true}},  // pick list entry
      {ColourMode::kNone, 0x1F, {-1, -1, true, false}},  // highlighted entry
      {ColourMode::kNone, 0x07, {-1, -1, false, false}},
      {ColourMode::kNone, 0x70, {-1, -1, false, true}},
  };
  for (const Case& c : cases) {
    // The last argument is the RGB sent for black; 0x010101 differs from the palette's own
    // colours, so its use shows.
    CellColours got = ColoursOf(c.mode, c.attr, 0x010101);
    EXPECT_EQ(got.fg, c.want.fg) << "attr " << int(c.attr) << " mode " << int(c.mode);
    EXPECT_EQ(got.bg, c.want.bg) << "attr " << int(c.attr) << " mode " << int(c.mode);
    EXPECT_EQ(got.bold, c.want.bold) << "attr " << int(c.attr) << " mode " << int(c.mode);
    EXPECT_EQ(got.reverse, c.want.reverse) << "attr " << int(c.attr) << " mode " << int(c.mode);
  }
  EXPECT_EQ(ColoursOf(ColourMode::kDirect, 0x00, 0).bg, 0) << "exact black where it is sent as RGB";
}

}  // namespace
}  // namespace vexo::platform

namespace vexo::platform {
namespace {
// Without colours, what the attributes stand for decides: the current button
// in reverse, the others underlined, shadows dim; colour terminals ignore it.
TEST(ColourMapEmphasis, NoColourShowsWhatTheColoursTell) {
  // The emphasis overrules the attribute: 0x1F and 0x30 give the opposite reverse flag here from
  // the table above, where no emphasis is passed.
  struct Case {
    std::uint8_t attr;
    Emphasis emphasis;
    bool reverse, underline, dim;
  } cases[] = {
      {0x6F, Emphasis::kReverse, true, false, false},
      {0x0E, Emphasis::kUnderline, false, true, false},
      {0x1F, Emphasis::kReverse, true, false, false},  // a list's highlighted entry
      {0x30, Emphasis::kPlain, false, false, false},   // the other entries
      {0x08, Emphasis::kDim, false, false, true},
  };
  for (const Case& c : cases) {
    CellColours got = ColoursOf(ColourMode::kNone, c.attr, 0, c.emphasis);
    EXPECT_EQ(got.reverse, c.reverse) << int(c.attr);
    EXPECT_EQ(got.underline, c.underline) << int(c.attr);
    EXPECT_EQ(got.dim, c.dim) << int(c.attr);
  }
  CellColours coloured = ColoursOf(ColourMode::kAnsi16, 0x0E, 0, Emphasis::kUnderline);
  EXPECT_FALSE(coloured.underline);
}
}  // namespace
}  // namespace vexo::platform
