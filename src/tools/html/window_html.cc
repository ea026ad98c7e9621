#include "tools/html/window_html.h"

#include <algorithm>

#include "tools/html/html_text.h"
#include "tools/html/line_html.h"

namespace vexo::html {

namespace {

void AppendClassAttr(std::string& out, std::uint8_t attr) {
  out.append(" class=\"");
  AppendAttrClass(out, attr);
  out.append("\"");
}

// A <pre> in one attribute. The parser drops a line end that follows the
// start tag at once, so one is written: a first row that is empty stays.
void OpenPre(std::string& out, std::uint8_t attr, std::string_view moreClass = {},
             bool hidden = false) {
  out.append("<pre class=\"");
  AppendAttrClass(out, attr);
  if (!moreClass.empty()) {
    out += ' ';
    out.append(moreClass);
  }
  out += '"';
  if (hidden) out.append(" aria-hidden=\"true\"");
  out.append(">\n");
}

void AppendGlyphs(std::string& out, std::uint8_t code, std::size_t n) {
  const std::string_view text = TextOf(code);
  for (std::size_t i = 0; i < n; ++i) out.append(text);
}

// `rows` rows of the side frame character, in pieces of many rows.
void AppendSide(std::string& out, std::uint8_t vertical, std::size_t rows,
                const std::function<void()>& spill) {
  constexpr std::size_t kPieceRows = 256;
  std::string piece;
  for (std::size_t r = 0; r < std::min(rows, kPieceRows); ++r) {
    piece.append(TextOf(vertical));
    piece += '\n';
  }
  const std::size_t rowBytes = piece.size() / std::max<std::size_t>(1, std::min(rows, kPieceRows));
  for (std::size_t done = 0; done < rows; done += kPieceRows) {
    out.append(piece, 0, std::min(kPieceRows, rows - done) * rowBytes);
    spill();
  }
}

}  // namespace

void AppendWindowTop(std::string& out, const WindowLook& look, SiteStyle& style) {
  style.attrs.set(look.frameAttr);
  style.attrs.set(look.headerAttr);
  style.attrs.set(look.attrs.normal);
  style.selected.set(look.attrs.selected);
  out.append("<div class=\"win");
  if (look.left > 1) out.append(" x" + std::to_string(look.left));
  if (look.top > 1) out.append(" y" + std::to_string(look.top));
  out += ' ';
  AppendAttrClass(out, look.attrs.selected, 's');
  out += '"';
  if (!look.id.empty()) out.append(" id=\"" + look.id + "\"");
  out.append(">\n");

  // The top border: corners, lines, and the header centred over the interior
  // columns as the kit places it on the screen.
  const int width = std::max(look.width, 0);
  const std::string_view header =
      std::string_view(look.header).substr(0, std::min<std::size_t>(look.header.size(), width));
  const int n = static_cast<int>(header.size());
  const int innerLeft = look.left + 1;
  const int start =
      n == 0 ? innerLeft + width : platform::CenteredStart(innerLeft, look.left + width, n);
  const int before = start - innerLeft;
  OpenPre(out, look.frameAttr);
  out.append(TextOf(look.frame.upperLeft));
  AppendGlyphs(out, look.frame.horizontal, static_cast<std::size_t>(before));
  if (n > 0) {
    out.append("<span");
    AppendClassAttr(out, look.headerAttr);
    out.append(">");
    AppendText(out, header);
    out.append("</span>");
  }
  AppendGlyphs(out, look.frame.horizontal, static_cast<std::size_t>(width - before - n));
  out.append(TextOf(look.frame.upperRight));
  out.append("</pre>\n<div class=\"rows\">");
  OpenPre(out, look.attrs.normal);
}

void AppendWindowBottom(std::string& out, const WindowLook& look, std::size_t rows,
                        const std::function<void()>& spill) {
  const std::size_t height = static_cast<std::size_t>(std::max(look.height, 0));
  for (std::size_t r = rows; r < height; ++r) out.append("\n");
  const std::size_t shown = std::max(rows, height);
  out.append("</pre>");
  // The sides, after the text in the page so that a copy of the text holds
  // only the text; the left one is put in its place by the stylesheet.
  for (std::string_view side : {"l", ""}) {
    OpenPre(out, look.frameAttr, side, true);
    AppendSide(out, look.frame.vertical, shown, spill);
    out.append("</pre>");
  }
  out.append("</div>\n");
  OpenPre(out, look.frameAttr, {}, true);
  out.append(TextOf(look.frame.lowerLeft));
  AppendGlyphs(out, look.frame.horizontal, static_cast<std::size_t>(std::max(look.width, 0)));
  out.append(TextOf(look.frame.lowerRight));
  out.append("</pre>\n</div>\n");
}

}  // namespace vexo::html
