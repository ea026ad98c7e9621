#include "platform/window/window_input.h"

#include <SDL_mouse.h>

#include <algorithm>
#include <cstdlib>

#include "platform/video/cp437.h"

namespace vexo::platform {
namespace {

// The keyboard words of a key alone and with Shift, Ctrl and Alt (of several
// modifiers Alt wins over Ctrl, and Ctrl over Shift, as on the PC).
struct PcKey {
  SDL_Scancode scancode;
  KeyWord plain, shift, ctrl, alt;
};
// clang-format off
constexpr PcKey kPcKeys[] = {
    {SDL_SCANCODE_ESCAPE,    {27, 0x01},   {27, 0x01},   {27, 0x01},   {0, 0x01}},
    {SDL_SCANCODE_BACKSPACE, {8, 0x0E},    {8, 0x0E},    {0x7F, 0x0E}, {0, 0x0E}},
    {SDL_SCANCODE_TAB,       {9, 0x0F},    {0, 0x0F},    {0, 0x94},    {0, 0xA5}},
    {SDL_SCANCODE_RETURN,    {13, 0x1C},   {13, 0x1C},   {10, 0x1C},   {0, 0x1C}},
    {SDL_SCANCODE_KP_ENTER,  {13, 0x1C},   {13, 0x1C},   {10, 0x1C},   {0, 0xA6}},
    {SDL_SCANCODE_HOME,      {0, 0x47},    {0, 0x47},    {0, 0x77},    {0, 0x97}},
    {SDL_SCANCODE_UP,        {0, 0x48},    {0, 0x48},    {0, 0x8D},    {0, 0x98}},
    {SDL_SCANCODE_PAGEUP,    {0, 0x49},    {0, 0x49},    {0, 0x84},    {0, 0x99}},
    {SDL_SCANCODE_LEFT,      {0, 0x4B},    {0, 0x4B},    {0, 0x73},    {0, 0x9B}},
    {SDL_SCANCODE_RIGHT,     {0, 0x4D},    {0, 0x4D},    {0, 0x74},    {0, 0x9D}},
    {SDL_SCANCODE_END,       {0, 0x4F},    {0, 0x4F},    {0, 0x75},    {0, 0x9F}},
    {SDL_SCANCODE_DOWN,      {0, 0x50},    {0, 0x50},    {0, 0x91},    {0, 0xA0}},
    {SDL_SCANCODE_PAGEDOWN,  {0, 0x51},    {0, 0x51},    {0, 0x76},    {0, 0xA1}},
    {SDL_SCANCODE_INSERT,    {0, 0x52},    {0, 0x52},    {0, 0x92},    {0, 0xA2}},
    {SDL_SCANCODE_DELETE,    {0, 0x53},    {0, 0x53},    {0, 0x93},    {0, 0xA3}},
};
// clang-format on

// The keypad's keys with Num Lock off are the cursor pad's.
struct KeypadKey {
  SDL_Scancode keypad, cursor;
};
// clang-format off
constexpr KeypadKey kKeypadCursorKeys[] = {
    {SDL_SCANCODE_KP_7, SDL_SCANCODE_HOME},     {SDL_SCANCODE_KP_8, SDL_SCANCODE_UP},
    {SDL_SCANCODE_KP_9, SDL_SCANCODE_PAGEUP},   {SDL_SCANCODE_KP_4, SDL_SCANCODE_LEFT},
    {SDL_SCANCODE_KP_6, SDL_SCANCODE_RIGHT},    {SDL_SCANCODE_KP_1, SDL_SCANCODE_END},
    {SDL_SCANCODE_KP_2, SDL_SCANCODE_DOWN},     {SDL_SCANCODE_KP_3, SDL_SCANCODE_PAGEDOWN},
    {SDL_SCANCODE_KP_0, SDL_SCANCODE_INSERT},   {SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_DELETE},
};
// clang-format on

// Keys that type a character alone and give words of their own with Ctrl or
// Alt (a zero word: nothing). The keypad's operators are found by scan code,
// the others by the character the layout puts on the key.
struct ModifiedKey {
  SDL_Keycode sym;
  KeyWord ctrl, alt;
};
// clang-format off
constexpr ModifiedKey kModifiedKeys[] = {
    {SDLK_KP_DIVIDE,   {0, 0x95},    {0, 0xA4}},  {SDLK_KP_MULTIPLY, {0, 0x96},    {0, 0x37}},
    {SDLK_KP_MINUS,    {0, 0x8E},    {0, 0x4A}},  {SDLK_KP_PLUS,     {0, 0x90},    {0, 0x4E}},
    {SDLK_LEFTBRACKET, {0x1B, 0x1A}, {0, 0x1A}},  {SDLK_RIGHTBRACKET, {0x1D, 0x1B}, {0, 0x1B}},
    {SDLK_BACKSLASH,   {0x1C, 0x2B}, {0, 0x2B}},  {SDLK_MINUS,       {0x1F, 0x0C}, {0, 0x82}},
    {SDLK_EQUALS,      {},           {0, 0x83}},  {SDLK_SPACE,       {0x20, 0x39}, {0x20, 0x39}},
};
// clang-format on

// Ctrl with the digits of the top row: Ctrl-2 is NUL (an extended key) and
// Ctrl-6 the record separator; the others give nothing.
constexpr KeyWord kCtrl2{0, 0x03};
constexpr KeyWord kCtrl6{0x1E, 0x07};

const PcKey* FindPcKey(SDL_Scancode sc) {
  for (const PcKey& k : kPcKeys) {
    if (k.scancode == sc) return &k;
  }
  return nullptr;
}

KeyWord WordFor(const PcKey& k, ShiftState s) {
  return s.alt() ? k.alt : s.ctrl() ? k.ctrl : s.shift() ? k.shift : k.plain;
}

// The digit 0..9 of a keypad key, or -1.
int KeypadDigit(SDL_Scancode sc) {
  if (sc == SDL_SCANCODE_KP_0) return 0;
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return sc - SDL_SCANCODE_KP_1 + 1;
  return -1;
}

// The digit character of a key of the top row, by its place ('\0': none), so
// that Alt with a digit works on layouts that put other characters there.
char TopRowDigit(SDL_Scancode sc) {
  if (sc == SDL_SCANCODE_0) return '0';
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return static_cast<char>('1' + (sc - SDL_SCANCODE_1));
  return '\0';
}

InputEvent ShiftEvent(ShiftState s) {
  InputEvent e;
  e.kind = InputEvent::Kind::kShift;
  e.shift = s;
  return e;
}

// The key with Ctrl or Alt held (Alt first), or nothing: such a key types no text.
std::optional<KeyWord> ModifiedWord(SDL_Scancode sc, SDL_Keycode sym, ShiftState s) {
  if (sym >= 'a' && sym <= 'z') {
    return s.alt() ? AltKey(static_cast<char>(sym)) : CtrlKey(static_cast<char>(sym));
  }
  if (char digit = TopRowDigit(sc)) {
    if (s.alt()) return AltKey(digit);
    if (digit == '2') return kCtrl2;
    if (digit == '6') return kCtrl6;
    return std::nullopt;
  }
  for (const ModifiedKey& k : kModifiedKeys) {
    if (k.sym != sym) continue;
    KeyWord w = s.alt() ? k.alt : k.ctrl;
    if (w == KeyWord{}) return std::nullopt;
    return w;
  }
  return std::nullopt;
}

// The next code point of valid UTF-8 text (SDL's text is), advancing `at`.
char32_t NextCodePoint(std::string_view s, std::size_t& at) {
  auto b = static_cast<unsigned char>(s[at++]);
  int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t u = more == 3 ? (b & 0x07u) : more == 2 ? (b & 0x0Fu) : more == 1 ? (b & 0x1Fu) : b;
  for (; more > 0 && at < s.size(); --more) {
    u = u << 6 | (static_cast<unsigned char>(s[at++]) & 0x3Fu);
  }
  return u;
}

}  // namespace

bool IsModifierKey(SDL_Scancode sc, SDL_Keycode sym) {
  return (sc >= SDL_SCANCODE_LCTRL && sc <= SDL_SCANCODE_RGUI) || sym == SDLK_MODE ||
         sym == SDLK_CAPSLOCK || sym == SDLK_NUMLOCKCLEAR || sym == SDLK_SCROLLLOCK;
}

ShiftState ShiftOfSdlMods(std::uint16_t mods) {
  std::uint8_t bits = 0;
  if (mods & KMOD_RSHIFT) bits |= ShiftState::kRightShift;
  if (mods & KMOD_LSHIFT) bits |= ShiftState::kLeftShift;
  if (mods & KMOD_CTRL) bits |= ShiftState::kCtrl;
  if (mods & KMOD_ALT) bits |= ShiftState::kAlt;
  return ShiftState{bits};
}

WindowAction WindowKeyboard::KeyDown(SDL_Scancode sc, SDL_Keycode sym, std::uint16_t mods,
                                     std::deque<InputEvent>& out) {
  const ShiftState s = ShiftOfSdlMods(mods);
  textTaken_ = false;
  if (IsModifierKey(sc, sym)) {
    out.push_back(ShiftEvent(s));
    return WindowAction::kNone;
  }
  const bool held = s.ctrl() || s.alt();
  // Whatever happens below, a key held with Ctrl or Alt types no text. (The
  // keys without a character of their own bring none.)
  textTaken_ = held;
  if (s.alt() && !s.ctrl() && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER)) {
    return WindowAction::kToggleFullScreen;
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
    out.push_back(InputEvent::Key(FunctionKey(sc - SDL_SCANCODE_F1 + 1, s), s));
    return WindowAction::kNone;
  }
  if (const int digit = KeypadDigit(sc); digit >= 0 && s.alt() && !s.ctrl()) {
    // Alt and a decimal code on the keypad: typed when Alt goes up.
    altNumber_ = (std::max(altNumber_, 0) * 10 + digit) % 1000;
    return WindowAction::kNone;
  }
  SDL_Scancode key = sc;
  for (const KeypadKey& k : kKeypadCursorKeys) {
    if (k.keypad != sc) continue;
    // With Num Lock on the keypad types its digits, unless Shift, Ctrl or
    // Alt is held.
    if (!held && !s.shift() && (mods & KMOD_NUM)) return WindowAction::kNone;
    key = k.cursor;
    break;
  }
  if (const PcKey* k = FindPcKey(key)) {
    out.push_back(InputEvent::Key(WordFor(*k, s), s));
    return WindowAction::kNone;
  }
  if (held) {
    if (std::optional<KeyWord> w = ModifiedWord(sc, sym, s)) out.push_back(InputEvent::Key(*w, s));
  }
  return WindowAction::kNone;
}

