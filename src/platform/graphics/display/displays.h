#pragma once
// The display back ends of the graphics library, and the choice between them.
//
// Choice, in this order: an SDL2 window where a display exists; sixel in a
// terminal that answers that it speaks it; otherwise a PNG of the screen in
// the current directory, its name said on the standard error. VEXO_GRAPHICS
// set to "window", "sixel" or "png" takes that one (and nothing else).

#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/display.h"

namespace vexo::platform {

// An SDL2 window, 640x200 drawn at 4:3 (at least twice the pixels each way),
// nearest-neighbour. Nothing when no display can be opened (`error` says why).
std::unique_ptr<GraphicsDisplay> OpenWindowDisplay(std::string_view title, std::string* error);
// Sixel on the terminal of the standard output, when it answers that it
// speaks sixel. Drawn on the alternate screen, which is left at Close; while
// it shows, the terminal's keys are read raw (with the kitty keyboard
// protocol where the terminal has it).
std::unique_ptr<GraphicsDisplay> OpenSixelDisplay(std::string* error);
// A PNG file `<baseName>.png` in the current directory, written at each Show.
std::unique_ptr<GraphicsDisplay> OpenPngDisplay(std::string_view baseName);

// The best display there is, as above, or the one `want` names ("window",
// "sixel" or "png"; empty: the best). Never nothing: the PNG file is the last
// resort.
std::unique_ptr<GraphicsDisplay> ChooseDisplay(std::string_view programName, std::string_view want);

}  // namespace vexo::platform
