#pragma once
// Buttons: the marked stretches "~...~" of a window line. ParseButtons finds
// them in a line about to be drawn, records them on the window's list and
// reduces the line to its display form, in which each button is its shown
// text between two code-3 characters (the current button is drawn between
// code-2 characters instead).
//
// Button records and their texts live on the Heap; a window's list lives until
// its next redisplay or until the window closes (FreeButtons).

#include <cstdint>
#include <string_view>

#include "platform/memory/heap.h"
#include "support/str255.h"
#include "viewer/text_window.h"

namespace vexo {

// The sound numbers of the "SOUND:" markup; 0 is no sound.
namespace sound {
inline constexpr std::uint8_t kNone = 0, kUpSound = 1, kDownSound = 2, kArcadeSound = 3,
                              kTapsSound = 4, kAlarm = 5, kPip = 6, kPhone = 7, kAlert = 8,
                              kComputer = 9, kSiren = 10, kBeep = 11, kUnknown = 12;
}  // namespace sound

// The number of a sound name (any letter case); sound::kUnknown when the name
// is not one of the eleven.
std::uint8_t SoundNumberOf(std::string_view name);

struct Button {
  Button* next = nullptr;
  Button* prev = nullptr;
  std::uint8_t column = 0;  // window-relative column of the shown text's first character
  std::uint8_t row = 0;     // window-relative row
  // At most one of these is set; none for a plain button or a sound-only one.
  bool isProgram = false, isIndex = false, isMenu = false, isPrint = false, isHelp = false,
       isExit = false, isVexoMenu = false, isSearch = false, isSearchAgain = false,
       isMainWindow = false, isTopicRef = false;
  std::uint8_t sound = sound::kNone;

  std::string_view text() const { return {textBytes, textLength}; }
  bool hasTarget() const { return targetBytes != nullptr; }
  std::string_view target() const { return {targetBytes, hasTarget() ? targetLength : 0u}; }

  // Heap copies of exactly the texts' lengths; the target is none without an
  // argument.
  char* textBytes = nullptr;
  std::uint8_t textLength = 0;
  char* targetBytes = nullptr;
  std::uint8_t targetLength = 0;
};

// Is given the buttons of a line one by one as they are found.
class ButtonSink {
 public:
  virtual ~ButtonSink() = default;
  // `b` is a record on the stack whose texts point into the line being
  // reduced: valid during the call only. Its `next` and `prev` are none.
  virtual void Found(const Button& b) = 0;
};

// Reduces `line` (shown form) to its display form as ParseButtons does, and
// hands each button to `found` as it is found, with row `row`; nothing is
// allocated.
void ReduceButtons(Str255& line, std::uint8_t row, ButtonSink& found);
// The same on the `size` bytes at `line` (at most 255 are read); gives the
// length of the display form, which is left at `line`.
std::size_t ReduceButtons(char* line, std::size_t size, std::uint8_t row, ButtonSink& found);

// Finds the buttons of `line` (a line in shown form: tabs expanded), appends
// one record per button to `window`'s list with row `row`, and reduces the
// line to its display form. A "~" without a partner becomes a space. When the
// heap has no room for a record, the button is still drawn but not recorded.
void ParseButtons(Str255& line, DocWindow& window, std::uint8_t row, platform::Heap& heap);

// The first button of the window's list that shows any text (an empty button
// can be neither seen nor clicked), or nullptr.
Button* FirstSelectableButton(const DocWindow& window);

// Frees the window's whole list; its first, last and current button become none.
void FreeButtons(DocWindow& window, platform::Heap& heap);

}  // namespace vexo

namespace vexo {

// `line` (shown form: tabs expanded) with every button markup replaced by the
// text the button shows, read exactly as ParseButtons reads it, so that a
// line written out agrees with the screen. A "~" without a partner stays.
void ReplaceButtonMarkup(Str255& line);
// The same for the `size` bytes at `line`, in place and without a copy of
// the line (the export's form); gives the new size, never more than `size`.
std::size_t ReplaceButtonMarkupIn(char* line, std::size_t size);

}  // namespace vexo
