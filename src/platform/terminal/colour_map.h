#pragma once
// How the 16 PC colours of an attribute byte reach a terminal: which colour
// numbers to use for its foreground and background, depending on what the
// terminal can show. Pure functions, so that the choices can be tested
// without a terminal.

#include <cstdint>

#include "platform/console.h"
#include "platform/video/palette.h"

namespace vexo::platform {

enum class ColourMode : std::uint8_t {
  kDirect,        // 24-bit colour numbers 0xRRGGBB: the exact PC colours
  kRedefined256,  // palette entries 16..31 redefined to the PC colours
  kNearest256,    // the nearest entries of the xterm 6x6x6 cube and grey ramp
  kAnsi16,        // the terminal's own 16 colours, in ANSI order
  kAnsi8,         // 8 colours; bright foregrounds in bold, no bright backgrounds
  kNone,          // no colour: reverse video and bold only
};

struct TerminalColourCaps {
  bool noColorRequested = false;  // NO_COLOR present and not empty
  bool hasColors = false;
  bool directColour = false;  // terminfo RGB, or 2^24 colours
  int colours = 0;            // COLORS
  bool canChangeColour = false;
};

ColourMode ChooseColourMode(const TerminalColourCaps& caps);

// The first palette entry the redefining mode uses (16 + PC colour).
inline constexpr int kRedefinedBase = 16;

// ncurses' 0..1000 scale for an 8-bit component, rounded up so that the
// terminal gets the byte back (ncurses truncates on the way out).
constexpr int ScaleTo1000(std::uint8_t v) { return (v * 1000 + 254) / 255; }

// The xterm-256 entry (16..255) nearest to `c`.
int Nearest256(Rgb c);

struct CellColours {
  int fg = -1, bg = -1;  // colour numbers; -1: the terminal's default
  bool bold = false;
  bool reverse = false;
  bool underline = false;
  bool dim = false;
};

// The colours of attribute byte `attr` (foreground bits 0-3, background bits
// 4-7, bit 7 a bright background). `directBlack` is the colour number that
// shows RGB black in direct mode. Without colours, `emphasis` says what the
// attribute stands for; kByColour judges by the brightness of its colours.
CellColours ColoursOf(ColourMode mode, std::uint8_t attr, int directBlack = 0,
                      Emphasis emphasis = Emphasis::kByColour);

}  // namespace vexo::platform