void WindowKeyboard::KeyUp(SDL_Scancode sc, SDL_Keycode sym, std::uint16_t mods,
                           std::deque<InputEvent>& out) {
  if (!IsModifierKey(sc, sym)) return;
  const ShiftState s = ShiftOfSdlMods(mods);
  if (altNumber_ >= 0 && !s.alt()) {
    const auto code = static_cast<std::uint8_t>(altNumber_ % 256);
    altNumber_ = -1;
    if (code != 0) out.push_back(InputEvent::Key(KeyWord{code, 0}, s));
  }
  out.push_back(ShiftEvent(s));
}

void WindowKeyboard::Text(std::string_view utf8, std::uint16_t mods, std::deque<InputEvent>& out) {
  if (textTaken_) {
    textTaken_ = false;
    return;
  }
  const ShiftState s = ShiftOfSdlMods(mods);
  for (std::size_t at = 0; at < utf8.size();) {
    std::optional<std::uint8_t> code = UnicodeToCp437(NextCodePoint(utf8, at));
    if (code) out.push_back(InputEvent::Key(CharKey(*code), s));
  }
}

int LargestScaleThatFits(int areaW, int areaH, int pictureW, int pictureH, int maxScale) {
  int scale = std::min(areaW / std::max(pictureW, 1), areaH / std::max(pictureH, 1));
  return std::clamp(scale, kMinPixelScale, std::max(maxScale, kMinPixelScale));
}

