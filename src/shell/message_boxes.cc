#include "shell/message_boxes.h"

#include <optional>

#include "platform/kit/line_editor.h"
#include "platform/process.h"

namespace vexo {

using platform::KitWindow;
using platform::WindowKit;
using platform::WindowLayout;
namespace place = box_layout;

namespace {
constexpr int kFatalExitCode = 9;
}

MessageBoxes::MessageBoxes(WindowKit& kit) : kit_(kit) {}

WindowLayout MessageBoxes::MessageWindowLayout() {
  return WindowLayout::Framed(place::kMessageLeft, place::kMessageTop, place::kMessageRight,
                            place::kMessageBottom, place::kMessageText, place::kMessageFrame,
                            place::kMessageHeader, place::kMessageHeaderText);
}

platform::KeyCode MessageBoxes::ReadCommand() {
  if (readCommand_) return readCommand_();
  std::uint16_t word = kit_.machine().ReadKeyOrButton();
  if ((word & 0xFF) != 0) return static_cast<platform::KeyCode>(word & 0xFF);
  return platform::MapExtendedKey(static_cast<std::uint8_t>(word >> 8));
}

// A line longer than the current window's interior is cut to it, so that the
// centred text never runs over the frame.
void MessageBoxes::WriteMessageLine(int row, std::string_view text, std::uint8_t attr) {
  if (text.empty()) return;
  const KitWindow* w = kit_.CurrentWindow();
  std::size_t width = w != nullptr ? static_cast<std::size_t>(w->interiorWidth())
                                   : static_cast<std::size_t>(platform::kScreenColumns);
  kit_.WriteCentered(row, text.substr(0, width), attr);
}

void MessageBoxes::ShowMessage(bool fatal, std::string_view line1, std::string_view line2) {
  KitWindow* remembered = kit_.CurrentWindow();
  bool displayed = messageWindow_ != nullptr && kit_.DisplayWindow(messageWindow_);
  // Without its own window the message goes on the rows of the current one.
  // What they held is kept aside (a plain copy, not the heap that has just
  // run short) and comes back after the key, and the rows are cleared, so
  // that a message never runs into an earlier one or stays over the text.
  std::optional<platform::TextScreen> under;
  if (displayed) {
    kit_.ClearWindow();
  } else {
    under = kit_.machine().screen();
    ClearMessageRows(fatal);
  }
  kit_.HideCursor();
  WriteMessageLine(2, line1, place::kMessageText);
  WriteMessageLine(4, line2, place::kMessageText);
  if (fatal) {
    WriteMessageLine(6, box_text::kAborting, place::kMessageFrame);
    WaitForAnyKey();
    CloseAllWindows();
    platform::EndProgram(kFatalExitCode);
  }
  WaitForAnyKey();
  kit_.NormalCursor();
  if (displayed) {
    kit_.EraseTopWindow();
  } else {
    RestoreCells(*under);
  }
  (void)remembered;  // the kit makes the window below current again when the box is erased
}

void MessageBoxes::ClearMessageRows(bool fatal) {
  const KitWindow* w = kit_.CurrentWindow();
  if (w == nullptr) return;
  const int lastRow = w->interiorHeight();
  for (int row : {2, 4, fatal ? 6 : 0, lastRow}) {
    if (row < 1 || row > lastRow) continue;
    kit_.GotoXY(1, row);
    kit_.ClearToEndOfRow();
  }
}

// The cells and the cursor's place come back; its shape stays as set after
// the box.
void MessageBoxes::RestoreCells(const platform::TextScreen& saved) {
  platform::TextScreen& screen = kit_.machine().screen();
  const platform::CursorShape shape = screen.cursorShape;
  screen = saved;
  screen.cursorShape = shape;
}

void MessageBoxes::WaitForAnyKey() {
  const KitWindow* w = kit_.CurrentWindow();
  int lastRow = w != nullptr ? w->interiorHeight() : platform::kScreenRows;
  WriteMessageLine(lastRow, box_text::kPressAnyKey, place::kMessageFrame);
  (void)ReadCommand();
}

void MessageBoxes::ShowPleaseWait() {
  if (pleaseWait_ != nullptr) return;  // the pair does not nest
  pleaseWait_ = kit_.SaveRect(place::kPleaseWaitLeft, place::kPleaseWaitTop,
                              place::kPleaseWaitRight, place::kPleaseWaitBottom);
  if (pleaseWait_ == nullptr) return;
  kit_.SetFrameChars(platform::kDoubleFrameChars);
  kit_.DrawFrame(place::kPleaseWaitLeft, place::kPleaseWaitTop, place::kPleaseWaitRight,
                 place::kPleaseWaitBottom, place::kMessageFrame, place::kMessageText, "");
  kit_.FastWrite(box_text::kPleaseWait, place::kPleaseWaitTop + 1, place::kPleaseWaitLeft + 1,
                 place::kMessageFrame);
  // The job that follows is slow: let the box reach the device now.
  kit_.machine().Flush();
}

void MessageBoxes::HidePleaseWait() {
  kit_.RestoreRect(pleaseWait_);
  pleaseWait_ = nullptr;
}

bool MessageBoxes::PromptForText(std::string_view prompt, int row, int maxLength, Str255& text) {
  platform::SavedRect* saved =
      kit_.SaveRect(place::kPromptLeft, row - 1, place::kPromptRight, row + 1);
  if (saved == nullptr) return false;
  kit_.SetFrameChars(platform::kDoubleFrameChars);
  kit_.DrawFrame(place::kPromptLeft, row - 1, place::kPromptRight, row + 1,
                 place::kPromptFrame, place::kPromptHeader, prompt);
  platform::LineEditLayout layout;
  layout.row = row;
  layout.col = place::kPromptFieldColumn;
  layout.width = place::kPromptFieldWidth;
  layout.maxLength = maxLength;
  layout.textAttr = place::kPromptFrame;
  layout.controlAttr = place::kPromptControl;
  layout.forceUpper = false;
  layout.trim = true;
  platform::TextScreen& screen = kit_.machine().screen();
  const int cursorCol = screen.cursorCol, cursorRow = screen.cursorRow;
  const platform::CursorShape cursorShape = screen.cursorShape;
  bool accepted = platform::EditLine(kit_, layout, text);
  kit_.RestoreRect(saved);
  // The box leaves the cursor where it found it.
  screen.cursorCol = cursorCol;
  screen.cursorRow = cursorRow;
  screen.cursorShape = cursorShape;
  return accepted;
}

bool MessageBoxes::OpenTextFile(platform::TextFile& file, std::string_view name) {
  return OpenAndReport(file, name);
}

void MessageBoxes::CloseAllWindows() {
  while (KitWindow* top = kit_.CurrentWindow()) {
    kit_.EraseTopWindow();
    if (top != messageWindow_) kit_.DisposeWindow(top);
  }
  kit_.machine().screen().Fill(platform::Cell{' ', 0x07});
  kit_.GotoXYAbs(1, 1);
  kit_.machine().HideMouse();
}

}  // namespace vexo
