#pragma once
// WindowSettings: where the next topic window goes and how it is coloured.
// Written by the section loader from ".WINDOW:" lines and kept for the rest of
// the document. The geometry is not checked here: the window opener replaces
// one that does not fit on the screen.

#include <cstdint>

namespace vexo {

struct WindowSettings {
  std::uint8_t left = 2;     // screen column of the frame's top-left corner
  std::uint8_t top = 2;      // screen row of the frame's top-left corner
  std::uint8_t width = 65;   // interior columns
  std::uint8_t height = 15;  // interior rows
  std::uint8_t textAttr = 0x1E;
  std::uint8_t frameAttr = 0x1B;
  std::uint8_t headerAttr = 0x1C;
};

}  // namespace vexo
