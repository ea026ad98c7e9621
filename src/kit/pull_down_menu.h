#pragma once
// The kit's pull-down menu: a tree of framed boxes of items. The main box is
// the root; any item may own a sub-menu box, which opens when the item is
// entered. One choice shows the boxes from the root down to the level in use,
// the help text of the highlighted item on the help row, and ends with the
// key of the chosen item and the key that ended the choice.
//
// Building, in this order of kinds (each call acts on the current level):
//   PullDownMenu menu(kit, heap);
//   menu.AddBox(...)        the first box is the root; each later box becomes
//                           the sub-menu of the item added just before it and
//                           the current level
//   menu.SetBoxFlags(...)   flags of the current box
//   menu.SetBoxWidth(n)     optional: a fixed outer width for the current box
//   menu.AddItem(...)       items of the current box, any order of rows
//   menu.EndLevel()         back to the box above
//   menu.Reset()            every box highlights its first item
//   menu.SetExplosionPause(ms)
// Then Choose() any number of times, and Erase() to take every open box off
// the screen again (the screen under each box and the help row come back).
//
// Keys inside a box: Up/Down (Left/Right in a horizontal box) move and wrap,
// Home/End go to the first and last item, Enter or an item's hot letter (any
// letter case) enters the item: an item with a sub-menu opens it, any other
// ends the choice with Enter (13) as the ending key. Esc goes up one level;
// from the root it ends the choice with Esc. An extra selection key ends the
// choice on the highlighted item with that key. Mouse: a left click on an item
// of an open box enters it (closing the boxes opened below that box); a click
// outside the open boxes, or the right button, goes up a level.
//
// Memory: the tree and the save areas come from the Heap. When a node cannot
// be had, every later building call does nothing and Choose reports no item
// (key 0, ending key Esc) without drawing anything.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "kit/window_kit.h"
#include "platform/input/keys.h"
#include "platform/memory/heap.h"
#include "platform/sound/speaker.h"
#include "support/str255.h"

namespace vexo::platform {

enum class MenuOrientation : std::uint8_t { kVertical, kHorizontal };

// The eight colours of a box, in the kit's order.
struct MenuColours {
  std::uint8_t frame = 0x3E;
  std::uint8_t header = 0x31;
  std::uint8_t item = 0x30;
  std::uint8_t highlight = 0x1C;
  std::uint8_t hotLetter = 0x3F;
  std::uint8_t helpLine = 0x0F;
  std::uint8_t unavailable = 0x00;  // an item that cannot be chosen
  std::uint8_t shadow = 0x08;
};

struct MenuBoxFlags {
  bool exploding = false;  // opens with the growing animation
  bool shadow = false;
  bool sound = false;  // a click for each step of the animation
};

// What a choice ended with.
struct MenuChoice {
  std::uint32_t itemKey = 0;       // the chosen item's key; 0 when none
  KeyCode endKey = keycode::kEsc;  // 13 for Enter, a hot letter or a click
};

class PullDownMenu {
 public:
  // `speaker` makes the clicks of boxes with the sound flag; nullptr: silent.
  PullDownMenu(WindowKit& kit, Heap& heap, Speaker* speaker = nullptr);
  ~PullDownMenu();
  PullDownMenu(const PullDownMenu&) = delete;
  PullDownMenu& operator=(const PullDownMenu&) = delete;

  // Keyboard words (character, or 0 and scan code) that end a choice on the
  // highlighted item, reported with their KeyCode as the ending key.
  void SetSelectionKeys(std::initializer_list<KeyWord> keys);

  // --- building ---
  // `col`, `row`: the frame's top-left cell. The header is drawn centred on the
  // top frame line (an empty one draws nothing).
  void AddBox(int col, int row, int helpRow, MenuOrientation orientation, const FrameChars& frame,
              const MenuColours& colours, std::string_view header);
  void SetBoxFlags(const MenuBoxFlags& flags);
  // The outer width of the current box, frame included, instead of the width
  // its longest item needs.
  void SetBoxWidth(int columns);
  // `position`: the item's row inside the frame (1 = first), or its column in
  // a horizontal box; `hotLetter`: 1-based position in `text`, 0 for none.
  void AddItem(std::string_view text, int position, int hotLetter, std::uint32_t key,
               std::string_view help, bool available = true);
  void EndLevel();
  void Reset();
  void SetExplosionPause(int ms);

  // --- use ---
  MenuChoice Choose();
  // Takes every open box off the screen and puts the help row back; with
  // `resetSelections` every box highlights its first item again.
  void Erase(bool resetSelections);

  // True once a building call could not get memory.
  bool failed() const { return failed_; }

 private:
  struct Box;
  struct Item;
  enum class Step : std::uint8_t { kStay, kEntered, kUp, kEnd };

  template <typename T>
  T* New();
  bool OpenBox(Box* box);
  void CloseTopBox();
  void DrawBox(const Box& box);
  void DrawItem(const Box& box, const Item& item, bool highlighted);
  void DrawHelp(const Box& box);
  void Move(Box& box, int delta);
  void MoveTo(Box& box, Item* item);
  Step Enter(Box& box, MenuChoice& choice);
  Step HandleKey(Box& box, KeyWord key, MenuChoice& choice);
  Step HandleClick(MouseButton button, int col, int row, MenuChoice& choice);
  Item* ItemAt(const Box& box, int col, int row) const;
  void ItemCell(const Box& box, const Item& item, int& col, int& row) const;
  int ItemSpan(const Box& box) const;
  void Destroy(Box* box);

  WindowKit& kit_;
  Heap& heap_;
  Speaker* speaker_;
  Box* root_ = nullptr;
  Box* current_ = nullptr;    // the level being built
  Item* lastItem_ = nullptr;  // the item added last, owner of the next box
  bool failed_ = false;
  static constexpr int kMaxSelectionKeys = 8;
  KeyWord selectionKeys_[kMaxSelectionKeys] = {};
  int selectionKeyCount_ = 0;

  // The open boxes, root first, while a choice or its result is on screen.
  static constexpr int kMaxDepth = 16;
  Box* open_[kMaxDepth] = {};
  int openCount_ = 0;
};

}  // namespace vexo::platform
