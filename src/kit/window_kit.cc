/*
 * Keeps a stack of text windows and draws them straight into the cells of the machine's screen. A
 * window is first built off screen, then shown by saving the cells it will cover and pushing it on
 * the stack; taking it off puts those cells back, so windows leave in the reverse of the order
 * they came. The top window sets the origin, limits and colour for most writing and cursor calls,
 * while the absolute ones work in screen coordinates. Windows, save areas and saved rectangles are
 * heap blocks, and a failed allocation is reported before the screen is touched.
 */
#include "kit/window_kit.h"

#include <emmintrin.h>  // SSE2 is part of every x86-64 processor

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace vexo::platform {

// A heap block: the rectangle, then its cells row by row.
struct SavedRect {
  // Both corners are inside the rectangle, hence the + 1 in the sizes: left 5 and right 5 is one
  // column.
  int left, top, right, bottom;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  // Points just past the struct, so it is valid only for a block allocated with room for the
  // cells, as SaveRect does.
  Cell* cells() { return reinterpret_cast<Cell*>(this + 1); }
};
// Keeps the first cell after the struct correctly aligned.
static_assert(sizeof(SavedRect) % alignof(Cell) == 0);

namespace {

struct Rect {
  int left, top, right, bottom;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  int cells() const { return width() * height(); }
};

// The area writes go to: the current window's interior, or the whole screen
// when no window is shown.
struct Area {
  int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;
  std::uint8_t attr = 0x07;
};

// Worked out anew on each call, so writes follow whatever window is on top at that moment.
Area AreaOf(const KitWindow* w) {
  if (w == nullptr) return Area{};
  return Area{w->interiorLeft(), w->interiorTop(), w->interiorRight(), w->interiorBottom(),
              w->windowAttr()};
}

// A window stores its interior only; the frame is added back here. A framed interior of columns
// 11..20 gives 10..21.
Rect OuterRect(const KitWindow& w) {
  int f = w.framed() ? 1 : 0;
  return Rect{w.interiorLeft() - f, w.interiorTop() - f, w.interiorRight() + f,
              w.interiorBottom() + f};
}

// With the corners in order, testing two opposite ones is enough for the whole rectangle.
bool OnScreen(const Rect& r) {
  return r.left <= r.right && r.top <= r.bottom && TextScreen::Contains(r.left, r.top) &&
         TextScreen::Contains(r.right, r.bottom);
}

// The shadow of a window: the two columns to its right from its second row
// down, and the row below it shifted two columns right. Cells off the screen
// are left out.
template <typename F>
void ForEachShadowCell(const Rect& r, F&& f) {
  // For columns 10..20 and rows 5..8 this visits columns 21 and 22 of rows 6..8, and the loop
  // below visits columns 12..22 of row 9: 17 cells, none twice.
  for (int row = r.top + 1; row <= r.bottom; ++row) {
    for (int col = r.right + 1; col <= r.right + 2; ++col) {
      if (TextScreen::Contains(col, row)) f(col, row);
    }
  }
  for (int col = r.left + 2; col <= r.right + 2; ++col) {
    if (TextScreen::Contains(col, r.bottom + 1)) f(col, r.bottom + 1);
  }
}

// Every cell a shown window covers, in the order of its save area.
template <typename F>
void ForEachCoveredCell(const Rect& r, bool shadow, F&& f) {
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col) f(col, row);
  }
  // The shadow comes last, so the first cells of a save area are the window's rectangle alone.
  // DisplayWindow relies on this when it restores the rectangle without the shadow.
  if (shadow) ForEachShadowCell(r, f);
}

// Counts with the same walk that fills and restores the save area, so shadow cells cut off at the
// screen edge never make the sizes disagree.
int CoveredCount(const Rect& r, bool shadow) {
  int n = 0;
  ForEachCoveredCell(r, shadow, [&](int, int) { ++n; });
  return n;
}

