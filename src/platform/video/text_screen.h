#pragma once
// The 80x25 colour text screen as a plain value: cells of a code page 437
// character byte and an attribute byte, plus the hardware cursor. Everything
// the program shows is written here; a Console back end presents it.
//
// Coordinates are 1-based: column 1..80, row 1..25, as on the PC.
// Attribute: foreground in bits 0-3, background in bits 4-7 (bit 7 gives a
// bright background: the screen runs with blinking turned off).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexo::platform {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape : std::uint8_t { kNormal, kHidden };

class TextScreen {
 public:
  TextScreen() { Fill(Cell{}); }

  static bool Contains(int col, int row) {
    return col >= 1 && col <= kScreenColumns && row >= 1 && row <= kScreenRows;
  }
  // The caller keeps (col, row) on the screen.
  Cell& at(int col, int row) { return cells_[Index(col, row)]; }
  const Cell& at(int col, int row) const { return cells_[Index(col, row)]; }
  // Writes that fall outside the screen are dropped.
  void Put(int col, int row, Cell c) {
    if (Contains(col, row)) at(col, row) = c;
  }
  void Fill(Cell c) { cells_.fill(c); }

  int cursorCol = 1;
  int cursorRow = 1;
  CursorShape cursorShape = CursorShape::kNormal;

  // The 25 rows as UTF-8 text (the CP437 glyphs), each ending with '\n'.
  std::string ToString() const;
  // One row as UTF-8 text, without a line end.
  std::string RowText(int row) const;
  // The 25 rows of attributes, two hex digits a cell, each row ending with '\n'.
  std::string AttrMap() const;

  friend bool operator==(const TextScreen&, const TextScreen&) = default;

 private:
  static int Index(int col, int row) { return (row - 1) * kScreenColumns + (col - 1); }
  std::array<Cell, kScreenColumns * kScreenRows> cells_{};
};

}  // namespace vexo::platform
