/*
 * Checks a decoder that turns terminal input bytes into key, mouse, focus and shift events. Bytes
 * go in through Feed together with a time, Expire settles what is still waiting once its time is
 * up, and Next hands out the events; the helpers wrap this path so that a table row can pair a
 * byte string with its expected result. Tests about state that outlives one sequence, such as held
 * buttons, tracked modifiers or a pending Esc, keep one decoder and feed it step by step, so the
 * order of their steps matters. The last two tests check the key tables directly, without a
 * decoder.
 */
#include "platform/input/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/keys.h"

namespace vexo::platform {
namespace {

using Kind = InputEvent::Kind;

// Takes events until Next returns false, which leaves the queue empty, so a test that drains after
// each step sees only the events of that step.
std::vector<InputEvent> Drain(KeyDecoder& d) {
  std::vector<InputEvent> out;
  InputEvent e;
  while (d.Next(e)) out.push_back(e);
  return out;
}

// Feeds `bytes` at time 0 and lets the Esc timeout run out afterwards.
std::vector<InputEvent> Decode(std::string_view bytes) {
  // A new decoder for each call keeps pending bytes, held buttons and tracked modifiers of one
  // table row from reaching the next.
  KeyDecoder d;
  d.Feed(bytes, 0);
  // The time must lie past the default timeout, or a lone Esc at the end of the bytes would still
  // be waiting and be missing from the result.
  d.Expire(1000);
  return Drain(d);
}

// Drops shift, mouse and focus events, so a test that counts the result counts keys alone.
std::vector<KeyWord> KeysOf(const std::vector<InputEvent>& events) {
  std::vector<KeyWord> out;
  for (const InputEvent& e : events) {
    if (e.kind == Kind::kKey) out.push_back(e.key);
  }
  return out;
}

// Writes each key as character and scan code in hex, so that a failure message for the letter a
// reads 61/1E.
std::string Describe(const std::vector<KeyWord>& ks) {
  std::string s;
  // An entry for two byte values takes six characters and the terminator; snprintf would cut a
  // longer one rather than write past the end.
  char buf[16];
  for (KeyWord k : ks) {
    std::snprintf(buf, sizeof buf, "%02X/%02X ", k.ch, k.scan);
    s += buf;
  }
  return s;
}

// A key without a character: ch is 0 and the scan code alone tells it apart, as in 00/2D for
// Alt-x.
KeyWord Ext(std::uint8_t scanCode) { return KeyWord{0, scanCode}; }

// The bytes are read as a C string, so a row ends at its first NUL and cannot hold a zero byte.
struct KeyCase {
  const char* bytes;
  KeyWord expected;
};

// Each row must give exactly one key. An Esc with only O or [ after it could open a longer
// sequence, so it becomes a key just because Decode lets the time run out: O gives the Alt code
// 00/18, while [ keeps its character. Where a digit follows \x1b the literal is split in two,
// since the hex escape would otherwise take the digit as part of its number.
TEST(KeyDecoder, DecodesTheKeysOfTheProgram) {
  // clang-format off
  const std::vector<KeyCase> cases = {
      // Printable ASCII with the scan code of its key.
      {"a", {'a', 0x1E}}, {"Q", {'Q', 0x10}}, {"z", {'z', 0x2C}}, {"1", {'1', 0x02}},
      {"0", {'0', 0x0B}}, {"~", {'~', 0x29}}, {"/", {'/', 0x35}}, {" ", keys::kSpace},
      // CP437 characters at 128 and above arrive as UTF-8 and keep scan 0.
      {"\xC3\x87", {0x80, 0}},      // Ç
      {"\xC3\xA9", {0x82, 0}},      // é
      {"\xE2\x95\x94", {0xC9, 0}},  // ╔
      {"\xE2\x96\x91", {0xB0, 0}},  // ░
      {"\xCE\xB1", {0xE0, 0}},      // α
      // Enter, Tab, Backspace, Ctrl letters.
      {"\r", keys::kEnter}, {"\n", keys::kEnter}, {"\t", keys::kTab},
      {"\x7f", keys::kBackspace}, {"\x08", keys::kBackspace},
      {"\x01", {1, 0x1E}}, {"\x1a", {26, 0x2C}}, {"\x05", {5, 0x12}},
      // Esc alone, Alt with a letter or digit.
      {"\x1b", keys::kEsc}, {"\x1bx", Ext(0x2D)}, {"\x1bX", Ext(0x2D)}, {"\x1b" "1", Ext(0x78)},
      {"\x1b" "0", Ext(0x81)}, {"\x1bO", Ext(0x18)}, {"\x1b[", {'[', 0x1A}},
      // Cursor keys: CSI and SS3 forms.
      {"\x1b[A", keys::kUp}, {"\x1b[B", keys::kDown}, {"\x1b[C", keys::kRight},
      {"\x1b[D", keys::kLeft}, {"\x1bOA", keys::kUp}, {"\x1bOD", keys::kLeft},
      {"\x1b[H", keys::kHome}, {"\x1b[F", keys::kEnd}, {"\x1bOH", keys::kHome},
      {"\x1bOF", keys::kEnd}, {"\x1b[1~", keys::kHome}, {"\x1b[4~", keys::kEnd},
      {"\x1b[7~", keys::kHome}, {"\x1b[8~", keys::kEnd}, {"\x1b[5~", keys::kPgUp},
      {"\x1b[6~", keys::kPgDn}, {"\x1b[2~", keys::kInsert}, {"\x1b[3~", keys::kDelete},
      // With modifiers.
      {"\x1b[1;5D", Ext(scan::kCtrlLeft)}, {"\x1b[1;5C", Ext(scan::kCtrlRight)},
      {"\x1b[1;5A", Ext(scan::kCtrlUp)}, {"\x1b[1;5B", Ext(scan::kCtrlDown)},
      {"\x1b[1;5H", Ext(scan::kCtrlHome)}, {"\x1b[1;5F", Ext(scan::kCtrlEnd)},
      {"\x1b[5;5~", Ext(scan::kCtrlPgUp)}, {"\x1b[6;5~", Ext(scan::kCtrlPgDn)},
      {"\x1b[1;2A", keys::kUp}, {"\x1b[1;3D", Ext(0x9B)}, {"\x1b[3;5~", Ext(0x93)},
      {"\x1bOa", Ext(scan::kCtrlUp)}, {"\x1b[a", keys::kUp},  // rxvt
      {"\x1b[Z", Ext(scan::kTab)},
      // Keypad in application mode.
      {"\x1bOM", keys::kEnter}, {"\x1bOk", {'+', 0x0D}}, {"\x1bOq", {'1', 0x02}},
  };
  // clang-format on
  for (const KeyCase& c : cases) {
    std::vector<KeyWord> got = KeysOf(Decode(c.bytes));
    // Stops the test on a wrong count, because got[0] below would read past the end of an empty
    // vector.
    ASSERT_EQ(got.size(), 1u) << "bytes " << testing::PrintToString(std::string(c.bytes)) << ": "
                              << Describe(got);
    EXPECT_EQ(got[0], c.expected) << "bytes " << testing::PrintToString(std::string(c.bytes))
                                  << ": " << Describe(got);
  }
}

// For F1 to F10 a modifier picks a block of scan codes: F1 is 3B plain, 54 with Shift, 5E with
// Ctrl and 68 with Alt. The number after the semicolon is 1 plus the sum of Shift 1, Alt 2 and
// Ctrl 4. So 8 means all three and F1 gives the Alt code 68, while 6 means Shift with Ctrl and F7
// gives the Ctrl code 5E + 6 = 64.
TEST(KeyDecoder, DecodesFunctionKeysInEveryForm) {
  // Holds a scan code only, since a function key has no character; Ext adds the zero when the row
  // is compared.
  struct FCase {
    const char* bytes;
    std::uint8_t scanCode;
  };
  // clang-format off
  const std::vector<FCase> cases = {
      // xterm, tmux and screen: F1-F4 in SS3, the rest as numbers.
      {"\x1bOP", 0x3B}, {"\x1bOQ", 0x3C}, {"\x1bOR", 0x3D}, {"\x1bOS", 0x3E},
      {"\x1b[15~", 0x3F}, {"\x1b[17~", 0x40}, {"\x1b[18~", 0x41}, {"\x1b[19~", 0x42},
      {"\x1b[20~", 0x43}, {"\x1b[21~", 0x44}, {"\x1b[23~", scan::kF11}, {"\x1b[24~", scan::kF12},
      // Shift.
      {"\x1b[1;2P", 0x54}, {"\x1b[1;2Q", 0x55}, {"\x1b[1;2R", 0x56}, {"\x1b[1;2S", 0x57},
      {"\x1b[15;2~", 0x58}, {"\x1b[17;2~", 0x59}, {"\x1b[18;2~", 0x5A}, {"\x1b[19;2~", 0x5B},
      {"\x1b[20;2~", 0x5C}, {"\x1b[21;2~", 0x5D}, {"\x1b[23;2~", scan::kShiftF11},
      {"\x1b[24;2~", scan::kShiftF12}, {"\x1bO2P", 0x54},
      // Ctrl.
      {"\x1b[1;5P", 0x5E}, {"\x1b[1;5S", 0x61}, {"\x1b[15;5~", 0x62}, {"\x1b[21;5~", 0x67},
      {"\x1b[23;5~", scan::kCtrlF11}, {"\x1b[24;5~", scan::kCtrlF12},
      // Alt (and Alt wins over Ctrl and Shift).
      {"\x1b[1;3P", 0x68}, {"\x1b[1;3Q", 0x69}, {"\x1b[15;3~", 0x6C}, {"\x1b[21;3~", 0x71},
      {"\x1b[23;3~", scan::kAltF11}, {"\x1b[24;3~", scan::kAltF12}, {"\x1b[1;8P", 0x68},
      {"\x1b[18;6~", 0x64},
      // The linux console and rxvt.
      {"\x1b[[A", 0x3B}, {"\x1b[[E", 0x3F}, {"\x1b[11~", 0x3B}, {"\x1b[12~", 0x3C},
      {"\x1b[13~", 0x3D}, {"\x1b[14~", 0x3E}, {"\x1b[25~", 0x54}, {"\x1b[33~", 0x5A},
      {"\x1b[11^", 0x5E}, {"\x1b[23$", scan::kShiftF11},
      // kitty's F1..F4 without parameters.
      {"\x1b[P", 0x3B}, {"\x1b[1;1:1S", 0x3E},
  };
  // clang-format on
  for (const FCase& c : cases) {
    std::vector<KeyWord> got = KeysOf(Decode(c.bytes));
    ASSERT_EQ(got.size(), 1u) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(got[0], Ext(c.scanCode))
        << testing::PrintToString(std::string(c.bytes)) << ": " << Describe(got);
  }
}

// The same number can mean another key once the switch is on: 25 is Shift-F1 (54) in the table
// above but Shift-F3 (56) here. In this numbering 31 is Shift-F7 (5A), which the default reaches
// with 33, and 34 is Shift-F10 (5D).
TEST(KeyDecoder, RxvtNumbersShiftedFunctionKeysItsOwnWay) {
  KeyDecoder d;
  d.SetRxvtFunctionKeys(true);
  d.Feed("\x1b[25~\x1b[31~\x1b[34~", 0);
  EXPECT_EQ(KeysOf(Drain(d)), (std::vector<KeyWord>{Ext(0x56), Ext(0x5A), Ext(0x5D)}));
}

// Modifiers arrive here in three ways: as a parameter (5 for Ctrl, 2 for Shift), as an Esc before
// the letter, and within the control byte 01, which is Ctrl-A. The event has to carry the modifier
// in each case.
TEST(KeyDecoder, ModifiersOfAKeyReachTheEventShiftState) {
  std::vector<InputEvent> e = Decode("\x1b[1;5D\x1b[1;2P\x1bx\x01");
  ASSERT_EQ(e.size(), 4u);
  EXPECT_TRUE(e[0].shift.ctrl());
  EXPECT_TRUE(e[1].shift.shift());
  EXPECT_TRUE(e[2].shift.alt());
  EXPECT_TRUE(e[3].shift.ctrl());
}

// An Esc byte may be the key itself or the start of something longer, so the decoder holds it back
// for the time given to the constructor, here 50.
TEST(KeyDecoder, LoneEscIsToldFromAltLetterByTime) {
  KeyDecoder d(50);
  d.Feed("\x1b", 0);
  // The deadline is the time of the feed plus the timeout, 0 + 50. It tells a caller how long it
  // may wait for input before it has to call Expire.
  ASSERT_EQ(d.Deadline(), std::optional<std::uint64_t>(50));
  EXPECT_TRUE(Drain(d).empty()) << "Esc waits for what follows";
  d.Feed("x", 10);
  std::vector<InputEvent> e = Drain(d);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].key, Ext(0x2D));
  EXPECT_TRUE(e[0].shift.alt());
  // Nothing is pending any more, so there is no time at which Expire would be needed.
  EXPECT_FALSE(d.Deadline());

