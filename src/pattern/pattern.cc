/*
 * Turns the command line into a start-up choice, then draws lines fitted to the reported screen
 * size and circles of fixed radii.
 */
#include "pattern/pattern.h"

#include "support/strings.h"

namespace vexo::pattern {

PatternChoice ChoosePattern(const std::vector<std::string>& args) {
  PatternChoice c;
  // The argument's text is never examined; mode keeps its default.
  if (!args.empty()) c.driver = platform::kDetect;
  return c;
}

void DrawPattern(platform::Graphics& g, int mode) {
  g.SetColor(kPatternColour);
  int maxX = g.GetMaxX(), maxY = g.GetMaxY();
  g.Rectangle(0, 0, maxX, maxY);
  // Radii run from 10 to 150; integer halving puts the centre of a maxX of 639 at 319.
  for (int i = 1; i <= 15; ++i) g.Circle(maxX / 2, maxY / 2, 10 * i);
  g.MoveTo(maxX / 2, 0);
  g.LineTo(maxX / 2, maxY);
  g.MoveTo(0, maxY / 2);
  g.LineTo(maxX, maxY / 2);
  g.OutTextXY(4, 26, "Mode: " + g.GetModeName(mode));
  g.OutTextXY(4, 18, "Video Mode:" + std::string(IntToText(g.BiosMode()).view()));
  g.OutTextXY(4, 10, "Driver Name: " + g.GetDriverName());
  g.OutTextXY(4, 2, "Simple Graphics Pattern");
}

}  // namespace vexo::pattern
