// The kit's pull-down menu: building the tree, drawing its boxes as kit
// windows, and the keys and clicks of a choice.

#include "kit/pull_down_menu.h"

#include <algorithm>
#include <new>
#include <vector>

#include "kit/key_table.h"

namespace vexo::platform {

// Builds a tree of menu boxes and lets the user walk through it by keys or mouse until an item is
// chosen. AddBox, AddItem and EndLevel build the tree in order, with current_ as the box being
// filled and lastItem_ as the item that the next box will hang from. Choose runs the dialogue:
// HandleKey and HandleClick move the highlight, open a submenu, or report a step that closes a box
// or ends the choice. The open boxes form a stack in open_, root first, and the last one receives
// the keys. Boxes and items live on the given heap until the menu is destroyed.
struct PullDownMenu::Item {
  Str255 text;
  Str255 help;
  int position = 1;
  // Place of the hot letter in the text, counted from 1; 0 means the item has none.
  int hot = 0;
  std::uint32_t key = 0;
  bool available = true;
  Box* sub = nullptr;
  Item* next = nullptr;
  Item* prev = nullptr;
};

struct PullDownMenu::Box {
  int left = 1, top = 1, helpRow = kScreenRows;
  MenuOrientation orientation = MenuOrientation::kVertical;
  FrameChars frame = kDoubleFrameChars;
  MenuColours colours;
  Str255 header;
  MenuBoxFlags flags;
  int fixedWidth = 0;  // 0: as wide as the items need
  int explodeMs = 0;
  Item* first = nullptr;
  Item* last = nullptr;
  Item* highlighted = nullptr;
  Box* parent = nullptr;
  Box* nextInTree = nullptr;  // every box of the menu, for reset and freeing
  // Set only while the box is open; CloseTopBox clears it.
  KitWindow* window = nullptr;
  SavedRect* helpSave = nullptr;  // its help row as it was, when no open box below uses that row