Cell* AllocateCells(Heap& heap, int count) {
  void* p = heap.TryAllocate(static_cast<std::size_t>(count) * sizeof(Cell));
  if (p == nullptr) return nullptr;
  Cell* cells = static_cast<Cell*>(p);
  // Starts the lifetime of the cells without giving them useful values; the caller must fill them
  // before reading.
  std::uninitialized_default_construct_n(cells, count);
  return cells;
}

// Writes `text` in one attribute from (col, row), keeping to columns
// left..right.
void PutText(TextScreen& s, int col, int row, std::string_view text, std::uint8_t attr, int left,
             int right) {
  for (char c : text) {
    if (col > right) break;
    // The column advances even for characters left of the limit, so a text that begins too early
    // loses its start instead of being shifted.
    if (col >= left) s.Put(col, row, Cell{static_cast<std::uint8_t>(c), attr});
    ++col;
  }
}

void FillRect(TextScreen& s, const Rect& r, Cell c) {
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col) s.Put(col, row, c);
  }
}

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "window kit: %s\n", what);
  std::abort();
}

}  // namespace

int CenteredStart(int left, int right, int n) {
  // For columns 1..80 and 10 characters: 40 - 5 + 1 = 36, leaving 35 blanks on each side. With an
  // odd remainder the extra blank is on the left. A text wider than the range would start before
  // it, so the result is held at `left`.
  int start = (left + right - 1) / 2 - n / 2 + 1;
  return std::max(start, left);
}

namespace {

// The codes among sixteen bytes at `p`, 0xFF in each byte that is one: bytes 1
// to 3 are those that are at most 2 once 1 is taken off (0 wraps round to 255).
__m128i FlexCodeBytes(const char* p) {
  const __m128i less =
      _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(1));
  // SSE2 has no unsigned byte comparison, so "at most 2" is tested as min(x, 2) == x: code 3
  // becomes 2 and matches, while 'A' becomes 64 and does not.
  return _mm_cmpeq_epi8(_mm_min_epu8(less, _mm_set1_epi8(2)), less);
}

// The same, a bit each.
unsigned FlexCodeMask(const char* p) {
  return static_cast<unsigned>(_mm_movemask_epi8(FlexCodeBytes(p)));
}

}  // namespace

// Codes take up no cell, so the result is the length less the codes: a text of two letters with
// one code between them gives 2.
std::size_t LongFlexCells(std::string_view text) {
  // The codes are counted in the byte lanes (each holds 0 or 1) and summed.
  const __m128i ones = _mm_set1_epi8(1);
  __m128i sums = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i codes = FlexCodeBytes(text.data() + i);
    // The mask turns 0xFF into 1, and the sum of differences from zero adds each half's eight
    // bytes into a 64-bit lane. Summing on every block keeps the byte counts from overflowing.
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(codes, ones), _mm_setzero_si128()));
  }
  std::size_t codes = static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                      static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  for (; i < text.size(); ++i) codes += IsFlexCode(text[i]) ? 1 : 0;
  return text.size() - codes;
}

