#pragma once
// Machine: the PC as the program sees it, standing on a Console. It owns the
// text screen (video memory), the BIOS keyboard with its type-ahead, and the
// mouse driver with its text-mode pointer. The program writes to screen() and
// reads keys here; the screen reaches the device whenever the program waits.
//
// Call order: construct with a console; the console outlives the machine.

#include <cstdint>
#include <deque>

#include "platform/console.h"
#include "platform/input/keyboard_hook.h"
#include "platform/input/keys.h"
#include "platform/video/text_screen.h"

namespace vexo::platform {

// The codes the kit's read-key-or-button gives for mouse buttons.
inline constexpr std::uint16_t kMouseLeftCode = 0xEF00;
inline constexpr std::uint16_t kMouseRightCode = 0xEE00;
inline constexpr std::uint16_t kMouseBothCode = 0xED00;
// A notch of the mouse wheel up or down, given only while wheel codes are wanted.
inline constexpr std::uint16_t kWheelUpCode = 0xEC00;
inline constexpr std::uint16_t kWheelDownCode = 0xEB00;

class Machine {
 public:
  explicit Machine(Console& console);

  Console& console() { return console_; }
  TextScreen& screen() { return screen_; }
  const TextScreen& screen() const { return screen_; }

  // --- video ---
  // Sends the screen (with the mouse pointer drawn over it) to the console.
  void Flush();
  // Flushes, then waits `ms` milliseconds.
  void Pause(int ms);
  // As Pause, but ends at once when a key or mouse button is waiting (or
  // arrives meanwhile) and then gives true; the input stays to be read.
  bool PauseUnlessInput(int ms);
  // The screen as the device shows it: the text screen with the pointer drawn.
  TextScreen Composed() const;

  // --- keyboard (BIOS) ---
  // True when a keyboard word is waiting; does not wait (it flushes the screen).
  bool KeyPressed();
  // Waits for a keyboard word and takes it.
  KeyWord ReadKey();
  ShiftState Shift() const;
  // Every key is shown to `hook` first (the residents' hot keys); a key it
  // takes never reaches the program. Every other event is shown to it too, as
  // it arrives. Null: none. The hook outlives the machine.
  void SetKeyboardHook(KeyboardHook* hook) { hook_ = hook; }

  // --- mouse driver ---
  bool MousePresent() const { return console_.HasMouse(); }
  // Shows or hides the pointer (repeating either changes nothing). It starts hidden.
  void ShowMouse();
  void HideMouse();
  bool MouseVisible() const { return pointerLevel_ > 0; }
  // Text pointer: the cell under the pointer becomes (cell AND screenMask) XOR
  // cursorMask, reading the cell as attribute << 8 | character.
  void SetTextPointer(std::uint16_t screenMask, std::uint16_t cursorMask);
  // Puts the drawn pointer on a cell (ignored without a mouse); the next
  // movement of the user's mouse puts it where that is.
  void MoveMouse(int col, int row);
  int MouseCol() const { return mouseCol_; }
  int MouseRow() const { return mouseRow_; }

  // --- the kit's read-key-or-button ---
  // Waits for a keyboard word or a mouse button press and gives the word, or
  // kMouseLeftCode / kMouseRightCode / kMouseBothCode. A press records the
  // mouse position (MouseCol, MouseRow) at the moment of the click.
  std::uint16_t ReadKeyOrButton();
  // While on, ReadKeyOrButton also gives kWheelUpCode / kWheelDownCode (with
  // the position in MouseCol, MouseRow); otherwise the wheel is ignored.
  void SetWheelWanted(bool on) { wheelWanted_ = on; }

  // How cells of `attr` stand out where the device has no colours (see
  // Console::SetEmphasis); gives the previous setting.
  Emphasis SetEmphasis(std::uint8_t attr, Emphasis e) { return console_.SetEmphasis(attr, e); }

 private:
  struct Pending {
    bool isMouse = false;
    KeyWord key;
    MouseButton button = MouseButton::kNone;
    int col = 0, row = 0;
    int wheel = 0;  // a wheel notch (isMouse too): -1 up, +1 down
  };
  // Takes events from the console into the type-ahead; waits at most timeoutMs.
  bool Pump(int timeoutMs);
  bool PointerDrawn() const;
  void Absorb(const InputEvent& e);

  Console& console_;
  TextScreen screen_;
  std::deque<Pending> typeAhead_;
  ShiftState shift_;
  int pointerLevel_ = 0;
  std::uint16_t screenMask_ = 0x77FF;
  std::uint16_t cursorMask_ = 0x7700;
  int mouseCol_ = 1, mouseRow_ = 1;
  bool mouseKnown_ = false;  // a mouse event has told where the pointer is
  bool wheelWanted_ = false;
  KeyboardHook* hook_ = nullptr;
};

}  // namespace vexo::platform
