// The kit's pick list: a framed window of items with a moving highlight.

#include "kit/pick_list.h"

#include <algorithm>
#include <optional>

#include "kit/key_table.h"
#include "support/strings.h"

namespace vexo::platform {

namespace {

// Shows a scrolling list in a framed window and returns the item the user picks. RunPickList saves
// the cursor, puts the window up, sets the emphasis for displays without colour, and hands over to
// PickList::Run, then undoes these steps. Run redraws the whole list before each key or click and
// turns the input into a move, a choice or a leave. The state behind it is the highlighted item
// and the item on the first row, both counted from 1, and KeepCurrentVisible ties the two together
// after a move.
enum class PickAction : std::uint8_t {
  kUp,
  kDown,
  kPageUp,
  kPageDown,
  kFirst,
  kLast,
  kChoose,
  kLeave,
  kQuickPrefix,  // Ctrl-Q: the next key names the move
};

using PickKey = KeyBinding<PickAction>;

constexpr PickKey kPickKeys[] = {
    {true, scan::kUp, PickAction::kUp},
    {true, scan::kDown, PickAction::kDown},
    {true, scan::kPgUp, PickAction::kPageUp},
    {true, scan::kPgDn, PickAction::kPageDown},
    {true, scan::kHome, PickAction::kFirst},
    {true, scan::kEnd, PickAction::kLast},
    {false, 5, PickAction::kUp},            // Ctrl-E
    {false, 23, PickAction::kUp},           // Ctrl-W
    {false, 24, PickAction::kDown},         // Ctrl-X
    {false, 26, PickAction::kDown},         // Ctrl-Z
    {false, 18, PickAction::kPageUp},       // Ctrl-R
    {false, 3, PickAction::kPageDown},      // Ctrl-C
    {false, 17, PickAction::kQuickPrefix},  // Ctrl-Q
    {false, 13, PickAction::kChoose},       // Enter
    {false, 27, PickAction::kLeave},        // Esc
};

// The second key after Ctrl-Q, with or without Ctrl held.
constexpr PickKey kQuickKeys[] = {
    {false, 18, PickAction::kFirst},  // Ctrl-R
    {false, 'R', PickAction::kFirst}, {false, 'r', PickAction::kFirst},
    {false, 3, PickAction::kLast},  // Ctrl-C
    {false, 'C', PickAction::kLast},  {false, 'c', PickAction::kLast},
};

// Taking the table as an array reference lets one function serve both key tables, whose lengths
// differ.
template <std::size_t N>
std::optional<PickAction> LookUp(const PickKey (&table)[N], std::uint16_t word) {
  return LookUpKey<PickAction>(table, word);
}

// The first character of an item that first-letter choice looks at: leading
// blanks and control characters are skipped.
std::optional<char> LeadingLetter(const Str255& text) {
  // For a text of two blanks and "File" this gives F; a text with nothing above character 32 gives
  // no letter, so first-letter choice passes it over.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.byte(i) > 32) return text[i];
  }
  return std::nullopt;
}

// The window must already be on screen when this is constructed, because the constructor reads the
// frame cells that the scroll marks will later cover.
class PickList {
 public:
  PickList(WindowKit& kit, const PickLayout& layout, KitWindow& window)
      : kit_(kit), layout_(layout), window_(window), rows_(window.interiorHeight()) {
    // An empty list still gets current_ 1, since the upper bound is kept at 1 or more; code that
    // uses current_ as an item therefore checks the count as well.
    current_ = std::clamp(layout.initial, 1, std::max(1, layout.count));
    top_ = 1;
    KeepCurrentVisible();
    RememberMarkerCells();
  }

  PickResult Run();

 private:
  int count() const { return layout_.count; }
  // The highest first item that still fills the window: 25 items in 10 rows give 16. A list
  // shorter than the window gives 1, so it does not scroll.
  int LastTop() const { return std::max(1, count() - rows_ + 1); }
  void Move(PickAction action);
  void KeepCurrentVisible();
  void Draw();
  void DrawMarkers();
  void RememberMarkerCells();
  std::optional<int> FindByFirstLetter(char typed) const;
  std::optional<int> ItemAtClick() const;

