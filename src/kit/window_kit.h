#pragma once
// The window kit: framed windows stacked on the text screen, each saving what
// lies under it (and under its shadow) when shown and restoring it when
// erased; plus the screen-writing operations the program uses inside the
// current window.
//
// Coordinates: window corners are screen cells (1-based) including the frame.
// "Window-relative" positions count from the interior's top-left cell (1,1).
// When no window is shown, the current window is the whole screen, unframed.
//
// Memory: window records and save areas come from the program's Heap; every
// operation that needs memory reports failure instead of allocating elsewhere.
//
// Call order: MakeWindow -> DisplayWindow -> (writes) -> EraseTopWindow ->
// DisposeWindow. A window is shown at most once at a time; only the top window
// can be erased. Dispose only windows that are not shown.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/machine.h"
#include "platform/memory/heap.h"
#include "support/str255.h"

namespace vexo::platform {

struct FrameChars {
  std::uint8_t upperLeft, lowerLeft, upperRight, lowerRight, horizontal, vertical;
  friend bool operator==(const FrameChars&, const FrameChars&) = default;
};
inline constexpr FrameChars kStartFrameChars{213, 212, 184, 190, 205, 179};  // ╒ ╘ ╕ ╛ ═ │
inline constexpr FrameChars kDoubleFrameChars{201, 200, 187, 188, 205, 186};  // ╔ ╚ ╗ ╝ ═ ║

// The attribute of shadow cells (dark grey on black).
inline constexpr std::uint8_t kShadowAttr = 0x08;

struct WindowLayout {
  int left = 1, top = 1, right = 80, bottom = 25;  // corners including the frame
  bool framed = true;
  bool clear = true;  // clear the interior when the window is displayed
  bool keepContents =
      false;  // erase keeps the window's cells, so the next display shows them again
  std::uint8_t windowAttr = 0x07;
  std::uint8_t frameAttr = 0x07;
  std::uint8_t headerAttr = 0x07;
  // Kept whole in the window record; drawn centred in the top border and cut
  // to the interior width there.
  std::string_view header;

  // A framed window, cleared when shown, with its three attributes.
  static constexpr WindowLayout Framed(int left, int top, int right, int bottom,
                                       std::uint8_t windowAttr, std::uint8_t frameAttr,
                                       std::uint8_t headerAttr, std::string_view header,
                                       bool keepContents = false) {
    WindowLayout layout;
    layout.left = left;
    layout.top = top;
    layout.right = right;
    layout.bottom = bottom;
    layout.keepContents = keepContents;
    layout.windowAttr = windowAttr;
    layout.frameAttr = frameAttr;
    layout.headerAttr = headerAttr;
    layout.header = header;
    return layout;
  }
};

// The start column of a centred text of length n over the columns left..right
// (a window's header in its top border, a centred line). A text wider than the
// columns starts at the left one.
int CenteredStart(int left, int right, int n);

// Whether `c` is one of the attribute codes of the flexible write (1 to 3).
inline bool IsFlexCode(char c) { return c >= 1 && c <= 3; }
// The cells `text` takes in a flexible write: every byte but the codes.
// Short texts are counted in place, longer ones sixteen bytes at a time.
std::size_t LongFlexCells(std::string_view text);
inline std::size_t FlexCells(std::string_view text) {
  if (text.size() >= 16) return LongFlexCells(text);
  std::size_t cells = 0;
  for (char c : text) cells += IsFlexCode(c) ? 0 : 1;
  return cells;
}
// The index of the first code in `text`, or its size when it holds none.
std::size_t FirstFlexCode(std::string_view text);

// The attribute walk of the flexible write: codes 1, 2 and 3 switch to
// attrs[1], attrs[2], attrs[3], and the same code again switches back to the
// attribute in force before it, whatever other codes came in between. The
// codes take no cell; every other byte takes one cell in attr().
class FlexAttribute {
 public:
  explicit FlexAttribute(const std::array<std::uint8_t, 4>& attrs)
      : attrs_(attrs), attr_(attrs[0]) {}
  // True when `ch` is one of the codes (the attribute has then changed).
  bool Take(char ch);
  std::uint8_t attr() const { return attr_; }

 private:
  std::array<std::uint8_t, 4> attrs_;
  std::array<bool, 4> on_{};
  std::array<std::uint8_t, 4> before_{};
  std::uint8_t attr_;
};

// A kit window record. Handles stay valid until DisposeWindow or a heap reset.
class KitWindow {
 public:
  // Interior corners, screen cells.
  int interiorLeft() const { return left_; }
  int interiorTop() const { return top_; }
  int interiorRight() const { return right_; }
  int interiorBottom() const { return bottom_; }
  int interiorWidth() const { return right_ - left_ + 1; }
  int interiorHeight() const { return bottom_ - top_ + 1; }
  bool framed() const { return framed_; }
  std::uint8_t windowAttr() const { return windowAttr_; }
  std::uint8_t frameAttr() const { return frameAttr_; }
  std::uint8_t headerAttr() const { return headerAttr_; }
  const Str255& header() const { return header_; }
  bool shown() const { return shown_; }

