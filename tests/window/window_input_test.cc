// The window's keyboard and mouse as the PC's: SDL's events played to the
// mapping tables, and the picture's place and cells in the window.
#include "platform/window/window_input.h"

#include <SDL_mouse.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexo::platform {
namespace {

using Kind = InputEvent::Kind;

std::string Describe(const InputEvent& e) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "kind %d key %02X/%02X shift %02X at %d,%d",
                static_cast<int>(e.kind), e.key.ch, e.key.scan, e.shift.bits, e.col, e.row);
  return buf;
}

TEST(WindowKeyboard, KeysWithoutTextGiveTheirPcWordsAndShiftState) {
  struct Case {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    std::uint16_t mods;
    // Character, then scan code; the character is 0 for keys that have none. Ctrl with a letter
    // keeps the low five bits: 'c' is 0x63, and 0x63 & 0x1F is 3.
    KeyWord word;
    // Shift state bits as the cases show them: 0x01 right Shift, 0x02 left Shift, 0x04 either
    // Ctrl, 0x08 Alt. Alt with left Shift adds up to 0x0A.
    std::uint8_t shift;
  };
  // Num Lock does not show in the shift bits. It decides what the keypad gives: without it the
  // digits are cursor keys, and holding Shift turns it round, so Shift with keypad 7 gives Home's
  // word.
  constexpr std::uint16_t kNum = KMOD_NUM;
  // clang-format off
  const Case cases[] = {
      {"F1",            SDL_SCANCODE_F1,  SDLK_F1,  0,           {0, 0x3B}, 0},
      {"Shift-F1",      SDL_SCANCODE_F1,  SDLK_F1,  KMOD_LSHIFT, {0, 0x54}, 0x02},
      {"Ctrl-F10",      SDL_SCANCODE_F10, SDLK_F10, KMOD_RCTRL,  {0, 0x67}, 0x04},
      {"Alt-F1",        SDL_SCANCODE_F1,  SDLK_F1,  KMOD_LALT,   {0, 0x68}, 0x08},
      {"Shift-F12",     SDL_SCANCODE_F12, SDLK_F12, KMOD_RSHIFT, {0, 0x88}, 0x01},
      {"Alt-F12",       SDL_SCANCODE_F12, SDLK_F12, KMOD_LALT,   {0, 0x8C}, 0x08},
      {"Esc",           SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0,     {27, 0x01}, 0},
      {"Enter",         SDL_SCANCODE_RETURN, SDLK_RETURN, 0,     {13, 0x1C}, 0},
      {"keypad Enter",  SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kNum, {13, 0x1C}, 0},
      {"Backspace",     SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, {8, 0x0E}, 0},
      {"Tab",           SDL_SCANCODE_TAB, SDLK_TAB, 0,           {9, 0x0F}, 0},
      {"Shift-Tab",     SDL_SCANCODE_TAB, SDLK_TAB, KMOD_RSHIFT, {0, 0x0F}, 0x01},
      {"PgDn",          SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, {0, 0x51}, 0},
      {"Home",          SDL_SCANCODE_HOME, SDLK_HOME, 0,         {0, 0x47}, 0},
      {"Delete",        SDL_SCANCODE_DELETE, SDLK_DELETE, 0,     {0, 0x53}, 0},
      {"Ctrl-Left",     SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, {0, 0x73}, 0x04},
      {"Ctrl-PgUp",     SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_LCTRL, {0, 0x84}, 0x04},
      {"keypad 8, no Num Lock", SDL_SCANCODE_KP_8, SDLK_KP_8, 0, {0, 0x48}, 0},
      {"keypad 3, no Num Lock", SDL_SCANCODE_KP_3, SDLK_KP_3, 0, {0, 0x51}, 0},
      {"keypad . , no Num Lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, {0, 0x53}, 0},
      {"Shift keypad 7, Num Lock", SDL_SCANCODE_KP_7, SDLK_KP_7, kNum | KMOD_LSHIFT, {0, 0x47}, 0x02},
      {"Alt-x",         SDL_SCANCODE_X, 'x', KMOD_LALT,          {0, 0x2D}, 0x08},
      {"Alt-Shift-x",   SDL_SCANCODE_X, 'x', KMOD_LALT | KMOD_LSHIFT, {0, 0x2D}, 0x0A},
      // Alt with a digit by the key's place: the top row's first key on a
      // layout that puts "&" there.
      {"Alt-1 (AZERTY)", SDL_SCANCODE_1, '&', KMOD_LALT,        {0, 0x78}, 0x08},
      {"Alt-0",         SDL_SCANCODE_0, '0', KMOD_LALT,          {0, 0x81}, 0x08},
      {"Ctrl-a",        SDL_SCANCODE_A, 'a', KMOD_LCTRL,         {1, 0x1E}, 0x04},
      {"the hot key",   SDL_SCANCODE_C, 'c', KMOD_LCTRL | KMOD_RSHIFT, {3, 0x2E}, 0x05},
      {"Ctrl-Left Shift-C", SDL_SCANCODE_C, 'c', KMOD_LCTRL | KMOD_LSHIFT, {3, 0x2E}, 0x06},
      {"Ctrl-[",        SDL_SCANCODE_LEFTBRACKET, '[', KMOD_LCTRL, {0x1B, 0x1A}, 0x04},
      {"Ctrl-2",        SDL_SCANCODE_2, '2', KMOD_LCTRL,         {0, 0x03}, 0x04},
      {"Alt-keypad -",  SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_LALT, {0, 0x4A}, 0x08},
  };
  // clang-format on
  for (const Case& c : cases) {
    WindowKeyboard keyboard;
    std::deque<InputEvent> out;
    EXPECT_EQ(keyboard.KeyDown(c.scancode, c.sym, c.mods, out), WindowAction::kNone) << c.name;
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_EQ(out[0].kind, Kind::kKey) << c.name;
    EXPECT_EQ(out[0].key, c.word) << c.name << ": " << Describe(out[0]);
    EXPECT_EQ(out[0].shift.bits, c.shift) << c.name;
  }
}

TEST(WindowKeyboard, TypedKeysComeAsTextInTheirCp437Codes) {
  struct Case {
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    std::uint16_t mods;
    const char* text;            // what SDL's text input gives for the key
    // The scan code follows the character, not the key that was pressed: '@' typed with Q gets
    // 0x03, the place of 2 and @ on a US keyboard, and a keypad 7 gets the top row's 0x08.
    // Characters beyond ASCII get scan code 0.
    std::vector<KeyWord> words;  // what the program gets
  };
  // clang-format off
  const Case cases[] = {
      {"a",              SDL_SCANCODE_A, 'a', 0,           "a",      {{'a', 0x1E}}},
      {"Shift-a",        SDL_SCANCODE_A, 'a', KMOD_LSHIFT, "A",      {{'A', 0x1E}}},
      {"space",          SDL_SCANCODE_SPACE, ' ', 0,       " ",      {{' ', 0x39}}},
      {"keypad 7, Num Lock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, "7", {{'7', 0x08}}},
      {"e acute",        SDL_SCANCODE_E, 'e', 0,           "\xC3\xA9", {{0x82, 0}}},
      {"n tilde (a dead key, then n)", SDL_SCANCODE_N, 'n', 0, "\xC3\xB1", {{0xA4, 0}}},
      {"AltGr q on a German layout", SDL_SCANCODE_Q, 'q', KMOD_MODE, "@", {{'@', 0x03}}},
      {"two characters from an input method", SDL_SCANCODE_UNKNOWN, 0, 0, "\xC3\x9F" "b",
       {{0xE1, 0}, {'b', 0x30}}},
      {"the euro, which CP437 lacks", SDL_SCANCODE_E, 'e', KMOD_MODE, "\xE2\x82\xAC", {}},
      // Ctrl with a key that gives nothing on the PC types nothing either.
      {"Ctrl-1",         SDL_SCANCODE_1, '1', KMOD_LCTRL,  "1",      {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    WindowKeyboard keyboard;
    std::deque<InputEvent> out;
    if (c.scancode != SDL_SCANCODE_UNKNOWN) keyboard.KeyDown(c.scancode, c.sym, c.mods, out);
    // Which character a key types depends on the layout and on dead keys, and is known when SDL
    // sends the text. An event from the key as well would make the letter arrive twice.
    EXPECT_TRUE(out.empty()) << c.name << ": the key alone gives nothing";
    // One call may carry several characters: the bytes C3 9F 62 are decoded as ß and b and give
    // 0xE1 and 'b'. A character without a CP437 code gives no event.
    keyboard.Text(c.text, c.mods, out);
    ASSERT_EQ(out.size(), c.words.size()) << c.name;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].key, c.words[i]) << c.name << ": " << Describe(out[i]);
    }
  }
}

// SDL sends the text of Alt-x after its key; text after a key that brings
// none (an input method's) is typed.
TEST(WindowKeyboard, TheTextOfAKeyHeldWithAltIsDroppedButOtherTextIsNot) {
  // One keyboard through all six calls, because whether a text is dropped depends on the key
  // before it. Alt-x gives its word and swallows the text x; y gives nothing until its text; PgDn
  // gives its word and, having no text of its own, lets é through.
  WindowKeyboard keyboard;
  std::deque<InputEvent> out;
  keyboard.KeyDown(SDL_SCANCODE_X, 'x', KMOD_LALT, out);
  keyboard.Text("x", KMOD_LALT, out);
  keyboard.KeyDown(SDL_SCANCODE_Y, 'y', 0, out);
  keyboard.Text("y", 0, out);
  keyboard.KeyDown(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, out);
  keyboard.Text("\xC3\xA9", 0, out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].key, (KeyWord{0, 0x2D}));
  EXPECT_EQ(out[1].key, (KeyWord{'y', 0x15}));
  EXPECT_EQ(out[2].key, keys::kPgDn);
  EXPECT_EQ(out[3].key, (KeyWord{0x82, 0}));
}

