#include "shell/message_boxes.h"

#include <cctype>
#include <optional>

#include "kit/line_editor.h"
#include "platform/process.h"
#include "platform/video/cp437.h"
#include "viewer/viewer_text.h"

namespace vexo {

using platform::KitWindow;
using platform::WindowKit;
using platform::WindowLayout;
namespace place = box_layout;
// The viewer cuts long texts into pieces of a message line's width.
static_assert(viewer_text::kMessageLineWidth == place::kMessageRight - place::kMessageLeft - 1);

namespace {
constexpr int kFatalExitCode = 9;
constexpr std::string_view kCutMark = "...";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A text that quotes something (a search text, a name) keeps what stands
// around the quotation, which says what happened ("... was not found."): the
// quoted text loses its end instead, marked "...". Nothing when there is no
// quotation, when it is a path (the path rule keeps its file name) or when
// it is too short to make room.
std::optional<std::string> ShortenQuotation(std::string_view text, std::size_t width) {
  const std::size_t open = text.find('"');
  const std::size_t close = text.rfind('"');
  if (open == std::string_view::npos || close <= open) return std::nullopt;
  const std::string_view quoted = text.substr(open + 1, close - open - 1);
  if (quoted.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
  const std::size_t excess = text.size() - width;
  if (quoted.size() <= excess + kCutMark.size()) return std::nullopt;
  std::string out(text.substr(0, open + 1));
  out += quoted.substr(0, quoted.size() - excess - kCutMark.size());
  out += kCutMark;
  out += text.substr(close);
  return out;
}

}  // namespace

std::string FitToWidth(std::string_view text, std::size_t width) {
  if (text.size() <= width) return std::string(text);
  if (std::optional<std::string> shortened = ShortenQuotation(text, width)) return *shortened;
  // The longest blank-free stretch that holds a separator is the path.
  std::size_t best = std::string_view::npos, bestLength = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t j = text.find(' ', i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view word = text.substr(i, j - i);
    const bool path = word.find_first_of("/\\") != std::string_view::npos;
    if (path && word.size() > bestLength) {
      best = i;
      bestLength = word.size();
    }
    i = j + 1;
  }
  const std::size_t excess = text.size() - width;
  if (best == std::string_view::npos || bestLength < excess + kCutMark.size() + 2) {
    return std::string(text.substr(0, width));
  }
  std::string_view path = text.substr(best, bestLength);
  const std::size_t keep = bestLength - excess - kCutMark.size();
  // The start up to its first separator after the first character ("/home/"),
  // at most a third of what is kept; the rest from the end, from a separator
  // on where one lies there and the file name stays whole (the line may then
  // come out a little shorter).
  std::size_t lead = 0;  // quotes and separators before the first name
  while (lead < path.size() && !std::isalnum(static_cast<unsigned char>(path[lead]))) ++lead;
  std::size_t head = path.find_first_of("/\\", lead);
  head = head == std::string_view::npos ? 0 : head + 1;
  head = std::min(head, keep / 3);
  std::size_t tail = keep - head;
  std::size_t from = path.size() - tail;
  const std::size_t name = path.find_last_of("/\\");
  for (std::size_t k = from; k < path.size() && k <= name; ++k) {
    if (IsSeparator(path[k])) {
      from = k;
      break;
    }
  }
  std::string out(text.substr(0, best));
  out += path.substr(0, head);
  out += kCutMark;
  out += path.substr(from);
  out += text.substr(best + bestLength);
  return out.substr(0, width);
}

std::string ReasonLine(std::string_view line1, std::string_view line2) {
  std::string line = "vexo: ";
  line += platform::Cp437ToUtf8(line1);
  if (!line2.empty()) {
    line += ' ';
    line += platform::Cp437ToUtf8(line2);
  }
  return line;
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
  kit_.WriteCentered(row, FitToWidth(text, width), attr);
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
    // Kept for after the screen has gone, with the exit code.
    platform::WriteErrorLine(ReasonLine(line1, line2));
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
  kit_.DrawFrame(place::kPromptLeft, row - 1, place::kPromptRight, row + 1, place::kPromptFrame,
                 place::kPromptHeader, prompt);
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

platform::DosError MessageBoxes::OpenTextFile(platform::TextFile& file, std::string_view name) {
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