 private:
  friend class WindowKit;
  int left_ = 1, top_ = 1, right_ = 80, bottom_ = 25;
  bool framed_ = false, clear_ = true, keepContents_ = false, shown_ = false;
  std::uint8_t windowAttr_ = 0x07, frameAttr_ = 0x07, headerAttr_ = 0x07;
  FrameChars frame_ = kStartFrameChars;
  Str255 header_;
  Cell* under_ = nullptr;              // screen cells under the window and its shadow while shown
  Cell* contents_ = nullptr;           // the window's own cells, kept between displays
  bool shadow_ = false;                // whether it was shown with a shadow
  int cursorCol_ = 1, cursorRow_ = 1;  // window-relative cursor while not current
  CursorShape cursorShape_ = CursorShape::kNormal;  // and its shape
  KitWindow* below_ = nullptr;                      // the window shown under this one
};

// A screen rectangle saved into a heap buffer.
struct SavedRect;

class WindowKit {
 public:
  WindowKit(Machine& machine, Heap& heap);

  // --- settings ---
  void SetFrameChars(const FrameChars& f) { frameChars_ = f; }
  const FrameChars& frameChars() const { return frameChars_; }
  // Shadows show dim (or blank) where the device has no colours.
  void SetShadow(bool on) {
    shadow_ = on;
    if (on) machine_.SetEmphasis(kShadowAttr, Emphasis::kDim);
  }
  bool shadow() const { return shadow_; }
  // The attribute shadow cells take (kShadowAttr unless set).
  void SetShadowAttr(std::uint8_t attr) { shadowAttr_ = attr; }
  std::uint8_t shadowAttr() const { return shadowAttr_; }
  // The growing opening animation: each step draws a larger frame and pauses.
  void SetExplode(bool on, int msPerStep) {
    explode_ = on;
    explodeMs_ = msPerStep;
  }
  bool exploding() const { return explode_; }
  int explodeMs() const { return explodeMs_; }
  // When on, a key or click that arrives during the animation ends it at once
  // (the window is shown whole; the input waits to be read as usual).
  void SetExplodeEndsOnInput(bool on) { explodeEndsOnInput_ = on; }
  // The user's wish for no animation at all: every window then opens at once,
  // whatever SetExplode asks for later (the menu's boxes set it for each box).
  void SetAnimationsOff(bool off) { animationsOff_ = off; }

  // --- windows ---
  // Makes a window record with the frame characters in force now. nullptr when
  // the corners do not fit the screen (or leave no interior) or memory is short.
  KitWindow* MakeWindow(const WindowLayout& layout);
  // Saves what lies under the window and its shadow, draws it and makes it the
  // current window. False when memory for the save area is short or the window
  // is already shown.
  bool DisplayWindow(KitWindow* w);
  // Restores the screen under the top window; the window below becomes
  // current. False when no window is shown.
  bool EraseTopWindow();
  // Frees a window record that is not shown.
  void DisposeWindow(KitWindow* w);
  // The top shown window, or nullptr when none is shown.
  KitWindow* CurrentWindow() const { return top_; }
  int ShownCount() const;

  // --- writing in the current window ---
  void ClearWindow();             // interior in the window attribute; cursor to (1,1)
  void ClearToEndOfRow();         // from the cursor to the interior's right edge
  void GotoXY(int col, int row);  // window-relative
  int WhereX() const;             // window-relative cursor column
  int WhereY() const;
  void GotoXYAbs(int col, int row);  // screen cell
  int WhereXAbs() const;
  int WhereYAbs() const;
  // Writes `text` centred on interior row `row`: a text of length n starts at
  // screen column ((left + right - 1) div 2) - (n div 2) + 1, where left..right
  // are the interior's screen columns. Cut at the interior's right edge.
  void WriteCentered(int row, std::string_view text, std::uint8_t attr);
  // Writes at a window-relative position, the attribute of each cell as
  // FlexAttribute walks `text`. Cut at the interior's right edge.
  void FlexWrite(std::string_view text, int row, int col, const std::array<std::uint8_t, 4>& attrs);
  // Writes at a screen cell in one attribute, unclipped by windows (cut at the
  // screen edge).
  void FastWrite(std::string_view text, int row, int col, std::uint8_t attr);
  // Writes at the cursor in the window attribute, moving the cursor (cut at the
  // interior's right edge).
  void Write(std::string_view text);

  // --- cursor shape ---
  void HideCursor();
  void NormalCursor();

  // --- rectangles ---
  // Copies the cells of the rectangle into a new heap buffer; nullptr when the
  // buffer cannot be had or the rectangle does not lie on the screen.
  SavedRect* SaveRect(int left, int top, int right, int bottom);
  // Puts the saved cells back and frees the buffer. nullptr is ignored.
  void RestoreRect(SavedRect* saved);
  // Draws a frame on the rectangle in the frame characters in force, with
  // `header` centred in the top border (cut to the interior width). The
  // interior is not touched.
  void DrawFrame(int left, int top, int right, int bottom, std::uint8_t frameAttr,
                 std::uint8_t headerAttr, std::string_view header);

  Machine& machine() { return machine_; }
  Heap& heap() { return heap_; }

 private:
  void DrawFrameWith(const FrameChars& f, int left, int top, int right, int bottom,
                     std::uint8_t frameAttr, std::uint8_t headerAttr, std::string_view header);
  void Explode(const KitWindow& w);

  Machine& machine_;
  Heap& heap_;
  FrameChars frameChars_ = kStartFrameChars;
  bool shadow_ = false;
  std::uint8_t shadowAttr_ = kShadowAttr;
  bool explode_ = false;
  int explodeMs_ = 0;
  bool explodeEndsOnInput_ = false;
  bool animationsOff_ = false;
  KitWindow* top_ = nullptr;
};

}  // namespace vexo::platform