TEST(WindowKeyboard, ModifierKeysGiveShiftChangesWithTheSidesApart) {
  WindowKeyboard keyboard;
  std::deque<InputEvent> out;
  keyboard.KeyDown(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, out);
  keyboard.KeyDown(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_RSHIFT | KMOD_LSHIFT, out);
  keyboard.KeyUp(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_LSHIFT, out);
  keyboard.KeyDown(SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_LSHIFT | KMOD_RCTRL, out);
  ASSERT_EQ(out.size(), 4u);
  // Each event carries the whole state after the change: right Shift, both as 0x01 + 0x02, left
  // alone, then left with Ctrl as 0x02 + 0x04.
  const std::uint8_t bits[] = {0x01, 0x03, 0x02, 0x06};
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].kind, Kind::kShift) << i;
    EXPECT_EQ(out[i].shift.bits, bits[i]) << i;
  }
}

TEST(WindowKeyboard, AltWithTheKeypadsDigitsTypesThatCodeWhenAltGoesUp) {
  struct Case {
    std::vector<SDL_Scancode> digits;
    std::uint16_t lock;
    std::optional<KeyWord> typed;
  };
  // The digits are decimal, the first one highest: 1, 3, 0 make 130. 3, 0, 0 make 300, and 300 -
  // 256 leaves 44. The case with Num Lock shows that the lock makes no difference while Alt is
  // down.
  const Case cases[] = {
      {{SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0}, 0, KeyWord{130, 0}},
      {{SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_7}, KMOD_NUM, KeyWord{187, 0}},
      // Codes above 255 wrap as on the PC; 0 types nothing.
      {{SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_0}, 0, KeyWord{44, 0}},
      {{SDL_SCANCODE_KP_0}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    WindowKeyboard keyboard;
    std::deque<InputEvent> out;
    keyboard.KeyDown(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT | c.lock, out);
    for (SDL_Scancode d : c.digits) {
      keyboard.KeyDown(d, SDLK_UNKNOWN, KMOD_LALT | c.lock, out);
      // The same text follows every digit: if any of it got through, a '1' would stand among the
      // keys and the comparison would fail.
      keyboard.Text("1", KMOD_LALT | c.lock, out);
    }
    keyboard.KeyUp(SDL_SCANCODE_LALT, SDLK_LALT, c.lock, out);
    std::vector<KeyWord> keys;
    for (const InputEvent& e : out) {
      if (e.kind == Kind::kKey) keys.push_back(e.key);
    }
    if (c.typed) {
      EXPECT_EQ(keys, std::vector<KeyWord>{*c.typed});
    } else {
      EXPECT_TRUE(keys.empty());
    }
  }
}

TEST(WindowKeyboard, AltEnterIsTheWindowsOwn) {
  WindowKeyboard keyboard;
  std::deque<InputEvent> out;
  EXPECT_EQ(keyboard.KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, out),
            WindowAction::kToggleFullScreen);
  EXPECT_EQ(keyboard.KeyDown(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT, out),
            WindowAction::kToggleFullScreen);
  // The program must not see the Enter that the window takes for itself.
  EXPECT_TRUE(out.empty());
}

