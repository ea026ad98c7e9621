#pragma once
// The 80x25 text screen as authors put it in their documentation: UTF-8 text
// with SGR colours (or plain), and a PNG picture drawn with a bitmap font in
// the 16 PC colours (platform/video/text_pixels.h). The cursor is not drawn.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/display/png_file.h"
#include "platform/video/palette.h"
#include "platform/video/text_pixels.h"
#include "platform/video/text_screen.h"

namespace vexo::render {

// 25 rows of 80 cells, each row ending "\n". With colours, each change of
// attribute is one SGR sequence in direct colour (38;2 and 48;2, the PC's own
// RGB values, bright backgrounds as the screen shows them), and each row ends
// with the reset "\e[0m".
std::string ScreenText(const platform::TextScreen& screen, bool colours);

// The pixels are the platform's drawing of the text screen, the same that
// the window shows; these are the renderer's names for it.
using platform::BitmapFont;
using platform::DrawScreen;
using platform::kVgaFontPath;
using platform::LoadPsfFont;
using platform::Picture;
// The picture as an 8-bit RGB PNG, whole or not at all, never waiting on a
// FIFO: WritePng(path, picture, &error).
using platform::WritePng;

}  // namespace vexo::render
