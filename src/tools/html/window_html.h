#pragma once
// A framed window as HTML: the frame in the window's frame characters and
// attribute, the header centred in the top border and cut to the interior as
// the kit draws it, the interior rows in the window's text attribute. The
// page grows downward instead of scrolling: the window shows all its rows,
// and at least its interior height.
//
// Call order: AppendWindowTop, then each row's HTML followed by "\n", then
// AppendWindowBottom with the number of rows written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kit/window_kit.h"
#include "tools/html/site_style.h"
#include "viewer/text_window.h"

namespace vexo::html {

struct WindowLook {
  platform::FrameChars frame = platform::kDoubleFrameChars;
  int left = 1, top = 1;        // screen column and row of the frame's top-left corner
  int width = 78, height = 23;  // interior columns and rows
  std::uint8_t frameAttr = 0x1B, headerAttr = 0x1C;
  DisplayAttrs attrs;  // the text attributes; attrs.selected also for links under the pointer
  std::string header;  // CP437, as the kit keeps it
  std::string id;      // an id for the window's box (a fragment name), or empty
};

void AppendWindowTop(std::string& out, const WindowLook& look, SiteStyle& style);
// `spill` is called now and then while the sides of a long window are
// appended, so that the caller can hand `out` on.
void AppendWindowBottom(
    std::string& out, const WindowLook& look, std::size_t rows,
    const std::function<void()>& spill = [] {});

}  // namespace vexo::html