TEST(WindowPicture, TheLargestWholeScaleThatFitsCentredOnBlack) {
  struct Case {
    int w, h;  // the window
    PicturePlace place;
  };
  // The scale is the smaller of the two whole quotients, held between 1 and 8, and half the rest,
  // rounded down, goes before the picture. 1919x1200 fits 2 times across and 3 times down, so 2;
  // (1919 - 1280) / 2 = 319 and (1200 - 800) / 2 = 200. For 6000x4000 the quotients 9 and 10 are
  // held to 8. A window that is too small gets negative offsets: (600 - 640) / 2 = -20.
  const Case cases[] = {
      {1280, 800, {0, 0, 2}},
      {1500, 1000, {110, 100, 2}},
      {640, 400, {0, 0, 1}},
      {1000, 700, {180, 150, 1}},
      {1279, 2000, {319, 800, 1}},
      {1919, 1200, {319, 200, 2}},
      {6000, 4000, {440, 400, 8}},
      // Smaller than the picture: scale 1, cut at the edges.
      {600, 300, {-20, -50, 1}},
  };
  for (const Case& c : cases) {
    PicturePlace p = FitPicture(c.w, c.h, 640, 400, kMaxPixelScale);
    EXPECT_EQ(p.scale, c.place.scale) << c.w << "x" << c.h;
    EXPECT_EQ(p.left, c.place.left) << c.w << "x" << c.h;
    EXPECT_EQ(p.top, c.place.top) << c.w << "x" << c.h;
  }
  // The first window on displays of these usable sizes, for vexo's 640x400
  // and gpattern's 640x480.
  struct Display {
    int w, h, textScale, patternScale;
  };
  // The taller picture may need a smaller scale: 2130 / 400 gives 5 but 2130 / 480 gives 4, both
  // below the 6 that the width allows.
  for (const Display d : {Display{1024, 768, 1, 1}, Display{1920, 1050, 2, 2},
                          Display{1600, 1200, 2, 2}, Display{3840, 2130, 5, 4}}) {
    EXPECT_EQ(LargestScaleThatFits(d.w, d.h, 640, 400, 8), d.textScale) << d.w << "x" << d.h;
    EXPECT_EQ(LargestScaleThatFits(d.w, d.h, 640, 480, 8), d.patternScale) << d.w << "x" << d.h;
  }
}