  // A vertical box needs the longest text plus 4 columns: a frame and a blank on either side. In a
  // horizontal box the item's position counts too: position 3 with 4 letters needs 9 columns, the
  // text at offsets 3 to 6, a blank at 7 and the frame at 8. The header does not widen the box.
  int Width() const {
    if (fixedWidth > 0) return fixedWidth;
    int need = 0;
    for (const Item* i = first; i != nullptr; i = i->next) {
      const int len = static_cast<int>(i->text.size());
      need = std::max(need,
                      orientation == MenuOrientation::kVertical ? len + 4 : i->position + len + 2);
    }
    return std::max(need, 3);
  }
  // The highest position decides, not the number of items, so gaps are allowed: items at positions
  // 1, 2 and 4 give 4 rows and a height of 6 with the frame.
  int Height() const {
    if (orientation == MenuOrientation::kHorizontal) return 3;
    int rows = 1;
    for (const Item* i = first; i != nullptr; i = i->next) rows = std::max(rows, i->position);
    return rows + 2;
  }
  int Right() const { return left + Width() - 1; }
  int Bottom() const { return top + Height() - 1; }
  bool Covers(int col, int row) const {
    return col >= left && col <= Right() && row >= top && row <= Bottom();
  }
  Item* FirstAvailable() const {
    for (Item* i = first; i != nullptr; i = i->next) {
      if (i->available) return i;
    }
    return nullptr;
  }
};

namespace {

enum class MenuAction : std::uint8_t { kPrev, kNext, kFirst, kLast, kEnter, kUp };

using MenuKey = KeyBinding<MenuAction>;

// clang-format off
constexpr MenuKey kVerticalKeys[] = {
    {true, scan::kUp, MenuAction::kPrev},     {true, scan::kDown, MenuAction::kNext},
    {true, scan::kHome, MenuAction::kFirst},  {true, scan::kEnd, MenuAction::kLast},
    {false, 13, MenuAction::kEnter},          {false, 27, MenuAction::kUp},
};
// clang-format on
// clang-format off
constexpr MenuKey kHorizontalKeys[] = {
    {true, scan::kLeft, MenuAction::kPrev},   {true, scan::kRight, MenuAction::kNext},
    {true, scan::kHome, MenuAction::kFirst},  {true, scan::kEnd, MenuAction::kLast},
    {false, 13, MenuAction::kEnter},          {false, 27, MenuAction::kUp},
};
// clang-format on

// The tone of a box that sounds while it explodes.
constexpr std::uint16_t kExplodeHz = 440;

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Writes `text` from (col, row) in one attribute, keeping to columns left..right.
void PutClipped(TextScreen& s, int col, int row, std::string_view text, std::uint8_t attr, int left,
                int right) {
  // Characters left of the range are skipped but still advance the column, so a text that starts
  // outside keeps its visible part in place.
  for (char c : text) {
    if (col > right) break;
    if (col >= left) s.Put(col, row, Cell{static_cast<std::uint8_t>(c), attr});
    ++col;
  }
}

void FillRow(TextScreen& s, int row, int left, int right, std::uint8_t attr) {
  for (int col = left; col <= right; ++col) s.Put(col, row, Cell{' ', attr});
}

}  // namespace

PullDownMenu::PullDownMenu(WindowKit& kit, Heap& heap, Speaker* speaker)
    : kit_(kit), heap_(heap), speaker_(speaker) {}

PullDownMenu::~PullDownMenu() {
  // The open boxes are closed first, because closing reads each box's window and saved help row,
  // which must still exist then.
  Erase(false);
  Box* b = root_;
  while (b != nullptr) {
    Box* next = b->nextInTree;
    Destroy(b);
    b = next;
  }
}

// Frees a box and its items but does not follow an item's sub: submenus are in the nextInTree
// chain as well, and following both paths would free them twice. The objects were placed in heap
// memory by New, so their destructors are called by hand before the memory goes back.
void PullDownMenu::Destroy(Box* box) {
  Item* i = box->first;
  while (i != nullptr) {
    Item* next = i->next;
    i->~Item();
    heap_.Free(i);
    i = next;
  }
  box->~Box();
  heap_.Free(box);
}

template <typename T>
T* PullDownMenu::New() {
  static_assert(alignof(T) <= Heap::kAlignment);
  void* p = heap_.TryAllocate(sizeof(T));
  if (p == nullptr) {
    // One failed allocation marks the whole menu as failed: later building calls do nothing and
    // Choose returns at once, so a half-built tree is never shown.
    failed_ = true;
    return nullptr;
  }
  return new (p) T;
}

// Replaces the earlier set of keys; those beyond kMaxSelectionKeys are dropped.
void PullDownMenu::SetSelectionKeys(std::initializer_list<KeyWord> keys) {
  selectionKeyCount_ = 0;
  for (KeyWord k : keys) {
    if (selectionKeyCount_ == kMaxSelectionKeys) break;
    selectionKeys_[selectionKeyCount_++] = k;
  }
}

void PullDownMenu::AddBox(int col, int row, int helpRow, MenuOrientation orientation,
                          const FrameChars& frame, const MenuColours& colours,
                          std::string_view header) {
  if (failed_) return;
  // A box after the root needs an item to belong to, one without a box yet.
  if (root_ != nullptr && (lastItem_ == nullptr || lastItem_->sub != nullptr)) return;
  Box* box = New<Box>();
  if (box == nullptr) return;
  box->left = col;
  box->top = row;
  box->helpRow = helpRow;
  box->orientation = orientation;
  box->frame = frame;
  box->colours = colours;
  box->header.Assign(header);
  // The box being filled until now becomes the parent, null for the root, and EndLevel returns to
  // it.
  box->parent = current_;
  if (root_ == nullptr) {
    root_ = box;
  } else {
    lastItem_->sub = box;
    // New boxes go to the end of the chain, so it stays in order of creation with the root at its
    // head.
    Box* tail = root_;
    while (tail->nextInTree != nullptr) tail = tail->nextInTree;
    tail->nextInTree = box;
  }
  current_ = box;
  // The new box has no item yet, so another AddBox is ignored until AddItem has supplied an owner.
  lastItem_ = nullptr;
}

void PullDownMenu::SetBoxFlags(const MenuBoxFlags& flags) {
  if (!failed_ && current_ != nullptr) current_->flags = flags;
}

void PullDownMenu::SetBoxWidth(int columns) {
  if (!failed_ && current_ != nullptr) current_->fixedWidth = columns;
}

void PullDownMenu::AddItem(std::string_view text, int position, int hotLetter, std::uint32_t key,
                           std::string_view help, bool available) {
  if (failed_ || current_ == nullptr) return;
  Item* item = New<Item>();
  if (item == nullptr) return;
  item->text.Assign(text);
  item->help.Assign(help);
  item->position = std::max(position, 1);
  // A hot letter outside the text becomes 0; the drawing and key code can then index the text with
  // hot - 1 whenever hot is above 0.
  item->hot =
      hotLetter >= 1 && static_cast<std::size_t>(hotLetter) <= item->text.size() ? hotLetter : 0;
  item->key = key;
  item->available = available;
  item->prev = current_->last;
  (current_->last != nullptr ? current_->last->next : current_->first) = item;
  current_->last = item;
  lastItem_ = item;
}

void PullDownMenu::EndLevel() {
  if (failed_ || current_ == nullptr) return;
  Box* up = current_->parent;
  if (up == nullptr) return;  // the root stays the current level
  // The item that owns the box just closed is again the last one added.
  lastItem_ = up->last;
  current_ = up;
}

void PullDownMenu::Reset() {
  // Only the stored highlight changes, nothing is redrawn. A box without an available item gets
  // none.
  for (Box* b = root_; b != nullptr; b = b->nextInTree) b->highlighted = b->FirstAvailable();
}

void PullDownMenu::SetExplosionPause(int ms) {
  // Reaches only the boxes that exist at the time of the call; boxes added later start with a
  // pause of 0.
  for (Box* b = root_; b != nullptr; b = b->nextInTree) b->explodeMs = ms;
}

// --- drawing ---

void PullDownMenu::ItemCell(const Box& box, const Item& item, int& col, int& row) const {
  // In a vertical box the position counts rows below the top frame, in a horizontal one columns
  // from the left frame. Drawing and mouse hits both use this, so they agree on where an item is.
  if (box.orientation == MenuOrientation::kVertical) {
    col = box.left + 2;
    row = box.top + item.position;
  } else {
    col = box.left + item.position;
    row = box.top + 1;
  }
}

void PullDownMenu::DrawItem(const Box& box, const Item& item, bool highlighted) {
  TextScreen& s = kit_.machine().screen();
  const int innerLeft = box.left + 1, innerRight = box.Right() - 1;
  int col = 0, row = 0;
  ItemCell(box, item, col, row);
  if (row > box.Bottom() - 1) return;
  const MenuColours& c = box.colours;
  // A vertical item's bar spans the interior; a horizontal one its text and
  // a blank on either side.
  const int barLeft = box.orientation == MenuOrientation::kVertical ? innerLeft : col - 1;
  const int barRight = box.orientation == MenuOrientation::kVertical
                           ? innerRight
                           : col + static_cast<int>(item.text.size());
  // The highlight colour wins over the unavailable one.
  const std::uint8_t base = highlighted ? c.highlight : item.available ? c.item : c.unavailable;
  FillRow(s, row, std::max(barLeft, innerLeft), std::min(barRight, innerRight),
          highlighted ? c.highlight : c.item);
  PutClipped(s, col, row, item.text.view(), base, innerLeft, innerRight);
  // The hot letter is painted over the finished text, so it must come last. With the text at
  // column 10 and hot 3 it lands on column 12.
  if (!highlighted && item.available && item.hot > 0) {
    PutClipped(s, col + item.hot - 1, row, item.text.view().substr(item.hot - 1, 1), c.hotLetter,
               innerLeft, innerRight);
  }
}

void PullDownMenu::DrawBox(const Box& box) {
  for (const Item* i = box.first; i != nullptr; i = i->next)
    DrawItem(box, *i, i == box.highlighted);
}

void PullDownMenu::DrawHelp(const Box& box) {
  if (box.helpRow < 1 || box.helpRow > kScreenRows) return;
  Str255 line;
  if (box.highlighted != nullptr) line = box.highlighted->help;
  // The line is brought to the full screen width so that a short help text also covers the rest of
  // a longer one before it.
  line.Resize(kScreenColumns);
  PutClipped(kit_.machine().screen(), 1, box.helpRow, line.view(), box.colours.helpLine, 1,
             kScreenColumns);
}

// --- opening and closing ---

bool PullDownMenu::OpenBox(Box* box) {
  if (openCount_ == kMaxDepth) return false;
  // The help row as it was, saved by the first open box that writes on it.
  bool helpRowSaved = false;
  // If an open box already uses this row, the row now holds that box's help text. Saving it again
  // would record the help instead of the screen beneath the menu.
  for (int k = 0; k < openCount_; ++k) helpRowSaved |= open_[k]->helpRow == box->helpRow;
  SavedRect* helpSave = helpRowSaved || box->helpRow < 1 || box->helpRow > kScreenRows
                            ? nullptr
                            : kit_.SaveRect(1, box->helpRow, kScreenColumns, box->helpRow);
  WindowLayout layout =
      WindowLayout::Framed(box->left, box->top, box->Right(), box->Bottom(), box->colours.item,
                           box->colours.frame, box->colours.header, box->header.view());
  // The box's own frame, shadow and animation, the kit's settings kept.
  const FrameChars frame = kit_.frameChars();
  const bool shadow = kit_.shadow();
  const std::uint8_t shadowAttr = kit_.shadowAttr();
  const bool exploding = kit_.exploding();
  const int explodeMs = kit_.explodeMs();
  kit_.SetFrameChars(box->frame);
  kit_.SetShadow(box->flags.shadow);
  kit_.SetShadowAttr(box->colours.shadow);
  kit_.SetExplode(box->flags.exploding, box->explodeMs);
  KitWindow* w = kit_.MakeWindow(layout);
  const bool sound = speaker_ != nullptr && box->flags.sound && box->flags.exploding;
  if (sound && w != nullptr) speaker_->On(kExplodeHz);
  const bool shown = w != nullptr && kit_.DisplayWindow(w);
  if (sound && w != nullptr) speaker_->Off();
  // The kit's settings are put back before the result is tested, so they are also restored when
  // the window could not be shown.
  kit_.SetFrameChars(frame);
  kit_.SetShadow(shadow);
  kit_.SetShadowAttr(shadowAttr);
  kit_.SetExplode(exploding, explodeMs);
  if (!shown) {
    kit_.DisposeWindow(w);
    kit_.RestoreRect(helpSave);
    return false;
  }
  box->helpSave = helpSave;
  kit_.HideCursor();
  box->window = w;

  // A highlight left from an earlier opening is kept, so a submenu reopens on the item last
  // visited unless Reset has run.
  if (box->highlighted == nullptr) box->highlighted = box->FirstAvailable();
  open_[openCount_++] = box;
  DrawBox(*box);
  return true;
}

// Undoes OpenBox in reverse: first the window goes, then the help row returns if this box had
// saved it. The highlight stays in the box for the next opening.
void PullDownMenu::CloseTopBox() {
  if (openCount_ == 0) return;
  Box* box = open_[--openCount_];
  kit_.EraseTopWindow();
  kit_.DisposeWindow(box->window);
  box->window = nullptr;
  kit_.RestoreRect(box->helpSave);
  box->helpSave = nullptr;
}

void PullDownMenu::Erase(bool resetSelections) {
  while (openCount_ > 0) CloseTopBox();
  if (resetSelections) Reset();
}

// --- the choice ---

void PullDownMenu::MoveTo(Box& box, Item* item) {
  // Callers may pass null when no item is available. Otherwise only the old and the new item are
  // redrawn, not the whole box.
  if (item == nullptr || item == box.highlighted) return;
  if (box.highlighted != nullptr) DrawItem(box, *box.highlighted, false);
  box.highlighted = item;
  DrawItem(box, *item, true);
}

void PullDownMenu::Move(Box& box, int delta) {
  Item* at = box.highlighted;
  if (at == nullptr) return;
  Item* i = at;
  // Wraps round; unavailable items are passed over.
  do {
    // The walk ends at the starting item when no other is available, and MoveTo then has nothing
    // to do.
    i = delta > 0 ? (i->next != nullptr ? i->next : box.first)
                  : (i->prev != nullptr ? i->prev : box.last);
  } while (i != at && !i->available);
  MoveTo(box, i);
}

PullDownMenu::Step PullDownMenu::Enter(Box& box, MenuChoice& choice) {
  Item* item = box.highlighted;
  if (item == nullptr || !item->available) return Step::kStay;
  if (item->sub != nullptr) {
    // An empty submenu, or one that cannot be opened, leaves the user on the item.
    if (item->sub->first == nullptr || !OpenBox(item->sub)) return Step::kStay;
    return Step::kEntered;
  }
  // Choices by hot letter or click also come through here, so they report Enter as their key too.
  choice = MenuChoice{item->key, keycode::kEnter};
  return Step::kEnd;
}

PullDownMenu::Step PullDownMenu::HandleKey(Box& box, KeyWord key, MenuChoice& choice) {
  // Selection keys are tried before the tables and so override a movement key, Enter or Esc of the
  // same value. They end the choice even on an item that has a submenu.
  for (int k = 0; k < selectionKeyCount_; ++k) {
    if (selectionKeys_[k] == key && box.highlighted != nullptr) {
      choice = MenuChoice{box.highlighted->key, KeyCodeOf(key)};
      return Step::kEnd;
    }
  }
  const std::optional<MenuAction> action = box.orientation == MenuOrientation::kVertical
                                               ? LookUpKey<MenuAction>(kVerticalKeys, key.word())
                                               : LookUpKey<MenuAction>(kHorizontalKeys, key.word());
  if (action.has_value()) {
    switch (*action) {
      case MenuAction::kPrev: Move(box, -1); return Step::kStay;
      case MenuAction::kNext: Move(box, +1); return Step::kStay;
      case MenuAction::kFirst: MoveTo(box, box.FirstAvailable()); return Step::kStay;
      case MenuAction::kLast:
        for (Item* i = box.last; i != nullptr; i = i->prev) {
          if (i->available) {
            MoveTo(box, i);
            break;
          }
        }
        return Step::kStay;
      case MenuAction::kEnter: return Enter(box, choice);
      case MenuAction::kUp: return Step::kUp;
    }
  }
  // Leaves out extended keys, whose character is 0, as well as control characters and the blank.
  if (key.ch > 32) {
    const char typed = UpperAscii(static_cast<char>(key.ch));
    for (Item* i = box.first; i != nullptr; i = i->next) {
      if (i->available && i->hot > 0 && UpperAscii(i->text[i->hot - 1]) == typed) {
        MoveTo(box, i);
        return Enter(box, choice);
      }
    }
  }
  return Step::kStay;
}

PullDownMenu::Item* PullDownMenu::ItemAt(const Box& box, int col, int row) const {
  for (Item* i = box.first; i != nullptr; i = i->next) {
    int c = 0, r = 0;
    ItemCell(box, *i, c, r);
    if (r != row) continue;
    // In a vertical box the whole interior row counts; in a horizontal one, the text and a blank
    // on either side, the same span as the highlight bar.
    const bool inside = box.orientation == MenuOrientation::kVertical
                            ? col > box.left && col < box.Right()
                            : col >= c - 1 && col <= c + static_cast<int>(i->text.size());
    if (inside) return i;
  }
  return nullptr;
}

PullDownMenu::Step PullDownMenu::HandleClick(MouseButton button, int col, int row,
                                             MenuChoice& choice) {
  if (button == MouseButton::kRight) return Step::kUp;
  if (button != MouseButton::kLeft) return Step::kStay;
  // The box drawn last lies on top: look from it down.
  for (int k = openCount_ - 1; k >= 0; --k) {
    Box& box = *open_[k];
    if (!box.Covers(col, row)) continue;
    Item* item = ItemAt(box, col, row);
    // The topmost box under the pointer takes the click, even on its frame or an unavailable item,
    // so nothing reaches a box it covers.
    if (item == nullptr || !item->available) return Step::kStay;
    while (openCount_ > k + 1) CloseTopBox();
    // The boxes above were closed first so that this one is on top, since Enter opens a submenu
    // directly after the last open box.
    MoveTo(box, item);
    return Enter(box, choice);
  }
  // A left click outside all open boxes goes up one level, as the right button does.
  return Step::kUp;
}

MenuChoice PullDownMenu::Choose() {
  MenuChoice choice;
  if (failed_ || root_ == nullptr || root_->FirstAvailable() == nullptr) return choice;
  // Boxes still open from an earlier call are used as they stand, because a finished choice does
  // not close them; Erase or the destructor does.
  if (openCount_ == 0 && !OpenBox(root_)) return choice;

  Machine& m = kit_.machine();
  const bool pointerWasVisible = m.MouseVisible();
  m.ShowMouse();
  // Without colours the highlighted item shows in reverse, the others plain;
  // what the device did with those attributes before comes back at the end.
  struct Saved {
    std::uint8_t attr;
    Emphasis was;
  };
  std::vector<Saved> saved;
  // Covers every box of the tree, not just the open ones, since submenus may open during the loop.
  for (Box* b = root_; b != nullptr; b = b->nextInTree) {
    saved.push_back({b->colours.item, m.SetEmphasis(b->colours.item, Emphasis::kPlain)});
    saved.push_back(
        {b->colours.highlight, m.SetEmphasis(b->colours.highlight, Emphasis::kReverse)});
  }
  for (;;) {
    // Fetched anew on each pass, because the step before may have opened or closed a box.
    Box& box = *open_[openCount_ - 1];
    DrawHelp(box);
    Step step = Step::kStay;
    if (m.MousePresent()) {
      const std::uint16_t word = m.ReadKeyOrButton();
      switch (word) {
        case kMouseLeftCode:
          step = HandleClick(MouseButton::kLeft, m.MouseCol(), m.MouseRow(), choice);
          break;
        case kMouseRightCode:
          step = HandleClick(MouseButton::kRight, m.MouseCol(), m.MouseRow(), choice);
          break;
        case kMouseBothCode: break;
        default:
          // The word carries the character in its low byte and the scan code in its high byte:
          // 0x4800 is character 0 with scan code 0x48.
          step = HandleKey(
              box,
              KeyWord{static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)},
              choice);
      }
    } else {
      step = HandleKey(box, m.ReadKey(), choice);
    }
    if (step == Step::kEnd) break;
    if (step == Step::kUp) {
      // Going up from the root ends the choice with key 0 and Esc, and the root box stays on
      // screen.
      if (openCount_ == 1) {
        choice = MenuChoice{0, keycode::kEsc};
        break;
      }
      CloseTopBox();
    }
  }
  // Several boxes may share an attribute, and then later entries hold the emphasis set by this
  // loop. Going backwards makes the first entry, with the original value, the last one applied.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) m.SetEmphasis(it->attr, it->was);
  if (!pointerWasVisible) m.HideMouse();
  return choice;
}

}  // namespace vexo::platform
