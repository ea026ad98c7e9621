// The kit's line editor: one line of text in a field of fixed width.

#include "kit/line_editor.h"

#include <algorithm>
#include <optional>
#include <string>

#include "kit/key_table.h"
#include "support/strings.h"

namespace vexo::platform {

namespace {

// Edits one line of text in place on a screen row until the user accepts or cancels it. EditLine
// builds a LineEditor on a copy of the text and calls Run, which repeats one cycle: draw the
// field, read a key or button, then look it up as an action or take it as text. Apply and Type
// change the entry and the cursor, and the next Draw scrolls the field to suit. The caller's text
// is written only after acceptance, so cancelling has nothing to undo.
enum class EditAction : std::uint8_t {
  kLeft,
  kRight,
  kHome,
  kEnd,
  kBackspace,
  kDelete,
  kClear,
  kToggleInsert,
  kAccept,
  kCancel,
};

using EditKey = KeyBinding<EditAction>;

// clang-format off
constexpr EditKey kEditKeys[] = {
    {true, scan::kLeft, EditAction::kLeft},     {true, scan::kRight, EditAction::kRight},
    {true, scan::kHome, EditAction::kHome},     {true, scan::kEnd, EditAction::kEnd},
    {true, scan::kDelete, EditAction::kDelete}, {true, scan::kInsert, EditAction::kToggleInsert},
    {false, 8, EditAction::kBackspace},
    {false, 25, EditAction::kClear},  // Ctrl-Y
    {false, 21, EditAction::kClear},  // Ctrl-U, as in a shell's line
    {false, 13, EditAction::kAccept},           {false, 27, EditAction::kCancel},
};
// clang-format on

std::optional<EditAction> LookUpEditKey(std::uint16_t word) {
  // The action type is spelled out because template deduction does not see through the conversion
  // from an array to a span.
  return LookUpKey<EditAction>(kEditKeys, word);
}

class LineEditor {
 public:
  LineEditor(WindowKit& kit, const LineEditLayout& layout, const Str255& text)
      : kit_(kit), layout_(layout) {
    // A length outside 1..255 is pulled into that range: 0 becomes 1 and 300 becomes 255.
    maxLength_ = static_cast<std::size_t>(std::clamp(layout.maxLength, 1, 255));
    // The field ends at the screen's right edge.
    width_ = std::clamp(layout.width, 1, std::max(1, kScreenColumns - layout.col + 1));
    entry_ = std::string(text.view().substr(0, maxLength_));
    cursor_ = entry_.size();
  }

  // True when accepted; the entry is then in `entry()`.
  bool Run();
  const std::string& entry() const { return entry_; }

 private:
  void Apply(EditAction action);
  void Type(char c);
  void KeepCursorVisible();
  void Draw();

  WindowKit& kit_;
  const LineEditLayout& layout_;
  std::size_t maxLength_ = 255;
  int width_ = 1;
  std::string entry_;
  std::size_t cursor_ = 0;  // characters before the edit point
  std::size_t first_ = 0;   // first character shown in the field
  bool insert_ = true;
};

// Scrolls no further than the cursor requires. With a field of 10 cells and first_ at 0, cursor 9
// changes nothing, while cursor 10 makes first_ 1. The cursor may stand one past the last
// character, so an entry scrolled right to its end leaves a blank cell for it.
void LineEditor::KeepCursorVisible() {
  const auto width = static_cast<std::size_t>(width_);
  if (cursor_ < first_) first_ = cursor_;
  if (cursor_ >= first_ + width) first_ = cursor_ - width + 1;
}

void LineEditor::Draw() {
  KeepCursorVisible();
  TextScreen& screen = kit_.machine().screen();
  for (int i = 0; i < width_; ++i) {
    std::size_t at = first_ + static_cast<std::size_t>(i);
    Cell cell{' ', layout_.textAttr};
    if (at < entry_.size()) {
      // Without the cast, characters from 128 up would be negative where char is signed and would
      // pass the control character test below.
      auto ch = static_cast<std::uint8_t>(entry_[at]);
      // Control characters show as their glyphs, set apart by colour.
      cell = Cell{ch, ch < 32 ? layout_.controlAttr : layout_.textAttr};
    }
    screen.Put(layout_.col + i, layout_.row, cell);
  }
  screen.cursorCol = layout_.col + static_cast<int>(cursor_ - first_);
  screen.cursorRow = layout_.row;
}

void LineEditor::Type(char c) {
  if (layout_.forceUpper) c = UpCase(c);
  // Overwriting leaves the length as it is, so it comes before the test for a full entry and still
  // works at maxLength_. At the end of the entry there is nothing to overwrite, and the character
  // is inserted even in overwrite mode.
  if (!insert_ && cursor_ < entry_.size()) {
    entry_[cursor_++] = c;
    return;
  }
  if (entry_.size() >= maxLength_) {
    kit_.machine().console().Bell();  // full: the character is refused
    return;
  }
  entry_.insert(cursor_++, 1, c);
}

void LineEditor::Apply(EditAction action) {
  switch (action) {
    case EditAction::kLeft:
      if (cursor_ > 0) --cursor_;
      break;
    case EditAction::kRight:
      if (cursor_ < entry_.size()) ++cursor_;
      break;
    case EditAction::kHome: cursor_ = 0; break;
    case EditAction::kEnd: cursor_ = entry_.size(); break;
    case EditAction::kBackspace:
      // The cursor steps back first, so the character erased is the one before the edit point.
      if (cursor_ > 0) entry_.erase(--cursor_, 1);
      break;
    case EditAction::kDelete:
      if (cursor_ < entry_.size()) entry_.erase(cursor_, 1);
      break;
    case EditAction::kClear:
      entry_.clear();
      cursor_ = 0;
      first_ = 0;
      break;
    case EditAction::kToggleInsert: insert_ = !insert_; break;
    case EditAction::kAccept:
    case EditAction::kCancel: break;  // handled by Run
  }
}

bool LineEditor::Run() {
  Machine& machine = kit_.machine();
  const bool mouse = layout_.mouse && machine.MousePresent();
  for (;;) {
    Draw();
    std::uint16_t word = machine.ReadKeyOrButton();
    // Button codes are sorted out before the key table and the text test, so a click that is to be
    // ignored cannot end up as a key or a typed character.
    if (word == kMouseLeftCode || word == kMouseRightCode || word == kMouseBothCode) {
      if (!mouse) continue;
      if (word == kMouseLeftCode) return true;
      if (word == kMouseRightCode) return false;
      continue;
    }
    if (std::optional<EditAction> action = LookUpEditKey(word)) {
      if (*action == EditAction::kAccept) return true;
      if (*action == EditAction::kCancel) return false;
      Apply(*action);
      continue;
    }
    std::uint8_t ch = word & 0xFF;
    // Other control keys and extended keys are not text.
    if (!IsExtended(word) && ch >= 32 && ch != 127) Type(static_cast<char>(ch));
  }
}

}  // namespace

bool EditLine(WindowKit& kit, const LineEditLayout& layout, Str255& text) {
  TextScreen& screen = kit.machine().screen();
  const CursorShape cursorBefore = screen.cursorShape;
  kit.NormalCursor();

  LineEditor editor(kit, layout, text);
  bool accepted = editor.Run();
  if (accepted) {
    text.Assign(editor.entry());
    if (layout.trim) Trim(text);
  }

  if (cursorBefore == CursorShape::kHidden) kit.HideCursor();
  return accepted;
}

}  // namespace vexo::platform