TEST(WindowPicture, PixelsMapToTheCellUnderThemAndTheBorderToTheNearest) {
  const PicturePlace place{110, 100, 2};
  struct Case {
    int x, y, col, row;
  };
  // At scale 2 a cell is 16 by 32 pixels. x = 125 is 15 past the left edge, still column 1; 126 is
  // 16 past it, column 2. Points on the border are pulled to the nearest cell: 109, 500 gives
  // column 1 and, from 400 / 32 = 12, row 13.
  const Case cases[] = {
      {110, 100, 1, 1},    {125, 131, 1, 1},
      {126, 132, 2, 2},    {0, 0, 1, 1},
      {109, 500, 1, 13},   {1389, 899, 80, 25},
      {1499, 999, 80, 25}, {110 + 16 * 39, 100 + 32 * 12 + 31, 40, 13},
  };
  for (const Case& c : cases) {
    int col = 0, row = 0;
    CellAtPixel(place, 16, c.x, c.y, col, row);
    EXPECT_EQ(col, c.col) << c.x << "," << c.y;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
  }
}

TEST(WindowMouse, ButtonsActAsThePcMouse) {
  // The same mouse serves all steps: what a button gives depends on which ones are already down,
  // so the steps cannot be reordered.
  WindowMouse mouse;
  struct Step {
    std::uint8_t button;
    bool pressed;
    // A press while the other button is held counts as both buttons, as does the middle button
    // alone.
    std::optional<MouseButton> press;  // the press it gives; none: no event
    // The release is reported once, when the last button goes up; letting go of one of two gives
    // nothing.
    bool release;                      // gives the release (all buttons up)
  };
  const Step steps[] = {
      {SDL_BUTTON_LEFT, true, MouseButton::kLeft, false},
      {SDL_BUTTON_LEFT, false, std::nullopt, true},
      {SDL_BUTTON_RIGHT, true, MouseButton::kRight, false},
      {SDL_BUTTON_LEFT, true, MouseButton::kBoth, false},  // the second of two
      {SDL_BUTTON_RIGHT, false, std::nullopt, false},      // the left is still down
      {SDL_BUTTON_LEFT, false, std::nullopt, true},
      {SDL_BUTTON_MIDDLE, true, MouseButton::kBoth, false},
      {SDL_BUTTON_MIDDLE, false, std::nullopt, true},
      {SDL_BUTTON_X1, true, std::nullopt, false},
  };
  int n = 0;
  for (const Step& s : steps) {
    std::optional<InputEvent> e = mouse.Button(s.button, s.pressed, 7, 9, ShiftState{0x04});
    ++n;
    if (s.press) {
      ASSERT_TRUE(e.has_value()) << "step " << n;
      EXPECT_EQ(e->kind, Kind::kMousePress) << "step " << n;
      EXPECT_EQ(e->button, *s.press) << "step " << n;
      EXPECT_EQ(e->col, 7);
      EXPECT_EQ(e->row, 9);
      EXPECT_EQ(e->shift.bits, 0x04);
    } else if (s.release) {
      ASSERT_TRUE(e.has_value()) << "step " << n;
      EXPECT_EQ(e->kind, Kind::kMouseRelease) << "step " << n;
    } else {
      EXPECT_FALSE(e.has_value()) << "step " << n;
    }
  }
}

