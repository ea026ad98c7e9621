/*
 * Picks the terminal colours and text attributes for a PC attribute byte. ChooseColourMode first
 * reduces the terminal's capabilities to one mode; ColoursOf then splits the byte and maps both
 * halves by that mode. The nearest-colour search serves only one of those modes, and brightness
 * only the colourless one. No state is kept between calls.
 */
#include "platform/terminal/colour_map.h"

#include <array>
#include <cstdlib>

namespace vexo::platform {
namespace {

// The levels of the xterm 6x6x6 colour cube (entries 16..231) and its grey
// ramp (232..255: 8, 18, ... 238).
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kCubeBase = 16, kGreyBase = 232, kGreys = 24;

// Squared distance is enough for comparing, so no root is taken; the largest value, 3 * 255 * 255,
// fits an int.
int Distance(int r, int g, int b, Rgb c) {
  int dr = r - c.r, dg = g - c.g, db = b - c.b;
  return dr * dr + dg * dg + db * db;
}

// A tie keeps the lower level: 115 is 20 away from both 95 and 135 and gives index 1.
int NearestLevel(std::uint8_t v) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
  }
  return best;
}

// Perceived brightness, 0..255000.
int Luminance(Rgb c) { return 299 * c.r + 587 * c.g + 114 * c.b; }

}  // namespace

// The order matters: a NO_COLOR request beats even direct colour, and direct colour is tested
// before the count. An 88-colour terminal falls to kAnsi16.
ColourMode ChooseColourMode(const TerminalColourCaps& caps) {
  if (caps.noColorRequested || !caps.hasColors || caps.colours < 8) return ColourMode::kNone;
  if (caps.directColour) return ColourMode::kDirect;
  if (caps.colours >= 256) {
    return caps.canChangeColour ? ColourMode::kRedefined256 : ColourMode::kNearest256;
  }
  return caps.colours >= 16 ? ColourMode::kAnsi16 : ColourMode::kAnsi8;
}

int Nearest256(Rgb c) {
  int r = NearestLevel(c.r), g = NearestLevel(c.g), b = NearestLevel(c.b);
  int best = kCubeBase + 36 * r + 6 * g + b;
  int bestDistance = Distance(kCubeLevels[r], kCubeLevels[g], kCubeLevels[b], c);
  // A grey must be strictly nearer to replace the cube entry. For (85,85,85) the cube offers 95s
  // at distance 300, but grey 88 (i = 8) is at 27, so the result is 240.
  for (int i = 0; i < kGreys; ++i) {
    int v = 8 + 10 * i;
    int d = Distance(v, v, v, c);
    if (d < bestDistance) {
      bestDistance = d;
      best = kGreyBase + i;
    }
  }
  return best;
}

CellColours ColoursOf(ColourMode mode, std::uint8_t attr, int directBlack, Emphasis emphasis) {
  const int fg = attr & 0x0F, bg = attr >> 4;
  CellColours out;
  switch (mode) {
    case ColourMode::kDirect: {
      auto number = [directBlack](int pc) {
        Rgb c = kPcPalette[static_cast<std::size_t>(pc)];
        int v = c.r << 16 | c.g << 8 | c.b;
        return v == 0 ? directBlack : v;
      };
      out.fg = number(fg);
      out.bg = number(bg);
      break;
    }
    case ColourMode::kRedefined256:
      out.fg = kRedefinedBase + fg;
      out.bg = kRedefinedBase + bg;
      break;
    case ColourMode::kNearest256:
      out.fg = Nearest256(kPcPalette[static_cast<std::size_t>(fg)]);
      out.bg = Nearest256(kPcPalette[static_cast<std::size_t>(bg)]);
      break;
    case ColourMode::kAnsi16:
      out.fg = AnsiIndexOfPcColour(fg);
      out.bg = AnsiIndexOfPcColour(bg);
      break;
    case ColourMode::kAnsi8:
      // Bit 3 is dropped from both halves but survives only for the text, as bold: 0x9E gives
      // colours 6 on 1, bold.
      out.fg = AnsiIndexOfPcColour(fg & 7);
      out.bg = AnsiIndexOfPcColour(bg & 7);
      out.bold = fg & 8;
      break;
    case ColourMode::kNone: {
      // Without colour, a cell on a light background (brown and lighter: the
      // highlights, buttons and bars) or on one brighter than its text shows
      // in reverse video, and bright text in bold, so highlights stay visible.
      int lf = Luminance(kPcPalette[static_cast<std::size_t>(fg)]);
      int lb = Luminance(kPcPalette[static_cast<std::size_t>(bg)]);
      out.bold = fg & 8;
      switch (emphasis) {
        case Emphasis::kByColour: out.reverse = lb >= Luminance(kPcPalette[6]) || lb > lf; break;
        case Emphasis::kPlain: break;
        case Emphasis::kReverse: out.reverse = true; break;
        case Emphasis::kUnderline: out.underline = true; break;
        case Emphasis::kDim:
          out.dim = true;
          // Undoes the bold set above for bright text, so dim stands alone.
          out.bold = false;
          break;
      }
      break;
    }
  }
  return out;
}

}  // namespace vexo::platform
