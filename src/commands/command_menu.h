#pragma once
// The command menu: every command of the viewer by name, in the kit's
// pull-down menu. A choice becomes the KeyCode of the key that runs the same
// command; the menu itself runs nothing.
//
// Call order: RunCommandMenu builds a fresh menu (so every opening starts on
// the first item of every box), runs one choice, erases the menu from the
// screen and gives the code, which the command loop queues.

#include <cstdint>

#include "kit/pull_down_menu.h"
#include "platform/input/keys.h"

namespace vexo {

using MenuItemKey = std::uint32_t;

// Builds the whole tree into an empty menu, in the order the kit expects.
void BuildCommandMenu(platform::PullDownMenu& menu);

// The KeyCode of a chosen item; 0 for the items that open a sub-menu and for
// keys that are no item.
platform::KeyCode CommandCodeOf(MenuItemKey key);

// Shows the menu and gives the chosen command's KeyCode, or 0 when the menu
// was left without a choice (or the menu could not be had).
platform::KeyCode RunCommandMenu(platform::WindowKit& kit, platform::Heap& heap);

}  // namespace vexo
