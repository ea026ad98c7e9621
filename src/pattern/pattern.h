#pragma once
// The graphics test pattern: a frame along the screen's edges, fifteen circles
// around the centre, a cross through it, and four lines of text in the
// top-left corner naming the driver, the mode and the BIOS video mode.

#include <string>
#include <vector>

#include "platform/graphics/graphics.h"

namespace vexo::pattern {

inline constexpr int kPatternColour = 11;

// The driver and mode gpattern starts with: CGA in its 640x200 mode, or
// automatic detection when the command line holds anything at all.
struct PatternChoice {
  int driver = platform::kCgaDriverNumber;
  int mode = platform::kCgaHiMode;
};
PatternChoice ChoosePattern(const std::vector<std::string>& args);

// Draws the pattern on a started graphics library; `mode` is the mode
// InitGraph chose.
void DrawPattern(platform::Graphics& g, int mode);

}  // namespace vexo::pattern