  d.Feed("\x1b", 100);
  // This Esc came at 100 and falls due at 150: at 149 it must still wait, at 160 it is a key.
  d.Expire(149);
  EXPECT_TRUE(Drain(d).empty()) << "not yet";
  d.Expire(160);
  EXPECT_EQ(KeysOf(Drain(d)), std::vector<KeyWord>{keys::kEsc});
  // The Esc has already been given out, so x is a plain key with its character, 78/2D, and not
  // Alt-x, 00/2D.
  d.Feed("x", 170);
  EXPECT_EQ(KeysOf(Drain(d)), (std::vector<KeyWord>{{'x', 0x2D}}));

  // The letter comes late and Expire was not called: Feed notices on its own.
  d.Feed("\x1b", 200);
  // The Esc fell due at 250, so Feed has to settle it before looking at the new byte; otherwise
  // the two would join into Alt-x.
  d.Feed("x", 300);
  EXPECT_EQ(KeysOf(Drain(d)), (std::vector<KeyWord>{keys::kEsc, {'x', 0x2D}}));
}

// The first Esc counts as a key by itself and the second stays free to open a sequence, so the
// second case ends in Up and not in an Esc followed by stray characters.
TEST(KeyDecoder, EscFollowedByEscIsTwoEscs) {
  EXPECT_EQ(KeysOf(Decode("\x1b\x1b")), (std::vector<KeyWord>{keys::kEsc, keys::kEsc}));
  EXPECT_EQ(KeysOf(Decode("\x1b\x1b[A")), (std::vector<KeyWord>{keys::kEsc, keys::kUp}));
}

