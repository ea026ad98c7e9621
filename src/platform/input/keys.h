#pragma once
// Keys as the PC BIOS delivers them: a keyboard word of a character byte and a
// scan code, and the shift state. The scan-code tables are data here so that
// the terminal decoder, the headless console and the tests share them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vexo::platform {

// One keyboard word. For an extended key (function keys, cursor keys, Alt
// combinations) `ch` is 0 and `scan` names the key.
struct KeyWord {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  std::uint16_t word() const { return static_cast<std::uint16_t>(scan << 8 | ch); }
  friend bool operator==(const KeyWord&, const KeyWord&) = default;
};

// The shift state, with the bits of the BIOS keyboard flag byte.
struct ShiftState {
  static constexpr std::uint8_t kRightShift = 0x01;
  static constexpr std::uint8_t kLeftShift = 0x02;
  static constexpr std::uint8_t kCtrl = 0x04;
  static constexpr std::uint8_t kAlt = 0x08;
  std::uint8_t bits = 0;
  bool rightShift() const { return bits & kRightShift; }
  bool leftShift() const { return bits & kLeftShift; }
  bool shift() const { return bits & (kLeftShift | kRightShift); }
  bool ctrl() const { return bits & kCtrl; }
  bool alt() const { return bits & kAlt; }
  friend bool operator==(const ShiftState&, const ShiftState&) = default;
};

// Scan codes of the keys without a character of their own.
namespace scan {
inline constexpr std::uint8_t kEsc = 0x01;
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;  // also Shift-Tab, with character 0
inline constexpr std::uint8_t kEnter = 0x1C;
inline constexpr std::uint8_t kSpace = 0x39;
inline constexpr std::uint8_t kF1 = 0x3B;       // F1..F10: 0x3B..0x44
inline constexpr std::uint8_t kShiftF1 = 0x54;  // Shift-F1..F10: 0x54..0x5D
inline constexpr std::uint8_t kCtrlF1 = 0x5E;   // Ctrl-F1..F10: 0x5E..0x67
inline constexpr std::uint8_t kAltF1 = 0x68;    // Alt-F1..F10: 0x68..0x71
inline constexpr std::uint8_t kF11 = 0x85, kF12 = 0x86;
inline constexpr std::uint8_t kShiftF11 = 0x87, kShiftF12 = 0x88;
inline constexpr std::uint8_t kCtrlF11 = 0x89, kCtrlF12 = 0x8A;
inline constexpr std::uint8_t kAltF11 = 0x8B, kAltF12 = 0x8C;
inline constexpr std::uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B, kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51;
inline constexpr std::uint8_t kInsert = 0x52, kDelete = 0x53;
inline constexpr std::uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPgDn = 0x76, kCtrlHome = 0x77, kCtrlPgUp = 0x84;
inline constexpr std::uint8_t kCtrlUp = 0x8D, kCtrlDown = 0x91;
}  // namespace scan

// The function key F`n` (1..12) with the given modifiers, as a keyboard word.
// Of several modifiers Alt wins over Ctrl, and Ctrl over Shift, as on the PC.
KeyWord FunctionKey(int n, ShiftState mods);
// The keyboard word of an ASCII character typed alone (scan code of its key).
KeyWord CharKey(std::uint8_t ch);
// Ctrl with a letter (either case): the control code 1..26 and the letter's scan code.
KeyWord CtrlKey(char letter);
// Alt with a letter or digit: character 0 and the key's scan code.
std::optional<KeyWord> AltKey(char c);
// The scan code of the key that carries ASCII character `c`, 0 when none.
std::uint8_t ScanCodeOfChar(std::uint8_t c);

// Ready-made words for tests and scripts.
namespace keys {
inline constexpr KeyWord kEnter{13, scan::kEnter};
inline constexpr KeyWord kEsc{27, scan::kEsc};
inline constexpr KeyWord kSpace{32, scan::kSpace};
inline constexpr KeyWord kBackspace{8, scan::kBackspace};
inline constexpr KeyWord kTab{9, scan::kTab};
inline constexpr KeyWord kUp{0, scan::kUp};
inline constexpr KeyWord kDown{0, scan::kDown};
inline constexpr KeyWord kLeft{0, scan::kLeft};
inline constexpr KeyWord kRight{0, scan::kRight};
inline constexpr KeyWord kHome{0, scan::kHome};
inline constexpr KeyWord kEnd{0, scan::kEnd};
inline constexpr KeyWord kPgUp{0, scan::kPgUp};
inline constexpr KeyWord kPgDn{0, scan::kPgDn};
inline constexpr KeyWord kDelete{0, scan::kDelete};
inline constexpr KeyWord kInsert{0, scan::kInsert};
}  // namespace keys

// KeyCode: the one-byte command of the viewer. An ordinary key is its
// character; an extended key is mapped from its scan code.
using KeyCode = std::uint8_t;

// 127 + scan for scan codes up to 0x80; scan + 38 for 0x81..0x84; scan + 46
// for 0x85..0x8C (so Alt-F12 equals F1); 0 (no command) for any other.
KeyCode MapExtendedKey(std::uint8_t scanCode);
// The KeyCode of a keyboard word: its character, or MapExtendedKey of its scan.
inline KeyCode KeyCodeOf(KeyWord k) { return k.ch != 0 ? k.ch : MapExtendedKey(k.scan); }

// Well-known KeyCodes.
namespace keycode {
inline constexpr KeyCode kEnter = 13, kEsc = 27, kSpace = 32;
inline constexpr KeyCode kF1 = 186, kF2 = 187, kF3 = 188, kF4 = 189, kF5 = 190;
inline constexpr KeyCode kF6 = 191, kF7 = 192, kF8 = 193, kF9 = 194, kF10 = 195;
inline constexpr KeyCode kShiftF1 = 211, kShiftF3 = 213, kShiftF4 = 214, kShiftF5 = 215;
inline constexpr KeyCode kShiftF7 = 217, kShiftF8 = 218, kShiftF9 = 219, kShiftF10 = 220;
inline constexpr KeyCode kCtrlF7 = 227;
inline constexpr KeyCode kAltF1 = 231, kAltF7 = 237;
inline constexpr KeyCode kHome = 198, kUp = 199, kPgUp = 200, kLeft = 202, kRight = 204;
inline constexpr KeyCode kEnd = 206, kDown = 207, kPgDn = 208;
}  // namespace keycode

}  // namespace vexo::platform