  WindowKit& kit_;
  const PickLayout& layout_;
  KitWindow& window_;
  const int rows_;
  int current_ = 1;                         // highlighted item
  int top_ = 1;                             // item on the first row
  Cell upperMarkCell_{}, lowerMarkCell_{};  // the frame cells the marks cover
};

void PickList::RememberMarkerCells() {
  const TextScreen& screen = kit_.machine().screen();
  int col = window_.interiorRight() + 1;
  // DrawMarkers makes the same test, so cells not saved here are not written back there either.
  if (!window_.framed() || !TextScreen::Contains(col, window_.interiorBottom())) return;
  upperMarkCell_ = screen.at(col, window_.interiorTop());
  lowerMarkCell_ = screen.at(col, window_.interiorBottom());
}

// Moves the page just far enough to show the highlight: with 10 rows and top_ 1, item 12 makes
// top_ 3. The final clamp keeps the page from running past the end of the list.
void PickList::KeepCurrentVisible() {
  if (current_ < top_) top_ = current_;
  if (current_ > top_ + rows_ - 1) top_ = current_ - rows_ + 1;
  top_ = std::clamp(top_, 1, LastTop());
}

void PickList::Move(PickAction action) {
  // With no items, the lower limits of 1 and the upper limits of count() would contradict each
  // other, and moving down would set current_ to 0.
  if (count() == 0) return;
  switch (action) {
    case PickAction::kUp: current_ = std::max(1, current_ - 1); break;
    case PickAction::kDown: current_ = std::min(count(), current_ + 1); break;
    case PickAction::kPageUp:
      // The page and the highlight move together, so the highlight keeps its row.
      current_ = std::max(1, current_ - rows_);
      top_ = std::max(1, top_ - rows_);
      break;
    case PickAction::kPageDown:
      // With 25 items, 10 rows, top_ 1 and current_ 3, the first press gives item 13 on a page
      // from 11, still the third row. The next gives item 23, but the page stops at 16, so the
      // highlight drops to the eighth row.
      current_ = std::min(count(), current_ + rows_);
      top_ = std::min(LastTop(), top_ + rows_);
      break;
    case PickAction::kFirst: current_ = 1; break;
    case PickAction::kLast: current_ = count(); break;
    default: return;
  }
  KeepCurrentVisible();
}

void PickList::Draw() {
  TextScreen& screen = kit_.machine().screen();
  const int width = window_.interiorWidth();
  for (int r = 0; r < rows_; ++r) {
    int index = top_ + r;
    Str255 text;
    if (index <= count() && layout_.item) text = layout_.item(index);
    // Padding makes short and empty rows overwrite whatever the previous page left there, and
    // gives the loop below a character for each column.
    PadToLength(text, static_cast<std::size_t>(width));
    // The second test matters for an empty list, where current_ is 1 but no row may be
    // highlighted.
    std::uint8_t attr =
        index == current_ && index <= count() ? layout_.colours.highlight : layout_.colours.item;
    for (int c = 0; c < width; ++c) {
      screen.Put(window_.interiorLeft() + c, window_.interiorTop() + r,
                 Cell{text.byte(static_cast<std::size_t>(c)), attr});
    }
  }
  DrawMarkers();
}

// Up and down arrows on the right frame show that the list goes on beyond the
// window; without them the frame shows through.
void PickList::DrawMarkers() {
  int col = window_.interiorRight() + 1;
  if (!window_.framed() || !TextScreen::Contains(col, window_.interiorBottom())) return;
  constexpr std::uint8_t kUpArrow = 24, kDownArrow = 25;
  TextScreen& screen = kit_.machine().screen();
  const bool moreAbove = top_ > 1;
  const bool moreBelow = top_ + rows_ - 1 < count();
  const Cell up{kUpArrow, layout_.colours.marker}, down{kDownArrow, layout_.colours.marker};
  if (rows_ == 1) {  // one row: both marks share its frame cell
    // When the list goes on both ways, the single cell shows the down arrow; the up arrow appears
    // only on the last item.
    screen.at(col, window_.interiorTop()) = moreBelow ? down : (moreAbove ? up : upperMarkCell_);
    return;
  }
  screen.at(col, window_.interiorTop()) = moreAbove ? up : upperMarkCell_;
  screen.at(col, window_.interiorBottom()) = moreBelow ? down : lowerMarkCell_;
}

std::optional<int> PickList::FindByFirstLetter(char typed) const {
  if (count() == 0 || !layout_.item) return std::nullopt;
  const char wanted = UpCase(typed);
  for (int step = 0; step < count(); ++step) {
    // The search starts at the highlighted item itself and wraps round: with 5 items and current_
    // 4 the order is 4, 5, 1, 2, 3.
    int index = (current_ - 1 + step) % count() + 1;
    std::optional<char> first = LeadingLetter(layout_.item(index));
    if (first && UpCase(*first) == wanted) return index;
  }
  return std::nullopt;
}

std::optional<int> PickList::ItemAtClick() const {
  const Machine& machine = kit_.machine();
  int col = machine.MouseCol(), row = machine.MouseRow();
  if (col < window_.interiorLeft() || col > window_.interiorRight()) return std::nullopt;
  if (row < window_.interiorTop() || row > window_.interiorBottom()) return std::nullopt;
  // With top_ 11, a click on the third interior row means item 13. Rows below the last item are
  // blank and give no item.
  int index = top_ + (row - window_.interiorTop());
  if (index > count()) return std::nullopt;
  return index;
}

PickResult PickList::Run() {
  Machine& machine = kit_.machine();
  const bool mouse = layout_.mouse && machine.MousePresent();
  bool quickPrefix = false;
  for (;;) {
    Draw();
    std::uint16_t word = machine.ReadKeyOrButton();
    if (word == kMouseLeftCode || word == kMouseRightCode || word == kMouseBothCode) {
      quickPrefix = false;
      if (!mouse) continue;
      if (word == kMouseRightCode) return {false, 0, true};
      if (word == kMouseLeftCode) {
        if (std::optional<int> index = ItemAtClick()) return {true, *index, true};
      }
      continue;
    }
    if (quickPrefix) {
      // The prefix is dropped before the lookup, so it lasts for one key only, whether or not that
      // key completes a move.
      quickPrefix = false;
      if (std::optional<PickAction> action = LookUp(kQuickKeys, word)) {
        Move(*action);
        continue;
      }
      // Any other key cancels the prefix and counts on its own.
    }
    if (layout_.f10Leaves && word == KeyWord{0, static_cast<std::uint8_t>(scan::kF1 + 9)}.word()) {
      return {false, 0, true};
    }
    if (std::optional<PickAction> action = LookUp(kPickKeys, word)) {
      switch (*action) {
        case PickAction::kChoose:
          // Enter on an empty list is ignored, so a chosen result carries a real item number.
          if (count() > 0) return {true, current_, true};
          break;
        case PickAction::kLeave: return {false, 0, true};
        case PickAction::kQuickPrefix: quickPrefix = true; break;
        default: Move(*action);
      }
      continue;
    }
    std::uint8_t ch = word & 0xFF;
    if (layout_.firstLetter && !IsExtended(word) && ch >= 32 && ch != 127) {
      if (std::optional<int> index = FindByFirstLetter(static_cast<char>(ch))) {
        current_ = *index;
        KeepCurrentVisible();
        // The return skips the Draw at the top of the loop, so the highlight is put on the chosen
        // item here.
        Draw();
        return {true, *index, true};
      }
    }
  }
}

}  // namespace

