/*
 * Turns the text screen into UTF-8 lines, with direct-colour sequences from the PC palette when
 * colours are asked for.
 */
#include "tools/render/screen_image.h"

#include <cstdio>

#include "platform/video/cp437.h"

namespace vexo::render {

namespace {

// Attribute 0x1B takes palette entry 11 for the text and entry 1 for the background.
void AppendSgr(std::string& out, std::uint8_t attr) {
  const platform::Rgb& fg = platform::kPcPalette[attr & 0x0F];
  const platform::Rgb& bg = platform::kPcPalette[attr >> 4];
  char sgr[64];
  std::snprintf(sgr, sizeof sgr, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", fg.r, fg.g, fg.b, bg.r, bg.g,
                bg.b);
  out += sgr;
}

}  // namespace

std::string ScreenText(const platform::TextScreen& screen, bool colours) {
  std::string out;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    // No attribute byte equals -1, so each row's first cell sets its colours anew after the reset
    // that ended the row before.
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

}  // namespace vexo::render