// Cuts each sequence at every inner position and expects the same result as from one piece. The
// rows differ in how their end is found: a final letter or ~, the length given by a UTF-8 lead
// byte, or the three bytes that follow the legacy mouse prefix.
TEST(KeyDecoder, SequencesSplitAcrossReadsAreJoined) {
  const std::vector<std::string> sequences = {
      "\x1b[1;5D",    "\x1b[21;2~",    "\x1bOP",  "\x1b[<0;12;7M",
      "\xE2\x95\x94", "\x1b[57447;2u", "\x1b[[C", "\x1b[M !!",
  };
  for (const std::string& seq : sequences) {
    std::vector<InputEvent> whole = Decode(seq);
    ASSERT_FALSE(whole.empty()) << testing::PrintToString(seq);
    for (std::size_t cut = 1; cut < seq.size(); ++cut) {
      KeyDecoder d;
      d.Feed(seq.substr(0, cut), 0);
      // A part of a sequence must leave a deadline, or a caller could wait for input without end
      // and never call Expire.
      EXPECT_TRUE(d.Deadline().has_value());
      // Time 5 lies before the deadline, so the first part is still held when the rest arrives.
      d.Feed(seq.substr(cut), 5);
      std::vector<InputEvent> split = Drain(d);
      ASSERT_EQ(split.size(), whole.size()) << testing::PrintToString(seq) << " cut " << cut;
      EXPECT_EQ(split[0].kind, whole[0].kind);
      EXPECT_EQ(split[0].key, whole[0].key);
      EXPECT_FALSE(d.Deadline().has_value());
    }
  }
}