PicturePlace FitPicture(int windowW, int windowH, int pictureW, int pictureH, int maxScale) {
  PicturePlace p;
  p.scale = LargestScaleThatFits(windowW, windowH, pictureW, pictureH, maxScale);
  p.left = (windowW - pictureW * p.scale) / 2;
  p.top = (windowH - pictureH * p.scale) / 2;
  return p;
}

void CellAtPixel(const PicturePlace& place, int fontHeight, int x, int y, int& col, int& row) {
  const int cellW = kGlyphWidth * place.scale, cellH = fontHeight * place.scale;
  // Floor division: pixels left of or above the picture go to its first cell.
  auto cell = [](int offset, int size) { return offset < 0 ? 0 : offset / size; };
  col = std::clamp(cell(x - place.left, cellW) + 1, 1, kScreenColumns);
  row = std::clamp(cell(y - place.top, cellH) + 1, 1, kScreenRows);
}

std::optional<InputEvent> WindowMouse::Button(std::uint8_t button, bool pressed, int col, int row,
                                              ShiftState shift) {
  if (button != SDL_BUTTON_LEFT && button != SDL_BUTTON_MIDDLE && button != SDL_BUTTON_RIGHT) {
    return std::nullopt;
  }
  InputEvent e;
  e.shift = shift;
  e.col = col;
  e.row = row;
  col_ = col;
  row_ = row;
  if (pressed) {
    if (button == SDL_BUTTON_LEFT) left_ = true;
    if (button == SDL_BUTTON_RIGHT) right_ = true;
    const bool both = button == SDL_BUTTON_MIDDLE || (left_ && right_);
    e.kind = InputEvent::Kind::kMousePress;
    e.button = both                        ? MouseButton::kBoth
               : button == SDL_BUTTON_LEFT ? MouseButton::kLeft
                                           : MouseButton::kRight;
    return e;
  }
  if (button == SDL_BUTTON_LEFT) left_ = false;
  if (button == SDL_BUTTON_RIGHT) right_ = false;
  if (left_ || right_) return std::nullopt;  // a button is still down
  e.kind = InputEvent::Kind::kMouseRelease;
  return e;
}

std::optional<InputEvent> WindowMouse::Move(int col, int row, ShiftState shift) {
  if (col == col_ && row == row_) return std::nullopt;
  col_ = col;
  row_ = row;
  InputEvent e;
  e.kind = InputEvent::Kind::kMouseMove;
  e.shift = shift;
  e.col = col;
  e.row = row;
  return e;
}

std::optional<InputEvent> WindowMouse::Leave(ShiftState shift) {
  left_ = right_ = false;
  return Move(0, 0, shift);
}

void WindowMouse::Wheel(int y, bool flipped, int col, int row, ShiftState shift,
                        std::deque<InputEvent>& out) {
  if (flipped) y = -y;
  // Away from the user scrolls up.
  const int notch = y > 0 ? -1 : 1;
  for (int n = 0; n < std::abs(y); ++n) {
    InputEvent e = InputEvent::Wheel(notch, col, row);
    e.shift = shift;
    out.push_back(e);
  }
}

}  // namespace vexo::platform
