#pragma once
// Reading the virtual screen back in tests: a rectangle of cells as UTF-8
// text rows and as attribute rows, so that an assertion failure shows the
// screen the way a user would see it.

#include <string>

#include "platform/video/cp437.h"
#include "platform/video/text_screen.h"

namespace vexo::test {

// The glyphs of columns left..right of rows top..bottom, each row ending '\n'.
inline std::string RectText(const platform::TextScreen& s, int left, int top, int right,
                            int bottom) {
  std::string out;
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      platform::AppendUtf8(out, platform::Cp437ToUnicode(s.at(col, row).ch));
    }
    out += '\n';
  }
  return out;
}

// The attributes of the same rectangle, two hex digits a cell.
inline std::string RectAttrs(const platform::TextScreen& s, int left, int top, int right,
                             int bottom) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      std::uint8_t a = s.at(col, row).attr;
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
    out += '\n';
  }
  return out;
}

// The CP437 bytes of one row segment, for comparing with written text.
inline std::string RowBytes(const platform::TextScreen& s, int row, int left, int right) {
  std::string out;
  for (int col = left; col <= right; ++col) out += static_cast<char>(s.at(col, row).ch);
  return out;
}

// Both views of the whole screen, for failure messages.
inline std::string Dump(const platform::TextScreen& s) { return s.ToString() + s.AttrMap(); }

}  // namespace vexo::test