// Unlike a lone Esc, a sequence that stops in the middle gives no key when its time is up. Its
// bytes go together, so none of them turns up as typed text.
TEST(KeyDecoder, UnfinishedSequenceIsDroppedAfterTheTimeout) {
  KeyDecoder d;
  d.Feed("\x1b[1;5", 0);
  d.Expire(100);
  EXPECT_TRUE(Drain(d).empty());
  EXPECT_EQ(d.pendingBytes(), 0u);
  // Had the old bytes stayed, this letter would be read as their final byte instead of as a key.
  d.Feed("a", 110);
  EXPECT_EQ(KeysOf(Drain(d)), (std::vector<KeyWord>{{'a', 0x1E}}));
}

// The rows mix unassigned numbers, terminal replies, paste marks and broken UTF-8, such as the
// lead byte C3 alone, the surrogate ED A0 80 and the overlong form C0 AF. Only keys are ruled out:
// the focus and wheel rows do give events, which KeysOf leaves out.
TEST(KeyDecoder, UnknownAndMalformedSequencesGiveNoKeys) {
  const std::vector<std::string> inputs = {
      "\x1b[99~",  "\x1b[I",        "\x1b[O",        "\x1b[200~",   "\x1b[?1;2$y", "\x1b[>1;10;0c",
      "\x1b[1;5X", "\x1b[<64;3;4M", "\x1b[<65;3;4M", "\x1b[57358u", "\x1b[57376u", "\xFF",
      "\xC3",      "\xE2\x80\xC0",  "\xED\xA0\x80",  "\xC0\xAF",    "\x1b[E",
  };
  for (const std::string& in : inputs) {
    std::vector<KeyWord> got = KeysOf(Decode(in));
    EXPECT_TRUE(got.empty()) << testing::PrintToString(in) << ": " << Describe(got);
  }
  // A malformed sequence is dropped up to the byte that broke it; that byte counts.
  EXPECT_EQ(KeysOf(Decode("\x1b[12\x1b[A")), std::vector<KeyWord>{keys::kUp});
  // C3 needs a continuation byte from 80 to BF, and a is 61, so C3 is dropped and a is decoded
  // afresh. The literal is split because a is also a hex digit and would become part of the
  // escape.
  EXPECT_EQ(KeysOf(Decode("\xC3"
                          "a")),
            (std::vector<KeyWord>{{'a', 0x1E}}));
}

