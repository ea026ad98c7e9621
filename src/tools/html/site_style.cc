#include "tools/html/site_style.h"

#include <cstdio>

#include "platform/video/palette.h"
#include "platform/video/text_screen.h"
#include "tools/html/line_html.h"

namespace vexo::html {

namespace {

// The rules that do not depend on the document: the cells are the
// characters of one monospace font, rows one line each, so that the frame's
// lines join; a window is as wide as its top frame row.
constexpr const char* kLayout =
    "body{margin:0;padding:0 0 2em 0;font:16px/1.15 \"DejaVu Sans Mono\",\"Liberation Mono\","
    "monospace}\n"
    "pre{margin:0;font:inherit;line-height:inherit;white-space:pre}\n"
    "nav{padding:0 1ch}\n"
    "nav a{color:inherit;margin-right:2ch}\n"
    ".win{display:table}\n"
    ".rows{display:flex}\n"
    ".rows>pre:first-child{flex:1}\n"
    ".l{order:-1}\n"
    "a{color:inherit;text-decoration:none}\n"
    "a:focus{outline:none}\n"
    ".cmd{cursor:help}\n"
    ".win:target{outline:2px dashed}\n";

std::string Hex(const platform::Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

std::string Colours(std::uint8_t attr) {
  return "color:" + Hex(platform::kPcPalette[attr & 15]) +
         ";background:" + Hex(platform::kPcPalette[attr >> 4]);
}

std::string ClassOf(char lead, std::uint8_t attr) {
  std::string name;
  AppendAttrClass(name, attr, lead);
  return name;
}

}  // namespace

std::string StyleSheet(const SiteStyle& style) {
  std::string css = kLayout;
  // A window placed at column x, row y of the screen: x - 1 cells in, y - 1
  // rows down (below the navigation line).
  for (int x = 2; x <= platform::kScreenColumns; ++x) {
    css += ".x" + std::to_string(x) + "{margin-left:" + std::to_string(x - 1) + "ch}\n";
  }
  for (int y = 2; y <= platform::kScreenRows; ++y) {
    char rule[48];
    std::snprintf(rule, sizeof rule, ".y%d{margin-top:%.2fem}\n", y, (y - 1) * 1.15);
    css += rule;
  }
  for (int attr = 0; attr < 256; ++attr) {
    const auto a = static_cast<std::uint8_t>(attr);
    if (!style.attrs.test(a)) continue;
    css += '.';
    css += ClassOf('a', a);
    css += '{';
    css += Colours(a);
    css += "}\n";
  }
  for (int attr = 0; attr < 256; ++attr) {
    const auto a = static_cast<std::uint8_t>(attr);
    if (!style.selected.test(a)) continue;
    std::string s = ".";
    s += ClassOf('s', a);
    for (const char* state : {" a:hover,", " a:focus,", " a:hover *,", " a:focus *{"}) {
      css += s;
      css += state;
    }
    css += Colours(a);
    css += "}\n";
  }
  return css;
}

}  // namespace vexo::html