// Returns the text's length when it holds no code.
std::size_t FirstFlexCode(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    if (const unsigned mask = FlexCodeMask(text.data() + i)) {
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
  if (i == n) return n;
  // A text of 20 has i = 16 here: bytes 4..19 are loaded and the mask is shifted by 12, so bit 0
  // stands for byte 16. Overlapping backwards avoids reading past the end; shorter texts have no
  // sixteen bytes to load and go one by one.
  if (n >= 16) {
    // The last sixteen bytes, of which the first were looked at already.
    const unsigned mask = FlexCodeMask(text.data() + n - 16) >> (16 - (n - i));
    return mask == 0 ? n : i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  while (i < n && !IsFlexCode(text[i])) ++i;
  return i;
}

// A code works as a switch: its first appearance remembers the attribute in force and sets its
// own, its second brings the remembered one back. Nested pairs therefore unwind: after 1, 2, 2 the
// attribute of code 1 is in force again. Returns true when the character was a code and must not
// be drawn.
bool FlexAttribute::Take(char ch) {
  if (!IsFlexCode(ch)) return false;
  const auto code = static_cast<unsigned char>(ch);
  if (on_[code]) {
    attr_ = before_[code];
  } else {
    before_[code] = attr_;
    attr_ = attrs_[code];
  }
  on_[code] = !on_[code];
  return true;
}

WindowKit::WindowKit(Machine& machine, Heap& heap) : machine_(machine), heap_(heap) {}

// Leaves the screen alone. The result is null when the outer rectangle is off the screen, when a
// frame leaves no interior (a framed window needs at least 3 by 3 cells), or when the heap has no
// room.
KitWindow* WindowKit::MakeWindow(const WindowLayout& layout) {
  Rect outer{layout.left, layout.top, layout.right, layout.bottom};
  if (!OnScreen(outer)) return nullptr;
  int f = layout.framed ? 1 : 0;
  Rect inner{outer.left + f, outer.top + f, outer.right - f, outer.bottom - f};
  if (inner.left > inner.right || inner.top > inner.bottom) return nullptr;

  void* p = heap_.TryAllocate(sizeof(KitWindow));
  if (p == nullptr) return nullptr;
  static_assert(alignof(KitWindow) <= Heap::kAlignment);
  // Built in place in a heap block, so it must be ended through DisposeWindow, which runs the
  // destructor and frees the block.
  auto* w = new (p) KitWindow;
  w->left_ = inner.left;
  w->top_ = inner.top;
  w->right_ = inner.right;
  w->bottom_ = inner.bottom;
  w->framed_ = layout.framed;
  w->clear_ = layout.clear;
  w->keepContents_ = layout.keepContents;
  w->windowAttr_ = layout.windowAttr;
  w->frameAttr_ = layout.frameAttr;
  w->headerAttr_ = layout.headerAttr;
  // A copy, so a later change of the kit's frame characters does not alter windows already made.
  w->frame_ = frameChars_;
  // The header is kept whole; only drawing cuts it to the interior width.
  w->header_.Assign(layout.header);
  return w;
}

void WindowKit::Explode(const KitWindow& w) {
  const Rect full = OuterRect(w);
  const int cx = (full.left + full.right) / 2;
  const int cy = (full.top + full.bottom) / 2;
  // One step for each cell of the longest way from the centre to a side, and at least 1 because it
  // is a divisor. Columns 11..30 and rows 5..10 have centre (20, 7) and 10 steps; step 5 draws
  // columns 16..25 and rows 6..8.
  const int steps = std::max({cx - full.left, full.right - cx, cy - full.top, full.bottom - cy, 1});
  TextScreen& s = machine_.screen();
  for (int k = 1; k <= steps; ++k) {
    // Each side moves out in proportion, so all reach the full size together.
    Rect r{cx - (cx - full.left) * k / steps, cy - (cy - full.top) * k / steps,
           cx + (full.right - cx) * k / steps, cy + (full.bottom - cy) * k / steps};
    // Smaller stages have no room inside a frame and are drawn as a plain block.
    if (w.framed() && r.width() >= 3 && r.height() >= 3) {
      DrawFrameWith(w.frame_, r.left, r.top, r.right, r.bottom, w.frameAttr(), w.headerAttr(), {});
      FillRect(s, Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
               Cell{' ', w.windowAttr()});
    } else {
      FillRect(s, r, Cell{' ', w.framed() ? w.frameAttr() : w.windowAttr()});
    }
    if (!explodeEndsOnInput_) {
      machine_.Pause(explodeMs_);
    } else if (machine_.PauseUnlessInput(explodeMs_)) {
      return;  // the window is drawn whole by the caller
    }
  }
}

bool WindowKit::DisplayWindow(KitWindow* w) {
  if (w == nullptr || w->shown_) return false;
  const Rect outer = OuterRect(*w);
  // The setting is fixed for this showing and stored in the window, so erasing restores the same
  // set of cells even if the setting changes meanwhile.
  const bool shadow = shadow_;
  Cell* under = AllocateCells(heap_, CoveredCount(outer, shadow));
  if (under == nullptr) return false;

  TextScreen& s = machine_.screen();
  int i = 0;
  ForEachCoveredCell(outer, shadow, [&](int col, int row) { under[i++] = s.at(col, row); });

  if (explode_ && !animationsOff_) {
    Explode(*w);
    // Put back what the animation drew over, so the window ends up exactly as
    // one shown without it.
    i = 0;
    ForEachCoveredCell(outer, false, [&](int col, int row) { s.at(col, row) = under[i++]; });
  }
  if (shadow) {
    // Only the attribute changes; the characters beneath stay readable in the shadow.
    ForEachShadowCell(outer, [&](int col, int row) { s.at(col, row).attr = shadowAttr_; });
  }
  if (w->framed_) {
    DrawFrameWith(w->frame_, outer.left, outer.top, outer.right, outer.bottom, w->frameAttr_,
                  w->headerAttr_, w->header_.view());
  }
  const Rect inner{w->left_, w->top_, w->right_, w->bottom_};
  // Kept contents include the frame cells, so they replace the frame just drawn. On the first
  // showing there are none yet, and the clear flag decides; without it the interior goes on
  // showing what was beneath.
  if (w->keepContents_ && w->contents_ != nullptr) {
    i = 0;
    ForEachCoveredCell(outer, false, [&](int col, int row) { s.at(col, row) = w->contents_[i++]; });
  } else if (w->clear_) {
    FillRect(s, inner, Cell{' ', w->windowAttr_});
  }

  // Must come before `top_` changes, since WhereX and WhereY measure from the current top window.
  if (top_ != nullptr) {
    top_->cursorCol_ = WhereX();
    top_->cursorRow_ = WhereY();
    top_->cursorShape_ = machine_.screen().cursorShape;
  }
  w->under_ = under;
  w->shadow_ = shadow;
  w->shown_ = true;
  w->below_ = top_;
  top_ = w;
  // Runs after the push, so (1, 1) is the first interior cell of the new window.
  GotoXY(1, 1);
  return true;
}

bool WindowKit::EraseTopWindow() {
  KitWindow* w = top_;
  if (w == nullptr) return false;
  const Rect outer = OuterRect(*w);
  TextScreen& s = machine_.screen();

  if (w->keepContents_) {
    // Allocated at the first erasure and reused by later ones; it holds the outer rectangle
    // without the shadow and lives until DisposeWindow.
    if (w->contents_ == nullptr) w->contents_ = AllocateCells(heap_, outer.cells());
    // Without memory for them the contents are simply not kept.
    if (w->contents_ != nullptr) {
      int i = 0;
      ForEachCoveredCell(outer, false,
                         [&](int col, int row) { w->contents_[i++] = s.at(col, row); });
    }
  }
  int i = 0;
  ForEachCoveredCell(outer, w->shadow_, [&](int col, int row) { s.at(col, row) = w->under_[i++]; });
  heap_.Free(w->under_);
  w->under_ = nullptr;
  w->shown_ = false;

  top_ = w->below_;
  w->below_ = nullptr;
  // The saved position is relative to the window below, so that window has to be on top before
  // GotoXY is called.
  if (top_ != nullptr) {
    GotoXY(top_->cursorCol_, top_->cursorRow_);
    machine_.screen().cursorShape = top_->cursorShape_;
  }
  return true;
}

void WindowKit::DisposeWindow(KitWindow* w) {
  if (w == nullptr) return;
  // Freeing a shown window would leave the stack pointing at released memory, so the program is
  // stopped instead.
  if (w->shown_) Broken("a window still on the screen cannot be disposed of");
  heap_.Free(w->contents_);
  w->~KitWindow();
  heap_.Free(w);
}

int WindowKit::ShownCount() const {
  int n = 0;
  for (const KitWindow* w = top_; w != nullptr; w = w->below_) ++n;
  return n;
}

void WindowKit::ClearWindow() {
  Area a = AreaOf(top_);
  FillRect(machine_.screen(), Rect{a.left, a.top, a.right, a.bottom}, Cell{' ', a.attr});
  GotoXY(1, 1);
}

void WindowKit::ClearToEndOfRow() {
  Area a = AreaOf(top_);
  TextScreen& s = machine_.screen();
  if (s.cursorRow < a.top || s.cursorRow > a.bottom) return;
  // The cursor can stand left of the interior after an absolute move; clearing then begins at the
  // interior's edge. The cursor itself does not move.
  for (int col = std::max(s.cursorCol, a.left); col <= a.right; ++col) {
    s.Put(col, s.cursorRow, Cell{' ', a.attr});
  }
}

// Positions count from 1 inside the area: with an interior starting at column 11, column 5 is
// screen column 15. A position outside is ignored, not clamped.
void WindowKit::GotoXY(int col, int row) {
  Area a = AreaOf(top_);
  int c = a.left + col - 1;
  int r = a.top + row - 1;
  if (col < 1 || row < 1 || c > a.right || r > a.bottom) return;
  machine_.screen().cursorCol = c;
  machine_.screen().cursorRow = r;
}

// The result can be below 1 or beyond the interior when GotoXYAbs has put the cursor outside the
// window.
int WindowKit::WhereX() const { return machine_.screen().cursorCol - AreaOf(top_).left + 1; }
int WindowKit::WhereY() const { return machine_.screen().cursorRow - AreaOf(top_).top + 1; }

void WindowKit::GotoXYAbs(int col, int row) {
  if (!TextScreen::Contains(col, row)) return;
  machine_.screen().cursorCol = col;
  machine_.screen().cursorRow = row;
}

int WindowKit::WhereXAbs() const { return machine_.screen().cursorCol; }
int WindowKit::WhereYAbs() const { return machine_.screen().cursorRow; }

void WindowKit::WriteCentered(int row, std::string_view text, std::uint8_t attr) {
  Area a = AreaOf(top_);
  int r = a.top + row - 1;
  if (row < 1 || r > a.bottom) return;
  int n = static_cast<int>(std::min<std::size_t>(text.size(), 255));
  PutText(machine_.screen(), CenteredStart(a.left, a.right, n), r, text, attr, a.left, a.right);
}

void WindowKit::FlexWrite(std::string_view text, int row, int col,
                          const std::array<std::uint8_t, 4>& attrs) {
  Area a = AreaOf(top_);
  int r = a.top + row - 1;
  if (row < 1 || r > a.bottom) return;
  FlexAttribute flex(attrs);
  int c = a.left + col - 1;
  TextScreen& s = machine_.screen();
  for (char ch : text) {
    // Codes are taken before the edge test and use no column. Characters cut off on the left still
    // count as columns, and codes among them still change the attribute.
    if (flex.Take(ch)) continue;
    if (c > a.right) break;
    if (c >= a.left) s.Put(c, r, Cell{static_cast<std::uint8_t>(ch), flex.attr()});
    ++c;
  }
}

// Takes screen coordinates and ignores the top window; the cursor stays where it is.
void WindowKit::FastWrite(std::string_view text, int row, int col, std::uint8_t attr) {
  PutText(machine_.screen(), col, row, text, attr, 1, kScreenColumns);
}

void WindowKit::Write(std::string_view text) {
  Area a = AreaOf(top_);
  TextScreen& s = machine_.screen();
  if (s.cursorRow < a.top || s.cursorRow > a.bottom) return;
  PutText(s, s.cursorCol, s.cursorRow, text, a.attr, a.left, a.right);
  int end = s.cursorCol + static_cast<int>(std::min<std::size_t>(text.size(), kScreenColumns));
  // Text is cut, never wrapped. With the right edge at 40, ten characters from column 38 would end
  // at 48, so the cursor stops at 41 and a further Write adds nothing. At the screen's edge it
  // stays on the last column.
  s.cursorCol = std::min({end, a.right + 1, kScreenColumns});
}

void WindowKit::HideCursor() { machine_.screen().cursorShape = CursorShape::kHidden; }
void WindowKit::NormalCursor() { machine_.screen().cursorShape = CursorShape::kNormal; }

// The caller holds the block until RestoreRect, which frees it; each result can thus be restored
// only once.
SavedRect* WindowKit::SaveRect(int left, int top, int right, int bottom) {
  Rect r{left, top, right, bottom};
  if (!OnScreen(r)) return nullptr;
  void* p =
      heap_.TryAllocate(sizeof(SavedRect) + static_cast<std::size_t>(r.cells()) * sizeof(Cell));
  if (p == nullptr) return nullptr;
  auto* saved = new (p) SavedRect{left, top, right, bottom};
  Cell* cells = saved->cells();
  std::uninitialized_default_construct_n(cells, r.cells());
  const TextScreen& s = machine_.screen();
  int i = 0;
  ForEachCoveredCell(r, false, [&](int col, int row) { cells[i++] = s.at(col, row); });
  return saved;
}

void WindowKit::RestoreRect(SavedRect* saved) {
  // Lets a caller pass on a failed SaveRect without checking; nothing is drawn then.
  if (saved == nullptr) return;
  Rect r{saved->left, saved->top, saved->right, saved->bottom};
  Cell* cells = saved->cells();
  TextScreen& s = machine_.screen();
  int i = 0;
  ForEachCoveredCell(r, false, [&](int col, int row) { s.at(col, row) = cells[i++]; });
  heap_.Free(saved);
}

void WindowKit::DrawFrame(int left, int top, int right, int bottom, std::uint8_t frameAttr,
                          std::uint8_t headerAttr, std::string_view header) {
  // Uses the kit's present frame characters, while a window is drawn with the ones it was made
  // with.
  DrawFrameWith(frameChars_, left, top, right, bottom, frameAttr, headerAttr, header);
}

void WindowKit::DrawFrameWith(const FrameChars& f, int left, int top, int right, int bottom,
                              std::uint8_t frameAttr, std::uint8_t headerAttr,
                              std::string_view header) {
  if (left >= right || top >= bottom) return;
  TextScreen& s = machine_.screen();
  auto put = [&](int col, int row, std::uint8_t ch) { s.Put(col, row, Cell{ch, frameAttr}); };
  put(left, top, f.upperLeft);
  put(right, top, f.upperRight);
  put(left, bottom, f.lowerLeft);
  put(right, bottom, f.lowerRight);
  for (int col = left + 1; col < right; ++col) {
    put(col, top, f.horizontal);
    put(col, bottom, f.horizontal);
  }
  for (int row = top + 1; row < bottom; ++row) {
    put(left, row, f.vertical);
    put(right, row, f.vertical);
  }
  const int innerLeft = left + 1, innerRight = right - 1;
  // A frame two columns wide has no cell between its corners for a header.
  if (innerLeft > innerRight || header.empty()) return;
  const int room = innerRight - innerLeft + 1;
  // Cutting first keeps the start of a long header and lets the centring work with the length
  // really drawn.
  header = header.substr(0, static_cast<std::size_t>(room));
  int n = static_cast<int>(header.size());
  PutText(s, CenteredStart(innerLeft, innerRight, n), top, header, headerAttr, innerLeft,
          innerRight);
}

}  // namespace vexo::platform