TEST(WindowMouse, MovesAreReportedByCellAndLeavingTakesThePointerOff) {
  WindowMouse mouse;
  EXPECT_TRUE(mouse.Move(3, 4, {}).has_value());
  EXPECT_FALSE(mouse.Move(3, 4, {}).has_value());
  std::optional<InputEvent> e = mouse.Move(4, 4, {});
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, Kind::kMouseMove);
  EXPECT_EQ(e->col, 4);
  // Cells count from 1, so 0, 0 is a place off the screen.
  std::optional<InputEvent> gone = mouse.Leave({});
  ASSERT_TRUE(gone.has_value());
  EXPECT_EQ(gone->kind, Kind::kMouseMove);
  EXPECT_EQ(gone->col, 0);
  EXPECT_EQ(gone->row, 0);
  // Cell 4, 4 was also the last one before leaving. Leave has to forget it, or coming back there
  // would look like no move and the pointer would stay hidden.
  EXPECT_TRUE(mouse.Move(4, 4, {}).has_value());  // back in the window
}

TEST(WindowMouse, TheWheelGivesOneEventANotch) {
  struct Case {
    int y;
    bool flipped;
    int notch;
    std::size_t events;
  };
  // The sign is turned round: SDL's 1 gives -1, and -3 gives three events of 1 rather than one of
  // 3. A flipped wheel has its sign already reversed by the system, so 2 gives 1, twice. No
  // movement gives no event.
  for (const Case c :
       {Case{1, false, -1, 1}, Case{-3, false, 1, 3}, Case{2, true, 1, 2}, Case{0, false, 0, 0}}) {
    WindowMouse mouse;
    std::deque<InputEvent> out;
    mouse.Wheel(c.y, c.flipped, 10, 11, {}, out);
    ASSERT_EQ(out.size(), c.events) << c.y;
    for (const InputEvent& e : out) {
      EXPECT_EQ(e.kind, Kind::kWheel);
      EXPECT_EQ(e.wheel, c.notch);
      EXPECT_EQ(e.col, 10);
      EXPECT_EQ(e.row, 11);
    }
  }
}

}  // namespace
}  // namespace vexo::platform