// Focus reports: CSI I is the focus coming back, in its place among the
// keys; CSI O (focus gone) and other sequences with the same final give nothing.
TEST(KeyDecoder, FocusReportsGiveAFocusInEvent) {
  struct Case {
    const char* bytes;
    std::vector<Kind> kinds;
  };
  const Case cases[] = {
      {"\x1b[I", {Kind::kFocusIn}},
      {"\x1b[O", {}},
      {"a\x1b[Ib\x1b[O", {Kind::kKey, Kind::kFocusIn, Kind::kKey}},
      {"\x1b[1I\x1b[?I\x1b[2;3O", {}},
  };
  for (const Case& c : cases) {
    std::vector<Kind> got;
    // Takes the kinds of all events instead of going through KeysOf, so the place of the focus
    // event between a and b is checked too.
    for (const InputEvent& e : Decode(c.bytes)) got.push_back(e.kind);
    EXPECT_EQ(got, c.kinds) << testing::PrintToString(std::string(c.bytes));
  }
}

// The pending bytes must stay within the cap, yet the decoder has to remember that it is inside a
// sequence across both feeds. The remaining digits and ;5 are swallowed up to the final D, which
// gives no Ctrl-Left, and only the a behind it is a key.
TEST(KeyDecoder, OverlongSequenceIsCappedAndSkipped) {
  KeyDecoder d;
  std::string longParams = "\x1b[" + std::string(200, '1');
  d.Feed(longParams.substr(0, 100), 0);
  EXPECT_LE(d.pendingBytes(), KeyDecoder::kMaxPending);
  d.Feed(longParams.substr(100) + ";5Da", 1);
  EXPECT_EQ(KeysOf(Drain(d)), (std::vector<KeyWord>{{'a', 0x1E}}));
  EXPECT_EQ(d.pendingBytes(), 0u);
}

