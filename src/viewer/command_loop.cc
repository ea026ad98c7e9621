// The command loop of a window: reading commands from the queue, the keyboard
// and the mouse, and carrying them out.

#include <array>
#include <utility>

#include "document/document_format.h"
#include "support/strings.h"
#include "viewer/viewer.h"
#include "viewer/viewer_text.h"

namespace vexo {

namespace text = viewer_text;
using platform::KitWindow;
namespace keycode = platform::keycode;

namespace {

struct KeyBinding {
  KeyCode code;
  Command command;
};

// Every KeyCode the loop acts on. Codes not listed do nothing.
// clang-format off
constexpr KeyBinding kCommandTable[] = {
    {13, Command::kActivate},
    {27, Command::kClose}, {88, Command::kClose}, {120, Command::kClose}, {188, Command::kClose},
    {198, Command::kScrollToTop}, {84, Command::kScrollToTop}, {116, Command::kScrollToTop},
    {199, Command::kLineUp},
    {207, Command::kLineDown},
    {200, Command::kPageUp}, {85, Command::kPageUp}, {117, Command::kPageUp},
    {208, Command::kPageDown}, {68, Command::kPageDown}, {100, Command::kPageDown},
    {32, Command::kPageDown},
    {204, Command::kNextButton},
    {202, Command::kPrevButton},
    {77, Command::kSetBookmark}, {109, Command::kSetBookmark},
    {82, Command::kGoToBookmark}, {114, Command::kGoToBookmark},
    {187, Command::kFullButtonList},
    {190, Command::kSearchButtonList},
    {192, Command::kStringSearchNew}, {70, Command::kStringSearchNew},
    {102, Command::kStringSearchNew},
    {217, Command::kStringSearchAgain}, {65, Command::kStringSearchAgain},
    {97, Command::kStringSearchAgain},
    {193, Command::kPatternSearchNew},
    {218, Command::kPatternSearchAgain},
    {194, Command::kWordSearchNew},
    {219, Command::kWordSearchAgain},
    {211, Command::kChangeSimilarityIndex},
    {189, Command::kStatusWindow},
    {214, Command::kExportToFile},
    {215, Command::kExportToPrinter},
    {231, Command::kCommandMenu},
    {191, Command::kMainWindow},
    {213, Command::kKeepCurrent},
    {195, Command::kQuit},
    {220, Command::kOpenAnother},
    // Keys readers bring from other programs, on codes that mean nothing else:
    // End, Tab, Shift-Tab, "/", "n", "?", "q" and Ctrl-C.
    {keycode::kEnd, Command::kScrollToBottom},
    {familiar_key::kTab, Command::kNextButton},
    {familiar_key::kShiftTab, Command::kPrevButton},
    {familiar_key::kSlash, Command::kStringSearchNew},
    {familiar_key::kSearchNext, Command::kStringSearchAgain},
    {familiar_key::kQuestion, Command::kHelpIndex},
    {familiar_key::kQuit, Command::kQuit},
    {familiar_key::kCtrlC, Command::kQuit},
    // The searches through whole documents, on codes the PC table leaves free.
    {keycode::kCtrlF7, Command::kSearchAllTopics},
    {familiar_key::kSearchAllTopics, Command::kSearchAllTopics},
    {keycode::kAltF7, Command::kSearchLibrary},
    {familiar_key::kSearchLibrary, Command::kSearchLibrary},
};
// clang-format on

constexpr std::array<Command, 256> BuildCommandIndex() {
  std::array<Command, 256> index{};
  for (const KeyBinding& b : kCommandTable) index[b.code] = b.command;
  return index;
}
constexpr std::array<Command, 256> kCommandIndex = BuildCommandIndex();

// Esc, F3, F6 and F10 (but not "X" or the other close keys' letters).
// "q" and Ctrl-C quit as F10 does, so they pass too.
constexpr KeyCode kStackExempt[] = {27, 188, 191, 195, familiar_key::kQuit, familiar_key::kCtrlC};

}  // namespace

void CommandQueue::Append(KeyCode code) {
  if (count_ == kCapacity) return;
  codes_[(head_ + count_) % kCapacity] = code;
  ++count_;
}

bool CommandQueue::Take(KeyCode& code) {
  if (count_ == 0) return false;
  code = codes_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return true;
}

Command CommandOf(KeyCode code) { return kCommandIndex[code]; }

bool IsExemptFromStackCheck(KeyCode code) {
  for (KeyCode c : kStackExempt) {
    if (c == code) return true;
  }
  return false;
}

bool IsMainTopic(std::string_view name) { return EqualUpper(name, kMainTopicName); }

TextLine* ChosenTopLine(const TopicJump& jump, TextLine* first) {
  TextLine* top = jump.topLine ? jump.topLine(first) : nullptr;
  return top != nullptr ? top : first;
}

void Viewer::RunWindow(TextLine* first, TextLine* top) {
  DocWindow window;
  window.firstLine = first;
  window.topLine = top != nullptr ? top : first;
  // A document opened for a hit shows it once its main window is up: in the
  // main window itself, or in the topic's window over it.
  std::optional<TopicJump> jump;
  if (startJump_ && IsMainWindowOnTop()) jump = std::exchange(startJump_, std::nullopt);
  const bool inMain = jump && IsMainTopic(jump->topic.view());
  if (inMain) window.topLine = ChosenTopLine(*jump, first);
  Redisplay(window);
  if (jump && !inMain) OpenTopicWindowAt(*jump);
  while (!window.closed) DispatchCommand(window);
}

void Viewer::OpenAnotherDocument(DocWindow& window, DocumentJump jump) {
  documentJump_ = std::move(jump);
  CarryOut(Command::kOpenAnother, window);
}

std::optional<DocumentJump> Viewer::TakeDocumentJump() {
  return std::exchange(documentJump_, std::nullopt);
}

KeyCode Viewer::ReadKeyOrMouse(const Button* current) {
  platform::Machine& m = machine();
  if (wheelRepeat_ > 0) {
    --wheelRepeat_;
    return wheelCode_;
  }
  if (!m.MousePresent()) return platform::KeyCodeOf(m.ReadKey());
  std::uint16_t word;
  for (;;) {
    m.SetWheelWanted(wheelScrolls_);
    word = m.ReadKeyOrButton();
    m.SetWheelWanted(false);
    if (word != platform::kWheelUpCode && word != platform::kWheelDownCode) break;
    if (std::optional<KeyCode> line = WheelCommand(word)) return *line;
  }
  switch (word) {
    case platform::kMouseRightCode: return command_code::kClose;
    case platform::kMouseBothCode: return command_code::kMenu;
    case platform::kMouseLeftCode: break;
    default:
      return platform::KeyCodeOf(platform::KeyWord{static_cast<std::uint8_t>(word & 0xFF),
                                                   static_cast<std::uint8_t>(word >> 8)});
  }
  const KitWindow* w = kit_.CurrentWindow();
  if (w == nullptr) return keycode::kRight;
  const int col = m.MouseCol(), row = m.MouseRow();
  // On the current button: its shown cells, where the cursor waits on the
  // first one (only what lies inside the interior can be clicked).
  if (current != nullptr) {
    const int first = w->interiorLeft() + current->column - 1;
    const int last =
        std::min(first + static_cast<int>(current->text().size()) - 1, w->interiorRight());
    if (row == w->interiorTop() + current->row - 1 && col >= first && col <= last) {
      return command_code::kActivate;
    }
  }
  // The scroll marker's arrows on the bottom frame line.
  if (row == w->interiorBottom() + 1) {
    if (col == w->interiorRight()) return keycode::kPgDn;
    if (col == w->interiorRight() - 1) return keycode::kPgUp;
  }
  return keycode::kRight;
}

KeyCode Viewer::ReadCommand(const Button* current) {
  KeyCode code = 0;
  if (!commandQueue.Take(code)) code = ReadKeyOrMouse(current);
  // The help is answered here, wherever a command is read; the command after
  // it comes from the keyboard or mouse, codes still queued wait their turn.
  while (code == helpKey) {
    commands_->ShowHelpIndex(*this);
    code = ReadKeyOrMouse(current);
  }
  return code;
}

void Viewer::DispatchCommand(DocWindow& window) {
  if (IsMainWindowOnTop() && returnToMainRequested) returnToMainRequested = false;
  KeyCode code;
  if (returnToMainRequested || quitRequested || openAnotherRequested) {
    code = command_code::kClose;  // unwinding: each window closes on its own turn
  } else if (keepCurrentRequested) {
    code = command_code::kKeepCurrent;
  } else {
    wheelScrolls_ = true;
    code = ReadCommand(window.currentButton);
    wheelScrolls_ = false;
  }
  if (!IsExemptFromStackCheck(code) && stack_.InUse() > limits_.stackThreshold) {
    boxes_.ShowMessage(false, text::kStackThreshold, text::kBackOut);
    return;
  }
  CarryOut(CommandOf(code), window);
}

bool Viewer::HasTopics() const { return index_.count() > 0; }

void Viewer::CarryOut(Command command, DocWindow& window) {
  switch (command) {
    case Command::kNone: return;
    case Command::kActivate:
      if (!HasTopics()) {
        boxes_.ShowMessage(false, text::kButtonNotFound, text::kNoTopicsBracketed);
        return;
      }
      session_.bookmark = nullptr;
      ActivateButton(window);
      return;
    case Command::kClose:
      session_.bookmark = nullptr;
      CloseTopWindow(window);
      return;
    case Command::kScrollToTop: ScrollToTop(window); return;
    case Command::kLineUp: LineUp(window); return;
    case Command::kLineDown: LineDown(window); return;
    case Command::kPageUp: PageUp(window); return;
    case Command::kPageDown: PageDown(window); return;
    case Command::kNextButton: NextButton(window); return;
    case Command::kPrevButton: PrevButton(window); return;
    case Command::kSetBookmark: SetBookmark(window); return;
    case Command::kGoToBookmark: GoToBookmark(window); return;
    case Command::kFullButtonList:
      if (!HasTopics()) {
        boxes_.ShowMessage(false, text::kNoTopics, "");
        return;
      }
      session_.bookmark = nullptr;
      ShowFullButtonList();
      return;
    case Command::kSearchButtonList:
      if (!HasTopics()) {
        boxes_.ShowMessage(false, text::kNoTopics, "");
        return;
      }
      session_.bookmark = nullptr;
      commands_->TopicSearchCommand(*this, window);
      return;
    case Command::kStringSearchNew: commands_->StringSearch(*this, window, true); return;
    case Command::kStringSearchAgain: commands_->StringSearch(*this, window, false); return;
    case Command::kPatternSearchNew: commands_->PatternSearch(*this, window, true); return;
    case Command::kPatternSearchAgain: commands_->PatternSearch(*this, window, false); return;
    case Command::kWordSearchNew: commands_->WordSearch(*this, window, true); return;
    case Command::kWordSearchAgain: commands_->WordSearch(*this, window, false); return;
    case Command::kChangeSimilarityIndex: commands_->ChangeSimilarityIndex(*this); return;
    case Command::kStatusWindow: commands_->ShowStatusWindow(*this); return;
    case Command::kExportToFile:
      commands_->ExportWindow(*this, ExportTarget::kDiskFile, currentTopicName, window.firstLine);
      return;
    case Command::kExportToPrinter:
      commands_->ExportWindow(*this, ExportTarget::kPrinter, currentTopicName, window.firstLine);
      return;
    case Command::kCommandMenu:
      if (KeyCode chosen = commands_->ShowCommandMenu(*this); chosen != 0) {
        commandQueue.Append(chosen);
      }
      return;
    case Command::kMainWindow:
      session_.bookmark = nullptr;
      returnToMainRequested = true;
      return;
    case Command::kKeepCurrent: KeepCurrentWindow(); return;
    case Command::kQuit:
      quitRequested = true;
      CloseTopWindow(window);
      return;
    case Command::kOpenAnother:
      session_.bookmark = nullptr;
      openAnotherRequested = true;
      CloseTopWindow(window);
      return;
    case Command::kScrollToBottom: ScrollToBottom(window); return;
    case Command::kHelpIndex: commands_->ShowHelpIndex(*this); return;
    case Command::kSearchAllTopics:
      session_.bookmark = nullptr;
      commands_->SearchAllTopics(*this, window);
      return;
    case Command::kSearchLibrary:
      session_.bookmark = nullptr;
      commands_->SearchLibrary(*this, window);
      return;
  }
}

void Viewer::KeepCurrentWindow() {
  platform::Machine& m = machine();
  m.HideMouse();
  const bool main = IsMainWindowOnTop();
  if (!currentTopicName.empty() && HasTopics()) {
    if (main) {
      session_.bookmark = nullptr;
      keepCurrentRequested = false;
      // The name loses the blanks a header keeps around it, also when no such
      // topic opens; the window that does open sets it to its own title.
      Trim(currentTopicName);
      const Str255 name = currentTopicName;
      OpenTopicWindow(name.view());
    } else {
      // Every window above the main one closes, keeping currentTopicName; the
      // main window's turn then opens that topic afresh.
      keepCurrentRequested = true;
      returnToMainRequested = true;
    }
  } else if (main) {
    keepCurrentRequested = false;  // nothing to reopen: the request ends here
  }
  m.ShowMouse();
}

}  // namespace vexo
