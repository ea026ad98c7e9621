#pragma once
// The keyboard and mouse of an SDL window as the PC's: SDL's key, text and
// mouse events turned into the console's input events. The decisions are
// tables and small state machines here, apart from the window, so that tests
// can play SDL's events to them directly.
//
// Keys: a key without a character of its own (function keys, cursor pad,
// keypad with Num Lock off, Esc, Enter, Backspace, Tab) and every key held
// with Ctrl or Alt is taken from the key event, as the BIOS keyboard word of
// that key with the shift state; any other key is typed text and comes from
// SDL's text input (so that the keyboard layout, dead keys and input methods
// work), each character CP437 has as its code. Alt with the keypad's digits
// types the character of that decimal code when Alt is let go, as on the PC.
// Left and Right Shift are told apart.
//
// Mouse: the pointer's position in the window is the cell under it (a
// position in the black border counts as the nearest cell); the buttons act
// as the PC mouse does: left, right, and both together (the middle button
// stands for both, as in the terminal); the wheel gives one event a notch.

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/console.h"
#include "platform/video/text_pixels.h"

namespace vexo::platform {

// SDL's modifier bits as the BIOS shift-state bits (Left and Right Shift
// apart; Ctrl and Alt of either side).
ShiftState ShiftOfSdlMods(std::uint16_t mods);

// True for the keys that only change the shift state (Shift, Ctrl, Alt, the
// locks, AltGr, the system keys).
bool IsModifierKey(SDL_Scancode scancode, SDL_Keycode sym);

// What a key event asks of the window itself rather than of the program.
enum class WindowAction : std::uint8_t { kNone, kToggleFullScreen };

// Call order: the events in the order SDL delivers them. One per window.
class WindowKeyboard {
 public:
  // A key went down (or repeats): appends the events it gives.
  WindowAction KeyDown(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mods,
                       std::deque<InputEvent>& out);
  // A key went up.
  void KeyUp(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mods,
             std::deque<InputEvent>& out);
  // Text typed (UTF-8): a key each character that CP437 has; the others are
  // dropped. The text of a key held with Ctrl or Alt (taken from its key
  // event, or nothing on the PC) is dropped.
  void Text(std::string_view utf8, std::uint16_t mods, std::deque<InputEvent>& out);

 private:
  bool textTaken_ = false;  // the last key down came with Ctrl or Alt: its text is not typed
  int altNumber_ = -1;      // the decimal code typed with Alt on the keypad so far; -1: none
};

// The largest whole scale (kMinPixelScale at least, `maxScale` at most) at
// which a picture of pictureW x pictureH fits an area of areaW x areaH.
int LargestScaleThatFits(int areaW, int areaH, int pictureW, int pictureH, int maxScale);
// The picture at the largest whole scale that fits the window, centred in it
// (left and top are negative when even the smallest scale does not fit).
PicturePlace FitPicture(int windowW, int windowH, int pictureW, int pictureH, int maxScale);

// The cell (1-based) of the text screen's picture under window pixel (x, y);
// outside the picture, the nearest cell.
void CellAtPixel(const PicturePlace& place, int fontHeight, int x, int y, int& col, int& row);

class WindowMouse {
 public:
  // SDL's button numbers (SDL_BUTTON_LEFT, _MIDDLE, _RIGHT; others mean
  // nothing) going down or up at cell (col, row).
  std::optional<InputEvent> Button(std::uint8_t button, bool pressed, int col, int row,
                                   ShiftState shift);
  // The pointer is over cell (col, row): an event when that is another cell.
  std::optional<InputEvent> Move(int col, int row, ShiftState shift);
  // The pointer has left the window: a move to no cell (0, 0), so that the
  // PC pointer is no longer drawn. The buttons count as up.
  std::optional<InputEvent> Leave(ShiftState shift);
  // A turn of the wheel by `y` notches (SDL: positive away from the user,
  // unless `flipped`): one wheel event a notch at cell (col, row), up -1,
  // down +1.
  void Wheel(int y, bool flipped, int col, int row, ShiftState shift, std::deque<InputEvent>& out);

 private:
  bool left_ = false, right_ = false;
  int col_ = -1, row_ = -1;  // the cell last reported
};

}  // namespace vexo::platform
