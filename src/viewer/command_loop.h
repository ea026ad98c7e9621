#pragma once
// The command loop's data: the queue of pending commands and the table that
// maps each KeyCode to what the loop does with it. The loop itself (RunWindow,
// DispatchCommand, ReadCommand, ReadKeyOrMouse) is part of Viewer, defined in
// command_loop.cc.

#include <cstddef>
#include <cstdint>

#include "platform/input/keys.h"

namespace vexo {

using platform::KeyCode;

// Up to 80 KeyCodes taken before the keyboard, first in first out. Codes
// appended to a full queue are dropped.
class CommandQueue {
 public:
  static constexpr std::size_t kCapacity = 80;

  void Append(KeyCode code);
  // The first code, taken out; false when the queue is empty.
  bool Take(KeyCode& code);
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  void Clear() { head_ = count_ = 0; }

 private:
  KeyCode codes_[kCapacity] = {};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// What a KeyCode asks of the loop.
enum class Command : std::uint8_t {
  kNone,
  kActivate,
  kClose,
  kScrollToTop,
  kLineUp,
  kLineDown,
  kPageUp,
  kPageDown,
  kNextButton,
  kPrevButton,
  kSetBookmark,
  kGoToBookmark,
  kFullButtonList,
  kSearchButtonList,
  kStringSearchNew,
  kStringSearchAgain,
  kPatternSearchNew,
  kPatternSearchAgain,
  kWordSearchNew,
  kWordSearchAgain,
  kChangeSimilarityIndex,
  kStatusWindow,
  kExportToFile,
  kExportToPrinter,
  kCommandMenu,
  kMainWindow,
  kKeepCurrent,
  kQuit,
  kOpenAnother,
  kScrollToBottom,
  kHelpIndex,
  kSearchAllTopics,
  kSearchLibrary,
};

// The command of `code`; Command::kNone for a code the loop ignores.
Command CommandOf(KeyCode code);

// The commands that still work when the stack is nearly used up, so that the
// user can always back out: Esc, F3, F6 and F10.
bool IsExemptFromStackCheck(KeyCode code);

// KeyCodes the loop chooses by itself or that buttons and the menu queue.
namespace command_code {
inline constexpr KeyCode kClose = 27;
inline constexpr KeyCode kActivate = 13;
inline constexpr KeyCode kExit = 188;         // F3
inline constexpr KeyCode kMainWindow = 191;   // F6
inline constexpr KeyCode kQuit = 195;         // F10
inline constexpr KeyCode kKeepCurrent = 213;  // Shift-F3
inline constexpr KeyCode kMenu = 231;         // Alt-F1
inline constexpr KeyCode kSearch = 70;        // "F"
inline constexpr KeyCode kSearchAgain = 65;   // "A"
inline constexpr KeyCode kHelp = 186;         // F1
}  // namespace command_code

// The added keys that mean nothing in the PC command table.
namespace familiar_key {
inline constexpr KeyCode kCtrlC = 3;
inline constexpr KeyCode kTab = 9;
inline constexpr KeyCode kShiftTab = 142;  // 127 + the Tab scan code, as Shift-Tab arrives
inline constexpr KeyCode kSlash = '/';
inline constexpr KeyCode kQuestion = '?';
inline constexpr KeyCode kSearchNext = 'n';
inline constexpr KeyCode kQuit = 'q';
inline constexpr KeyCode kSearchAllTopics = 's';
inline constexpr KeyCode kSearchLibrary = 'l';
}  // namespace familiar_key

}  // namespace vexo
