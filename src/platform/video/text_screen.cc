/*
 * Dumps a screen as text, row by row, with glyphs and attributes in separate forms.
 */
#include "platform/video/text_screen.h"

#include "platform/video/cp437.h"

namespace vexo::platform {

std::string TextScreen::RowText(int row) const {
  std::string out;
  // Each CP437 glyph takes at most three bytes in UTF-8, so 240 bytes hold a row without regrowth.
  out.reserve(kScreenColumns * 3);
  for (int col = 1; col <= kScreenColumns; ++col) AppendUtf8(out, Cp437ToUnicode(at(col, row).ch));
  return out;
}

std::string TextScreen::ToString() const {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) {
    out += RowText(row);
    out += '\n';
  }
  return out;
}

std::string TextScreen::AttrMap() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(kScreenRows * (kScreenColumns * 2 + 1));
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenColumns; ++col) {
      std::uint8_t a = at(col, row).attr;
      // The high four bits come first, so background precedes foreground: 0x1F gives 1F.
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
    out += '\n';
  }
  return out;
}

}  // namespace vexo::platform