// A press reports all buttons now held, so right pressed while left is down gives kBoth. A release
// is reported only when the last held button goes up; letting go of one of two gives no event.
TEST(KeyDecoder, SgrMouseReportsPressesReleasesAndMoves) {
  // Columns and rows start at 1; the zeros only fill rows that expect no event. The button is
  // compared for presses alone.
  struct MouseStep {
    const char* bytes;
    Kind kind;
    MouseButton button;
    int col, row;
  };
  // In the legacy rows each byte is 32 more than its value: * is 42, so the column is 10, and % is
  // 37, so the row is 5. The button byte # is 35 and gives 3, a release that does not say which
  // button went up.
  const std::vector<MouseStep> steps = {
      {"\x1b[<0;10;5M", Kind::kMousePress, MouseButton::kLeft, 10, 5},
      {"\x1b[<0;10;5m", Kind::kMouseRelease, MouseButton::kNone, 10, 5},
      {"\x1b[<2;80;25M", Kind::kMousePress, MouseButton::kRight, 80, 25},
      {"\x1b[<2;80;25m", Kind::kMouseRelease, MouseButton::kNone, 80, 25},
      // Left held, then right: both.
      {"\x1b[<0;3;4M", Kind::kMousePress, MouseButton::kLeft, 3, 4},
      {"\x1b[<2;3;4M", Kind::kMousePress, MouseButton::kBoth, 3, 4},
      {"\x1b[<35;7;8M", Kind::kMouseMove, MouseButton::kNone, 7, 8},
      {"\x1b[<32;9;8M", Kind::kMouseMove, MouseButton::kNone, 9, 8},
      {"\x1b[<2;9;8m", Kind::kShift, MouseButton::kNone, 0, 0},  // left still down: nothing
      {"\x1b[<0;9;8m", Kind::kMouseRelease, MouseButton::kNone, 9, 8},
      // Right held, then left: both. The middle button stands for both.
      {"\x1b[<2;1;1M", Kind::kMousePress, MouseButton::kRight, 1, 1},
      {"\x1b[<0;1;1M", Kind::kMousePress, MouseButton::kBoth, 1, 1},
      {"\x1b[<0;1;1m\x1b[<2;1;1m", Kind::kMouseRelease, MouseButton::kNone, 1, 1},
      {"\x1b[<1;6;6M", Kind::kMousePress, MouseButton::kBoth, 6, 6},
      {"\x1b[<1;6;6m", Kind::kMouseRelease, MouseButton::kNone, 6, 6},
      // A wheel notch up or down is one event where it happened; sideways
      // notches and the wheel's releases give nothing.
      {"\x1b[<64;6;7M", Kind::kWheel, MouseButton::kNone, 6, 7},
      {"\x1b[<65;8;6M", Kind::kWheel, MouseButton::kNone, 8, 6},
      {"\x1b[<66;6;6M\x1b[<67;6;6M\x1b[<64;6;6m", Kind::kShift, MouseButton::kNone, 0, 0},
      // Legacy X10 reports: button + 32, column + 32, row + 32.
      {"\x1b[M *%", Kind::kMousePress, MouseButton::kLeft, 10, 5},
      {"\x1b[M#*%", Kind::kMouseRelease, MouseButton::kNone, 10, 5},
      {"\x1b[M\"!!", Kind::kMousePress, MouseButton::kRight, 1, 1},
      {"\x1b[M#!!", Kind::kMouseRelease, MouseButton::kNone, 1, 1},
  };
  // One decoder serves all steps, because the meaning of a report depends on the buttons held
  // before it. Moving or removing a row can change what later rows give.
  KeyDecoder d;
  for (const MouseStep& s : steps) {
    d.Feed(s.bytes, 0);
    std::vector<InputEvent> got = Drain(d);
    if (s.kind == Kind::kShift) {  // marks "no event"
      EXPECT_TRUE(got.empty()) << testing::PrintToString(std::string(s.bytes));
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << testing::PrintToString(std::string(s.bytes));
    EXPECT_EQ(got[0].kind, s.kind) << testing::PrintToString(std::string(s.bytes));
    // The message starts after the Esc, so a terminal that shows it does not take it for a control
    // sequence.
    if (s.kind == Kind::kMousePress) { EXPECT_EQ(got[0].button, s.button) << s.bytes + 1; }
    if (s.kind == Kind::kWheel) {  // 64 is a notch up, 65 one down
      // Index 4 is the second digit of the button number, after Esc, [, < and 6.
      EXPECT_EQ(got[0].wheel, s.bytes[4] == '4' ? -1 : 1) << s.bytes + 1;
    }
    EXPECT_EQ(got[0].col, s.col) << s.bytes + 1;
    EXPECT_EQ(got[0].row, s.row) << s.bytes + 1;
  }
}

// A report holds the key code, the modifiers and the typed text, with empty fields allowed. Text
// decides the character where it is given: 49;2;33 is ! with scan 02 of the 1 key. Without it
// Shift turns 97 into A, Ctrl turns 99 into 99 - 96 = 3, and Alt-x keeps only its scan code. After
// a colon, 1 is a press and 2 a repeat, and both give a key; 3 is a release.
TEST(KeyDecoder, KittyKeysWithTextAndEventTypes) {
  // clang-format off
  const std::vector<KeyCase> cases = {
      {"\x1b[97;;97u", {'a', 0x1E}},            // a, with its text
      {"\x1b[97;2;65u", {'A', 0x1E}},           // Shift-a types A
      {"\x1b[97;2u", {'A', 0x1E}},              // ... also without the text field
      {"\x1b[49;2;33u", {'!', 0x02}},           // Shift-1 types !
      {"\x1b[233;;233u", {0x82, 0}},            // é
      {"\x1b[99;5u", {3, 0x2E}},                // Ctrl-c
      {"\x1b[120;3u", Ext(0x2D)},               // Alt-x
      {"\x1b[13u", keys::kEnter},               {"\x1b[27u", keys::kEsc},
      {"\x1b[9u", keys::kTab},                  {"\x1b[9;2u", Ext(scan::kTab)},
      {"\x1b[127u", keys::kBackspace},          {"\x1b[32;;32u", keys::kSpace},
      {"\x1b[1;1:1A", keys::kUp},               {"\x1b[1;5:2D", Ext(scan::kCtrlLeft)},
      {"\x1b[5;1:1~", keys::kPgUp},             {"\x1b[18;2:1~", Ext(0x5A)},
      {"\x1b[57414u", keys::kEnter},            {"\x1b[57419u", keys::kUp},
      {"\x1b[57400;;49u", {'1', 0x02}},
  };
  // clang-format on
  for (const KeyCase& c : cases) {
    std::vector<KeyWord> got = KeysOf(Decode(c.bytes));
    ASSERT_EQ(got.size(), 1u) << testing::PrintToString(std::string(c.bytes)) << ": "
                              << Describe(got);
    EXPECT_EQ(got[0], c.expected) << testing::PrintToString(std::string(c.bytes)) << ": "
                                  << Describe(got);
  }
  // Releases of ordinary keys give no key.
  EXPECT_TRUE(Decode("\x1b[97;1:3u\x1b[1;1:3A\x1b[13;1:3u\x1b[15;1:3~").empty());
}

// The modifier number of a release still counts the key that is going up: 57443 with 4, which is
// Shift and Alt, leaves only left Shift. The state therefore has to follow the key code and event
// type, not the number.
TEST(KeyDecoder, KittyModifierKeysAreTrackedSideBySide) {
  KeyDecoder d;
  struct Step {
    const char* bytes;
    std::uint8_t shiftAfter;
    bool shiftEvent;  // a kShift event is expected
  };
  // Shift has a bit for each side but Ctrl has one for both keys, which is why a second Ctrl going
  // down, or the first of two coming up, changes nothing.
  constexpr std::uint8_t L = ShiftState::kLeftShift, R = ShiftState::kRightShift;
  constexpr std::uint8_t C = ShiftState::kCtrl, A = ShiftState::kAlt;
  const std::vector<Step> steps = {
      {"\x1b[57447;2u", R, true},         // Right Shift down
      {"\x1b[57447;2:2u", R, false},      // ... repeats: no change
      {"\x1b[57442;6u", R | C, true},     // Left Ctrl down
      {"\x1b[57448;6u", R | C, false},    // Right Ctrl down too: no change...
      {"\x1b[57442;6:3u", R | C, false},  // ...so releasing the left one keeps Ctrl
      {"\x1b[57448;6:3u", R, true},       // both Ctrl up
      {"\x1b[57441;2u", R | L, true},     // Left Shift down
      {"\x1b[57447;2:3u", L, true},       // Right Shift up
      {"\x1b[57443;4u", L | A, true},     // Left Alt
      {"\x1b[57443;4:3u", L, true},      {"\x1b[57441;2:3u", 0, true},
  };
  for (const Step& s : steps) {
    d.Feed(s.bytes, 0);
    std::vector<InputEvent> got = Drain(d);
    // Compared before the check for an event, so that steps without one must also leave the right
    // state.
    EXPECT_EQ(d.shift().bits, s.shiftAfter) << testing::PrintToString(std::string(s.bytes));
    if (!s.shiftEvent) {
      EXPECT_TRUE(got.empty()) << s.bytes + 1;
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Kind::kShift);
    EXPECT_EQ(got[0].shift.bits, s.shiftAfter);
  }
}

// The modifier number 2 says that Shift is held but not on which side. The side comes from the
// press of 57447 before it, so C carries the right Shift bit.
TEST(KeyDecoder, KittyKeyCarriesTheTrackedShiftSide) {
  KeyDecoder d;
  d.Feed("\x1b[57447;2u\x1b[99;2;67u", 0);
  std::vector<InputEvent> e = Drain(d);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[1].key, (KeyWord{'C', 0x2E}));
  EXPECT_EQ(e[1].shift.bits, ShiftState::kRightShift);
  // A key reported without Shift means the Shift release went missing.
  d.Feed("\x1b[99;;99u", 1);
  e = Drain(d);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].shift.bits, 0);
  // The tracked state is corrected as well as the event, so the lost release does not leave Shift
  // set for later input.
  EXPECT_EQ(d.shift().bits, 0);
}

