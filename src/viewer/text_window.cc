// Opening, drawing, scrolling and closing the topic windows.

#include <new>
#include <string>

#include "document/document_format.h"
#include "viewer/viewer.h"
#include "viewer/viewer_text.h"

namespace vexo {

namespace text = viewer_text;
namespace place = viewer_layout;
using platform::KitWindow;

namespace {

// Codes 1 to 3 switch the attribute of a window line and take no cell.
bool IsAttrSwitch(char c) { return c >= 1 && c <= 3; }

constexpr WindowSettings kDefaultGeometry{};

}  // namespace

void FitWindowSettings(WindowSettings& s) {
  const bool fits = s.width > 1 && s.left + s.width < 80 && s.left != 0 && s.height >= 2 &&
                    s.top + s.height <= 24 && s.top != 0;
  if (fits) return;
  s.left = kDefaultGeometry.left;
  s.top = kDefaultGeometry.top;
  s.width = kDefaultGeometry.width;
  s.height = kDefaultGeometry.height;
}

DisplayAttrs TopicDisplayAttrs(const WindowSettings& s) {
  DisplayAttrs a;
  a.normal = s.textAttr;
  a.alternate = s.frameAttr;
  // The current button in the text's foreground on black; black or blue on
  // black would be unreadable, so light grey instead.
  a.selected = s.textAttr % 16;
  if (a.selected <= 1) a.selected = 0x07;
  // Other buttons in the frame's foreground on black, or black on light grey.
  a.button = s.frameAttr % 16;
  if (a.button <= 1) a.button = 0x70;
  return a;
}

bool DisplayAttrStack::Push(const DisplayAttrs& attrs) {
  void* p = heap_.TryAllocate(sizeof(Entry));
  if (p == nullptr) return false;
  auto* e = new (p) Entry{top_, nullptr, attrs};
  if (top_ != nullptr) top_->above = e;
  top_ = e;
  return true;
}

bool DisplayAttrStack::Pop(DisplayAttrs& attrs) {
  if (top_ == nullptr || top_->below == nullptr) return false;
  Entry* e = top_;
  attrs = e->saved;
  top_ = e->below;
  top_->above = nullptr;
  heap_.Free(e);
  return true;
}

int DisplayAttrStack::Depth() const {
  int n = 0;
  for (const Entry* e = top_; e != nullptr; e = e->below) ++n;
  return n;
}

bool Viewer::PushDisplayAttrs() { return attrStack_.Push(attrs_); }

void Viewer::PopDisplayAttrs() { attrStack_.Pop(attrs_); }

std::array<std::uint8_t, 4> Viewer::AttrArray() const {
  return {attrs_.normal, attrs_.alternate, attrs_.selected, attrs_.button};
}

std::uint16_t Viewer::InteriorRows() const {
  const KitWindow* w = kit_.CurrentWindow();
  return w == nullptr ? 0 : static_cast<std::uint16_t>(w->interiorHeight());
}

KitWindow* Viewer::OpenTextWindow(const WindowSettings& s, std::string_view title) {
  if (heap_.TotalFree() < limits_.minFreeMemory) {
    boxes_.ShowMessage(false, text::kNoMemoryForWindow, "");
    return nullptr;
  }
  platform::Machine& m = machine();
  m.HideMouse();
  Str255 header(" ");
  header.Append(title);
  header.Append(" ");
  platform::WindowLayout layout;
  layout.left = s.left;
  layout.top = s.top;
  layout.right = s.left + s.width + 1;
  layout.bottom = s.top + s.height + 1;
  layout.framed = true;
  layout.clear = true;
  layout.keepContents = false;
  layout.windowAttr = s.textAttr;
  layout.frameAttr = s.frameAttr;
  layout.headerAttr = s.headerAttr;
  layout.header = header.view();
  KitWindow* w = kit_.MakeWindow(layout);
  if (w == nullptr) {
    boxes_.ShowMessage(true, text::kInternalError001, "");
    m.ShowMouse();
    return nullptr;
  }
  if (!kit_.DisplayWindow(w)) {
    kit_.DisposeWindow(w);
    boxes_.ShowMessage(true, text::kInternalError002, "");
    m.ShowMouse();
    return nullptr;
  }
  // Without room for the saved attributes the window could not be closed
  // cleanly later; it goes again at once, as if memory had been short before.
  if (!PushDisplayAttrs()) {
    kit_.EraseTopWindow();
    kit_.DisposeWindow(w);
    m.ShowMouse();
    boxes_.ShowMessage(false, text::kNoMemoryForWindow, "");
    return nullptr;
  }
  attrs_ = TopicDisplayAttrs(s);
  ++openWindowCount;
  currentTopicName.Assign(title);
  m.ShowMouse();
  return w;
}

void Viewer::CloseTopWindow(DocWindow& window) {
  platform::Machine& m = machine();
  m.HideMouse();
  KitWindow* top = kit_.CurrentWindow();
  if (kit_.EraseTopWindow()) kit_.DisposeWindow(top);
  if (top == mainWindow_) mainWindow_ = nullptr;
  FreeLineList(window.firstLine, heap_);
  window.firstLine = window.topLine = nullptr;
  FreeButtons(window, heap_);
  // The bookmark always names a line of the window on top; that list is gone.
  session_.bookmark = nullptr;
  PopDisplayAttrs();
  window.closed = true;
  --openWindowCount;
  // While the keep-current command unwinds, the name of the topic where it was
  // given is kept, so that the main window can open it again.
  if (!keepCurrentRequested && kit_.CurrentWindow() != nullptr) {
    currentTopicName = kit_.CurrentWindow()->header();
  }
  m.ShowMouse();
}

void Viewer::WriteLine(std::string_view line) {
  const KitWindow* w = kit_.CurrentWindow();
  const std::size_t width = w == nullptr ? 0 : static_cast<std::size_t>(w->interiorWidth());
  // Exactly `width` visible characters: cut after the one that reaches it, or
  // padded with blanks (written in whatever attribute the line ends in).
  std::string out;
  out.reserve(line.size() + width);
  std::size_t visible = 0;
  for (char c : line) {
    if (visible == width) break;
    out += c;
    if (!IsAttrSwitch(c)) ++visible;
  }
  out.append(width - visible, ' ');
  kit_.FlexWrite(out, kit_.WhereY(), 1, AttrArray());
}

void Viewer::DrawScrollMarker(bool moreAbove, bool moreBelow) {
  const KitWindow* w = kit_.CurrentWindow();
  if (w == nullptr) return;
  const char marker[4] = {static_cast<char>(place::kMarkerLine),
                          static_cast<char>(place::kMarkerLine),
                          static_cast<char>(moreAbove ? place::kMarkerUp : place::kMarkerLine),
                          static_cast<char>(moreBelow ? place::kMarkerDown : place::kMarkerLine)};
  // Right-aligned above the last interior columns; in a window narrower than
  // the marker only its right part is drawn, so that it never covers the
  // frame's corner or a cell outside the window.
  const int first = w->interiorRight() - 3;
  const int skip = first < w->interiorLeft() ? w->interiorLeft() - first : 0;
  kit_.FastWrite(std::string_view(marker + skip, 4 - skip), w->interiorBottom() + 1, first + skip,
                 w->frameAttr());
}

// Only shown lines count here: a "." line takes no row, so it is neither
// drawn nor counted by the scroll marker or the scroll commands, and the
// links of the list step over a run of them at once. topLine may itself be a
// hidden line (a section that begins with one, a search hit on one): the
// first shown line from it is then the top row. When only hidden lines
// follow it (a hit on the section's hidden last lines), the last shown line
// before them is the top row, so that the window shows where the hit stands
// rather than nothing, and the marker and the scroll commands go on from there.
static TextLine* TopRowLine(TextLine* topLine) {
  TextLine* shown = FirstShownFrom(topLine);
  if (shown == nullptr && topLine != nullptr) shown = PrevShown(topLine);
  return shown;
}

void Viewer::Redisplay(DocWindow& window) {
  platform::Machine& m = machine();
  m.HideMouse();
  kit_.HideCursor();
  FreeButtons(window, heap_);
  MarkButtonEmphasis();
  window.visibleRows = InteriorRows();
  std::uint16_t row = 1;
  const TextLine* top = TopRowLine(window.topLine);
  const TextLine* line = top;
  for (; row <= window.visibleRows && line != nullptr; line = NextShown(line)) {
    kit_.GotoXY(1, row);
    Str255 shown = DetabLine(line->text());
    if (shown.view().find('~') != std::string_view::npos) {
      ParseButtons(shown, window, static_cast<std::uint8_t>(row), heap_);
    }
    WriteLine(shown.view());
    ++row;
  }
  for (; row <= window.visibleRows; ++row) {
    kit_.GotoXY(1, row);
    kit_.ClearToEndOfRow();
  }
  DrawScrollMarker(top != nullptr && PrevShown(top) != nullptr, line != nullptr);
  kit_.NormalCursor();
  SelectButton(window, FirstSelectableButton(window));
  m.ShowMouse();
}

void Viewer::ScrollToTop(DocWindow& window) {
  window.visibleRows = InteriorRows();
  if (window.firstLine == nullptr) return;
  window.topLine = window.firstLine;
  Redisplay(window);
}

// The shown line on the last row when `top` is on the first, or none when the
// shown lines end before. `reached` tells whether the walk got as far as the
// last row.
static TextLine* WalkToLastRow(TextLine* top, std::uint16_t rows, bool& reached) {
  TextLine* line = top;
  std::uint16_t i = 1;
  while (i < rows && line != nullptr) {
    line = NextShown(line);
    ++i;
  }
  reached = i == rows;
  return line;
}

void Viewer::LineDown(DocWindow& window) {
  window.visibleRows = InteriorRows();
  TextLine* top = TopRowLine(window.topLine);
  bool reached = false;
  WalkToLastRow(top, window.visibleRows, reached);
  // The text moves up while at least visibleRows - 1 lines remain from the top
  // line on, so the end can be scrolled up until two rows are empty.
  if (reached && top != nullptr && NextShown(top) != nullptr) {
    window.topLine = NextShown(top);
    Redisplay(window);
  }
}

void Viewer::LineUp(DocWindow& window) {
  window.visibleRows = InteriorRows();
  TextLine* top = TopRowLine(window.topLine);
  if (window.visibleRows >= 1 && top != nullptr && PrevShown(top) != nullptr) {
    window.topLine = PrevShown(top);
    Redisplay(window);
  }
}

void Viewer::PageDown(DocWindow& window) {
  window.visibleRows = InteriorRows();
  bool reached = false;
  TextLine* last = WalkToLastRow(TopRowLine(window.topLine), window.visibleRows, reached);
  // A full page on, without overlap, only when there is a line after the page.
  if (last != nullptr && NextShown(last) != nullptr) {
    window.topLine = NextShown(last);
    Redisplay(window);
  }
}

void Viewer::PageUp(DocWindow& window) {
  window.visibleRows = InteriorRows();
  TextLine* line = TopRowLine(window.topLine);
  for (std::uint16_t k = 0; k < window.visibleRows && line != nullptr; ++k) line = PrevShown(line);
  window.topLine = line != nullptr ? line : window.firstLine;
  Redisplay(window);
}

void Viewer::PlayPip() { speaker_.PlayPip(); }

void Viewer::SetBookmark(DocWindow& window) {
  session_.bookmark = window.topLine;
  PlayPip();
}

void Viewer::GoToBookmark(DocWindow& window) {
  if (session_.bookmark == nullptr) {
    PlayPip();
    return;
  }
  window.topLine = session_.bookmark;
  Redisplay(window);
}

}  // namespace vexo
