#pragma once
// The one stylesheet of an exported site: the page in a monospace font, the
// windows' boxes, and the colours. Each attribute a page shows is a class
// "aXX" (html/line_html.h) with the PC's colours of its foreground and
// background from the reader's palette; a window's links take the window's
// current-button attribute under the pointer and when focused ("sXX" on the
// window). Only the classes the pages use are written.

#include <bitset>
#include <string>

namespace vexo::html {

struct SiteStyle {
  std::bitset<256> attrs;     // attributes some element of the site shows
  std::bitset<256> selected;  // attributes links take under the pointer and when focused
};

// The name the pages link the stylesheet by.
inline constexpr const char* kStyleSheetName = "vexo.css";

std::string StyleSheet(const SiteStyle& style);

}  // namespace vexo::html