// Replies come in on the same byte stream as keys. The decoder keeps them in replies() and queues
// no event, so a caller has to look there after feeding.
TEST(KeyDecoder, RecordsTheTerminalsReplies) {
  KeyDecoder d;
  EXPECT_FALSE(d.replies().kittyFlags);
  d.Feed("\x1b[?0u", 0);
  EXPECT_EQ(d.replies().kittyFlags, 0);
  EXPECT_FALSE(d.replies().primaryAttributes);
  d.Feed("\x1b[?62;22c", 1);
  EXPECT_TRUE(d.replies().primaryAttributes);
  EXPECT_TRUE(Drain(d).empty()) << "replies are not keys";
  // After clearing, a value that appears in replies() must come from a newer answer.
  d.ClearReplies();
  EXPECT_FALSE(d.replies().kittyFlags);
}

// Feeds 100 letters more than the cap without taking one event. The queue stops at exactly
// kMaxEvents, so unread input cannot make it grow without limit.
TEST(KeyDecoder, EventsAreCappedWhenNobodyTakesThem) {
  KeyDecoder d;
  std::string lots(KeyDecoder::kMaxEvents + 100, 'a');
  d.Feed(lots, 0);
  EXPECT_EQ(d.waitingEvents(), KeyDecoder::kMaxEvents);
}