PickResult RunPickList(WindowKit& kit, const PickLayout& layout) {
  WindowLayout ws;
  ws.left = layout.left;
  ws.top = layout.top;
  ws.right = layout.right;
  ws.bottom = layout.bottom;
  ws.framed = true;
  ws.clear = true;
  ws.keepContents = false;
  ws.windowAttr = layout.colours.item;
  ws.frameAttr = layout.colours.frame;
  ws.headerAttr = layout.colours.header;
  ws.header = layout.header;

  // The list leaves no trace: the cursor comes back where and as it was.
  TextScreen& screen = kit.machine().screen();
  // The cursor is recorded before the window is made, since showing the window and hiding the
  // cursor may change it.
  const CursorShape cursorShape = screen.cursorShape;
  const int cursorCol = screen.cursorCol, cursorRow = screen.cursorRow;
  KitWindow* window = kit.MakeWindow(ws);
  if (window == nullptr) return {false, 0, false};
  if (!kit.DisplayWindow(window)) {
    kit.DisposeWindow(window);
    return {false, 0, false};
  }
  kit.HideCursor();

  // Without colours the highlighted entry shows in reverse, the others plain.
  Machine& m = kit.machine();
  // The earlier emphasis of each attribute is kept and put back in the opposite order after the
  // run. Should both colours be the same attribute, the value restored last is then the one that
  // stood before either call.
  const Emphasis highlight = m.SetEmphasis(layout.colours.highlight, Emphasis::kReverse);
  const Emphasis item = m.SetEmphasis(layout.colours.item, Emphasis::kPlain);
  PickResult result = PickList(kit, layout, *window).Run();
  m.SetEmphasis(layout.colours.item, item);
  m.SetEmphasis(layout.colours.highlight, highlight);

  // This erases the topmost window, so the list relies on its own window being on top when Run
  // returns. The window is erased before it is disposed of.
  kit.EraseTopWindow();
  kit.DisposeWindow(window);
  if (cursorShape == CursorShape::kNormal) kit.NormalCursor();
  screen.cursorCol = cursorCol;
  screen.cursorRow = cursorRow;
  return result;
}

}  // namespace vexo::platform
