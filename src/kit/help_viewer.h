#pragma once
// The kit's help facility: a help block (help_block.h) opened once into a
// help handle, an index of its topic titles as a pick list, and a window that
// shows one topic and follows its cross-references.
//
// In a topic window: Up/Down, PgUp/PgDn, Home/End scroll; Tab or Right
// highlights the next cross-reference, Shift-Tab or Left the previous one;
// Enter follows the highlighted one and a left click follows the one under
// the pointer; Backspace goes back to the topic before, where it was left; a
// left click on the bottom frame's arrows pages; Esc or the right button goes
// back to the topic before as well, and leaves the window from the topic it
// opened with.
//
// Call order: OpenHelp (again at any time: it replaces what the handle held),
// then any PickHelpTopic / ShowHelpTopic; CloseHelp before the heap is given
// back. The block's bytes outlive the handle's use of them. Both windows save
// the screen under them and restore it when they close.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kit/help_block.h"
#include "kit/window_kit.h"

namespace vexo::platform {

// The eight help colours, in the order they are passed.
enum HelpColourRole : std::size_t {
  kHelpFrame = 0,   // frame of help windows and of the index
  kHelpText,        // help text, index entries
  kHelpTitle,       // window title
  kHelpCurrentRef,  // the cross-reference under the cursor, highlighted index entry
  kHelpOtherRef,    // other cross-references
  kHelpCode1,       // text switched by control code 1
  kHelpCode2,       // ... 2
  kHelpCode3,       // ... 3
};
using HelpColours = std::array<std::uint8_t, 8>;

// Result codes of OpenHelp.
inline constexpr int kHelpOpened = 0;
inline constexpr int kHelpNoMemory = 203;
// The block is not in the help format (wrong identification, or damaged).
inline constexpr int kHelpNotHelpData = 106;

struct HelpHandle {
  bool open = false;
  std::span<const std::uint8_t> data;
  help::Block block;
  int left = 1, top = 1, bottom = 25;  // topic windows: left column, top and bottom rows
  int maxColumns = 1;                  // columns the index may use
  HelpColours colours{};
  FrameChars frame = kStartFrameChars;  // those in force at opening
  char* buffer = nullptr;               // from the heap, as large as the largest topic
  std::size_t bufferSize = 0;
};

// Opens `data` into `handle`: kHelpOpened, kHelpNotHelpData when the block
// is not a readable help block, kHelpNoMemory when the heap has no room for
// the topic buffer.
int OpenHelp(WindowKit& kit, std::span<const std::uint8_t> data, int left, int top, int bottom,
             int maxColumns, const HelpColours& colours, HelpHandle& handle);
// Forgets the handle's heap buffer (the heap is about to be given back).
void CloseHelp(HelpHandle& handle);

// The index: a pick list headed " Topics " with the titles in the block's
// order, from (left, top) to row `bottom`, one title record wide plus the
// frame, starting on the first title. Gives the chosen topic's number, or 0
// when left with Esc (or when the list cannot be shown).
int PickHelpTopic(WindowKit& kit, HelpHandle& handle, int left, int top, int bottom, int columns);
// Shows `topic` in a window titled with the topic's title until the user
// leaves it. False when the handle is not open or the window cannot be shown.
bool ShowHelpTopic(WindowKit& kit, HelpHandle& handle, int topic);

}  // namespace vexo::platform