// Each range of scan codes has its own offset: up to 0x80 it is 127, so 3B is 59 + 127 = 186. From
// 81 it is 38, so 84 is 132 + 38 = 170, and from 85 to 8C it is 46, so 85 is 133 + 46 = 179. Codes
// from 8D on give 0.
TEST(Keys, MapExtendedKeyTable) {
  struct MapCase {
    std::uint8_t scanCode;
    KeyCode code;
  };
  // clang-format off
  const std::vector<MapCase> cases = {
      {0x00, 127}, {0x3B, 186}, {0x44, 195}, {0x54, 211}, {0x68, 231}, {0x47, 198},
      {0x48, 199}, {0x49, 200}, {0x4B, 202}, {0x4D, 204}, {0x4F, 206}, {0x50, 207},
      {0x51, 208}, {0x80, 255}, {0x81, 167}, {0x84, 170}, {0x85, 179}, {0x8C, 186},
      {0x8D, 0},   {0xFF, 0},
  };
  // clang-format on
  for (const MapCase& c : cases) {
    EXPECT_EQ(MapExtendedKey(c.scanCode), c.code) << "scan " << int(c.scanCode);
  }
  // Alt-F12 is scan 8C, and 140 + 46 = 186 is also the code of F1, so code that looks only at the
  // key code cannot tell the two apart.
  EXPECT_EQ(KeyCodeOf(FunctionKey(12, ShiftState{ShiftState::kAlt})), keycode::kF1);
  EXPECT_EQ(KeyCodeOf(KeyWord{187, 0}), keycode::kF2) << "a typed 187 acts as F2";
}

// Shift-F10 is the start of the Shift block plus nine, 54 + 9 = 5D. F11 and F12 lie outside these
// blocks, in pairs for each modifier: 87 and 88 for Shift, 89 and 8A for Ctrl, 8B and 8C for Alt.
TEST(Keys, FunctionKeyPriorityAndRange) {
  const ShiftState shift{ShiftState::kLeftShift}, ctrl{ShiftState::kCtrl};
  const ShiftState alt{ShiftState::kAlt};
  const ShiftState all{ShiftState::kRightShift | ShiftState::kCtrl | ShiftState::kAlt};
  EXPECT_EQ(FunctionKey(1, {}), Ext(0x3B));
  EXPECT_EQ(FunctionKey(10, shift), Ext(0x5D));
  EXPECT_EQ(FunctionKey(7, ctrl), Ext(0x64));
  EXPECT_EQ(FunctionKey(1, all), Ext(0x68));
  EXPECT_EQ(FunctionKey(11, shift), Ext(0x87));
  EXPECT_EQ(FunctionKey(12, ctrl), Ext(0x8A));
  EXPECT_EQ(FunctionKey(12, alt), Ext(0x8C));
  // Numbers outside 1 to 12 give an empty key word instead of running into the scan codes of a
  // neighbouring block.
  EXPECT_EQ(FunctionKey(0, {}), KeyWord{});
  EXPECT_EQ(FunctionKey(13, {}), KeyWord{});
}

}  // namespace
}  // namespace vexo::platform
