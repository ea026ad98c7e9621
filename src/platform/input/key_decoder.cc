#include "platform/input/key_decoder.h"

#include <algorithm>
#include <cstdint>

#include "platform/video/cp437.h"

namespace vexo::platform {
namespace {

constexpr std::uint8_t kEscByte = 0x1B;

// Modifier bits as terminals number them (the parameter is 1 + these bits).
constexpr int kModShift = 1, kModAlt = 2, kModCtrl = 4;

std::uint8_t ShiftBitsOf(int modBits) {
  unsigned s = 0;
  if (modBits & kModShift) s |= ShiftState::kLeftShift;
  if (modBits & kModAlt) s |= ShiftState::kAlt;
  if (modBits & kModCtrl) s |= ShiftState::kCtrl;
  return static_cast<std::uint8_t>(s);
}

// A cursor or editing key: its scan codes alone, with Ctrl and with Alt
// (Shift leaves the scan code as it is).
struct NavKey {
  std::uint8_t plain, ctrl, alt;
};
constexpr NavKey kUp{scan::kUp, scan::kCtrlUp, 0x98};
constexpr NavKey kDown{scan::kDown, scan::kCtrlDown, 0xA0};
constexpr NavKey kRight{scan::kRight, scan::kCtrlRight, 0x9D};
constexpr NavKey kLeft{scan::kLeft, scan::kCtrlLeft, 0x9B};
constexpr NavKey kHome{scan::kHome, scan::kCtrlHome, 0x97};
constexpr NavKey kEnd{scan::kEnd, scan::kCtrlEnd, 0x9F};
constexpr NavKey kPgUp{scan::kPgUp, scan::kCtrlPgUp, 0x99};
constexpr NavKey kPgDn{scan::kPgDn, scan::kCtrlPgDn, 0xA1};
constexpr NavKey kInsert{scan::kInsert, 0x92, 0xA2};
constexpr NavKey kDelete{scan::kDelete, 0x93, 0xA3};

KeyWord NavWord(const NavKey& k, int modBits) {
  if (modBits & kModAlt) return KeyWord{0, k.alt};
  if (modBits & kModCtrl) return KeyWord{0, k.ctrl};
  return KeyWord{0, k.plain};
}

// What a final byte (CSI or SS3) or a key number names.
struct KeyMeaning {
  const NavKey* nav = nullptr;  // a cursor or editing key
  int function = 0;             // F1..F12
  int impliedMods = 0;          // modifiers the code itself stands for
  char text = 0;                // a keypad key that types this character
};

// CSI [1;mods] final and SS3 [mods] final.
struct FinalKey {
  char final;
  KeyMeaning meaning;
};
// clang-format off
constexpr FinalKey kCsiFinals[] = {
    {'A', {&kUp}}, {'B', {&kDown}}, {'C', {&kRight}}, {'D', {&kLeft}},
    {'H', {&kHome}}, {'F', {&kEnd}},
    {'P', {nullptr, 1}}, {'Q', {nullptr, 2}}, {'R', {nullptr, 3}}, {'S', {nullptr, 4}},
    // rxvt: Shift with the cursor keys.
    {'a', {&kUp, 0, kModShift}}, {'b', {&kDown, 0, kModShift}},
    {'c', {&kRight, 0, kModShift}}, {'d', {&kLeft, 0, kModShift}},
};
// clang-format on
// clang-format off
constexpr FinalKey kSs3Finals[] = {
    {'A', {&kUp}}, {'B', {&kDown}}, {'C', {&kRight}}, {'D', {&kLeft}},
    {'H', {&kHome}}, {'F', {&kEnd}},
    {'P', {nullptr, 1}}, {'Q', {nullptr, 2}}, {'R', {nullptr, 3}}, {'S', {nullptr, 4}},
    // rxvt: Ctrl with the cursor keys.
    {'a', {&kUp, 0, kModCtrl}}, {'b', {&kDown, 0, kModCtrl}},
    {'c', {&kRight, 0, kModCtrl}}, {'d', {&kLeft, 0, kModCtrl}},
    // The keypad in application mode.
    {'M', {nullptr, 0, 0, '\r'}}, {'X', {nullptr, 0, 0, '='}},
    {'j', {nullptr, 0, 0, '*'}}, {'k', {nullptr, 0, 0, '+'}}, {'l', {nullptr, 0, 0, ','}},
    {'m', {nullptr, 0, 0, '-'}}, {'n', {nullptr, 0, 0, '.'}}, {'o', {nullptr, 0, 0, '/'}},
    {'p', {nullptr, 0, 0, '0'}}, {'q', {nullptr, 0, 0, '1'}}, {'r', {nullptr, 0, 0, '2'}},
    {'s', {nullptr, 0, 0, '3'}}, {'t', {nullptr, 0, 0, '4'}}, {'u', {nullptr, 0, 0, '5'}},
    {'v', {nullptr, 0, 0, '6'}}, {'w', {nullptr, 0, 0, '7'}}, {'x', {nullptr, 0, 0, '8'}},
    {'y', {nullptr, 0, 0, '9'}},
};
// clang-format on

// CSI number [;mods] ~ (xterm, VT220, tmux, screen, linux console, rxvt).
struct NumberKey {
  int number;
  KeyMeaning meaning;
};
// clang-format off
constexpr NumberKey kTildeKeys[] = {
    {1, {&kHome}}, {2, {&kInsert}}, {3, {&kDelete}}, {4, {&kEnd}}, {5, {&kPgUp}},
    {6, {&kPgDn}}, {7, {&kHome}}, {8, {&kEnd}},
    {11, {nullptr, 1}}, {12, {nullptr, 2}}, {13, {nullptr, 3}}, {14, {nullptr, 4}},
    {15, {nullptr, 5}}, {17, {nullptr, 6}}, {18, {nullptr, 7}}, {19, {nullptr, 8}},
    {20, {nullptr, 9}}, {21, {nullptr, 10}}, {23, {nullptr, 11}}, {24, {nullptr, 12}},
};
// clang-format on
// The VT220 keys F13..F20: the linux console sends them for Shift-F1..F8...
// clang-format off
constexpr NumberKey kLinuxShiftedKeys[] = {
    {25, {nullptr, 1, kModShift}}, {26, {nullptr, 2, kModShift}},
    {28, {nullptr, 3, kModShift}}, {29, {nullptr, 4, kModShift}},
    {31, {nullptr, 5, kModShift}}, {32, {nullptr, 6, kModShift}},
    {33, {nullptr, 7, kModShift}}, {34, {nullptr, 8, kModShift}},
};
// clang-format on
// ...and rxvt for Shift-F3..F10 (its Shift-F1 and F2 are F11 and F12).
// clang-format off
constexpr NumberKey kRxvtShiftedKeys[] = {
    {25, {nullptr, 3, kModShift}}, {26, {nullptr, 4, kModShift}},
    {28, {nullptr, 5, kModShift}}, {29, {nullptr, 6, kModShift}},
    {31, {nullptr, 7, kModShift}}, {32, {nullptr, 8, kModShift}},
    {33, {nullptr, 9, kModShift}}, {34, {nullptr, 10, kModShift}},
};
// clang-format on

// Kitty keyboard protocol: key numbers of its functional keys.
constexpr int kKittyKeypad0 = 57399;              // KP_0..KP_9: 57399..57408
constexpr char kKittyKeypadText[] = "./*-+\r=,";  // KP_DECIMAL..KP_SEPARATOR: 57409..57416
constexpr int kKittyKeypadDecimal = 57409;
constexpr int kKittyKeypadSeparator = 57416;
// clang-format off
constexpr NumberKey kKittyKeypadNav[] = {
    {57417, {&kLeft}}, {57418, {&kRight}}, {57419, {&kUp}}, {57420, {&kDown}},
    {57421, {&kPgUp}}, {57422, {&kPgDn}}, {57423, {&kHome}}, {57424, {&kEnd}},
    {57425, {&kInsert}}, {57426, {&kDelete}}, {57427, {nullptr}},  // KP_BEGIN: nothing
};
// clang-format on
struct KittyModifier {
  int code;
  unsigned bit;   // ShiftState bit
  unsigned side;  // for Ctrl and Alt: 1 left, 2 right
};
// clang-format off
constexpr KittyModifier kKittyModifiers[] = {
    {57441, ShiftState::kLeftShift, 0}, {57447, ShiftState::kRightShift, 0},
    {57442, ShiftState::kCtrl, 1}, {57448, ShiftState::kCtrl, 2},
    {57443, ShiftState::kAlt, 1}, {57449, ShiftState::kAlt, 2},
};
// clang-format on
// The modifier keys (Shift, Ctrl, Alt, Super, Hyper, Meta, ISO level shifts).
constexpr int kKittyModifierFirst = 57441, kKittyModifierLast = 57454;
constexpr int kKittyPrivateFirst = 57344;  // functional keys without a PC meaning from here
constexpr int kKittyRelease = 3;

template <typename Table>
const KeyMeaning* FindFinal(const Table& t, char final) {
  for (const auto& e : t) {
    if (e.final == final) return &e.meaning;
  }
  return nullptr;
}
template <typename Table>
const KeyMeaning* FindNumber(const Table& t, int number) {
  for (const auto& e : t) {
    if (e.number == number) return &e.meaning;
  }
  return nullptr;
}

int SgrButtonOf(int b) { return b & 3; }
constexpr int kMouseMotion = 32, kMouseWheel = 64, kMouseExtra = 128;
constexpr int kMaxCoordinate = 10000;

}  // namespace

// The numeric fields of a control sequence: `a;b:c;...`, missing values -1.
struct KeyDecoder::Params {
  static constexpr int kFields = 8, kSubs = 8, kMaxValue = 9'999'999;
  int value[kFields][kSubs];
  int subs[kFields] = {};
  int fields = 0;
  bool valid = true;

  explicit Params(std::string_view s) {
    for (auto& f : value) std::fill(std::begin(f), std::end(f), -1);
    fields = 1;
    subs[0] = 1;
    for (char c : s) {
      if (c >= '0' && c <= '9') {
        if (fields > kFields || subs[fields - 1] > kSubs) continue;
        int& v = value[fields - 1][subs[fields - 1] - 1];
        v = std::min(kMaxValue, (v < 0 ? 0 : v * 10) + (c - '0'));
      } else if (c == ';') {
        ++fields;
        if (fields <= kFields) subs[fields - 1] = 1;
      } else if (c == ':') {
        if (fields <= kFields) ++subs[fields - 1];
      } else {
        valid = false;
      }
    }
    fields = std::min(fields, kFields);
    for (int& n : subs) n = std::min(n, kSubs);
  }
  int Get(int field, int sub, int fallback) const {
    if (field >= fields || sub >= subs[field]) return fallback;
    int v = value[field][sub];
    return v < 0 ? fallback : v;
  }
  // The modifier bits of field 1 (terminals send 1 + bits).
  int ModBits(int field = 1) const { return std::max(0, Get(field, 0, 1) - 1); }
  int EventType() const { return Get(1, 1, 1); }
};

KeyDecoder::KeyDecoder(std::uint64_t escTimeoutMs) : timeoutMs_(escTimeoutMs) {}

void KeyDecoder::Feed(std::string_view bytes, std::uint64_t nowMs) {
  Expire(nowMs);
  if (bytes.empty()) return;
  std::string work;
  std::string_view in = bytes;
  std::size_t carried = pending_.size();
  if (carried != 0) {
    work.reserve(carried + bytes.size());
    work = pending_;
    work.append(bytes);
    in = work;
  }
  std::size_t pos = 0;
  while (pos < in.size()) {
    // The rest of an overlong sequence is decoded as it comes but gives nothing.
    muted_ = pos == 0 && overlong_;
    Parsed r = ParseOne(in.substr(pos));
    muted_ = false;
    if (r.status == Status::kIncomplete) {
      if (pos >= carried) {
        pendingSince_ = nowMs;  // the sequence started in this chunk
        overlong_ = false;
      }
      KeepPending(in.substr(pos));
      return;
    }
    pos += r.length;
    overlong_ = false;
  }
  pending_.clear();
}

void KeyDecoder::KeepPending(std::string_view tail) {
  if (tail.size() <= kMaxPending) {
    pending_.assign(tail);
    return;
  }
  // Only control sequences grow this long (ESC [ or ESC O, then parameter and
  // intermediate bytes). What decides the rest of their decoding fits in a
  // few bytes: keep those instead, and give nothing when the sequence ends.
  overlong_ = true;
  bool intermediates = false, digitsOnly = true;
  for (std::size_t i = 2; i < tail.size(); ++i) {
    char c = tail[i];
    if (c >= 0x20 && c <= 0x2F) intermediates = true;
    if (!((c >= '0' && c <= '9') || c == ';')) digitsOnly = false;
  }
  pending_.assign(tail.substr(0, 2));
  if (tail[1] == 'O') {
    pending_ += '1';
  } else if (intermediates) {
    pending_ += "? ";
  } else {
    pending_ += digitsOnly ? '1' : '?';
  }
}

void KeyDecoder::Expire(std::uint64_t nowMs) {
  if (pending_.empty() || nowMs < DeadlineOf(pendingSince_)) return;
  if (pending_.size() == 1 && pending_[0] == static_cast<char>(kEscByte)) {
    EmitKey(keys::kEsc);
  } else if (pending_.size() == 2 && pending_[0] == static_cast<char>(kEscByte) &&
             (pending_[1] == '[' || pending_[1] == 'O')) {
    // Alt with '[' or 'O' starts like a control sequence; nothing followed.
    char c = pending_[1];
    if (auto k = AltKey(c)) {
      EmitKey(*k, ShiftState::kAlt);
    } else {
      EmitKey(CharKey(static_cast<std::uint8_t>(c)), ShiftState::kAlt);
    }
  }
  // Anything longer is the start of a sequence that never finished: dropped.
  DropPending();
}

std::optional<std::uint64_t> KeyDecoder::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  return DeadlineOf(pendingSince_);
}

bool KeyDecoder::Next(InputEvent& out) {
  if (events_.empty()) return false;
  out = events_.front();
  events_.pop_front();
  return true;
}

void KeyDecoder::DropPending() {
  pending_.clear();
  overlong_ = false;
}

bool KeyDecoder::Decodes(std::size_t sequenceLength) const {
  return !muted_ && sequenceLength <= kMaxPending;
}

std::uint64_t KeyDecoder::DeadlineOf(std::uint64_t since) const {
  return since > UINT64_MAX - timeoutMs_ ? UINT64_MAX : since + timeoutMs_;
}

void KeyDecoder::Emit(const InputEvent& e) {
  // A caller that stops taking events loses the newest, as a full type-ahead does.
  if (events_.size() < kMaxEvents) events_.push_back(e);
}

void KeyDecoder::EmitKey(KeyWord k, std::uint8_t eventShift) {
  // A Shift the terminal reported as a key of its own already names its side.
  if (held_ & (ShiftState::kLeftShift | ShiftState::kRightShift)) {
    eventShift &= static_cast<std::uint8_t>(~ShiftState::kLeftShift);
  }
  Emit(InputEvent::Key(k, ShiftState{static_cast<std::uint8_t>(held_ | eventShift)}));
}

// --- tokens ---

KeyDecoder::Parsed KeyDecoder::ParseOne(std::string_view s) {
  auto b = static_cast<std::uint8_t>(s[0]);
  if (b == kEscByte) return ParseEsc(s);
  if (b < 0x20 || b == 0x7F) {
    ControlByte(b);
    return {Status::kComplete, 1};
  }
  if (b < 0x80) {
    EmitKey(CharKey(b));
    return {Status::kComplete, 1};
  }
  return ParseUtf8(s);
}

void KeyDecoder::ControlByte(std::uint8_t b) {
  switch (b) {
    case 0x00:  // Ctrl-Space / Ctrl-2: no key of the program
      return;
    case '\r':
    case '\n': EmitKey(keys::kEnter); return;
    case 0x08:
    case 0x7F: EmitKey(keys::kBackspace); return;
    case '\t': EmitKey(keys::kTab); return;
    default:
      EmitKey(CharKey(b), ShiftState::kCtrl);  // Ctrl with a letter or \ ] ^ _
      return;
  }
}

KeyDecoder::Parsed KeyDecoder::ParseEsc(std::string_view s) {
  if (s.size() < 2) return {Status::kIncomplete, 0};
  auto c = static_cast<std::uint8_t>(s[1]);
  if (c == '[') return ParseCsi(s);
  if (c == 'O') return ParseSs3(s);
  if (c >= 0x20 && c <= 0x7E) {  // Alt with a character
    if (auto k = AltKey(static_cast<char>(c))) {
      EmitKey(*k, ShiftState::kAlt);
    } else {
      EmitKey(CharKey(c), ShiftState::kAlt);
    }
    return {Status::kComplete, 2};
  }
  if (c == 0x7F || c == 0x08) {
    EmitKey(KeyWord{0, scan::kBackspace}, ShiftState::kAlt);
    return {Status::kComplete, 2};
  }
  if (c == '\r') {
    EmitKey(KeyWord{0, scan::kEnter}, ShiftState::kAlt);
    return {Status::kComplete, 2};
  }
  // Esc followed by another control byte (or a second Esc): Esc was alone.
  EmitKey(keys::kEsc);
  return {Status::kComplete, 1};
}

KeyDecoder::Parsed KeyDecoder::ParseCsi(std::string_view s) {
  if (s.size() < 3) return {Status::kIncomplete, 0};
  if (s[2] == '[') {  // linux console: F1..F5 as CSI [ A..E
    if (s.size() < 4) return {Status::kIncomplete, 0};
    char c = s[3];
    if (c >= 'A' && c <= 'E') {
      EmitKey(FunctionKey(c - 'A' + 1, {}));
      return {Status::kComplete, 4};
    }
    return {Status::kComplete, (c >= 0x20 && c <= 0x7E) ? 4u : 3u};
  }
  if (s[2] == 'M') return ParseX10Mouse(s);

  std::size_t i = 2;
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
  std::size_t paramEnd = i;
  std::string_view params = s.substr(2, paramEnd - 2);
  bool digitsOnly = std::all_of(params.begin(), params.end(),
                                [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
  // rxvt ends Shift with an editing or function key in '$'.
  if (i < s.size() && s[i] == '$' && digitsOnly && !params.empty()) {
    if (Decodes(i + 1)) TildeKey(Params(params), '$');
    return {Status::kComplete, i + 1};
  }
  bool intermediate = false;
  while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) {
    ++i;
    intermediate = true;
  }
  if (i >= s.size()) return {Status::kIncomplete, 0};
  char final = s[i];
  if (final < 0x40 || final > 0x7E) return {Status::kComplete, i};  // malformed: drop it
  if (!intermediate && Decodes(i + 1)) {
    char prefix = 0;
    if (!params.empty() && params[0] >= 0x3C) {  // < = > ?
      prefix = params[0];
      params.remove_prefix(1);
    }
    Params p(params);
    if (p.valid) DispatchCsi(prefix, p, final);
  }
  return {Status::kComplete, i + 1};
}

KeyDecoder::Parsed KeyDecoder::ParseSs3(std::string_view s) {
  std::size_t i = 2;
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
  if (i >= s.size()) return {Status::kIncomplete, 0};
  char final = s[i];
  if (final < 0x40 || final > 0x7E) return {Status::kComplete, i};
  const KeyMeaning* m = FindFinal(kSs3Finals, final);
  if (m != nullptr && Decodes(i + 1)) {
    // Old xterms put the modifier right after O: SS3 2 P.
    Params p(s.substr(2, i - 2));
    int mods = p.valid ? p.ModBits(0) : 0;
    if (m->text != 0) {
      auto ch = static_cast<std::uint8_t>(m->text);
      EmitKey(ch == '\r' ? keys::kEnter : CharKey(ch));
    } else {
      mods |= m->impliedMods;
      KeyWord k = m->nav ? NavWord(*m->nav, mods) : FunctionKey(m->function, {ShiftBitsOf(mods)});
      EmitKey(k, ShiftBitsOf(mods));
    }
  }
  return {Status::kComplete, i + 1};
}

KeyDecoder::Parsed KeyDecoder::ParseX10Mouse(std::string_view s) {
  // CSI M and three bytes: button + 32, column + 32, row + 32.
  for (std::size_t i = 3; i < 6; ++i) {
    if (i >= s.size()) return {Status::kIncomplete, 0};
    if (static_cast<std::uint8_t>(s[i]) < 0x20) return {Status::kComplete, i};  // not a report
  }
  int b = static_cast<std::uint8_t>(s[3]) - 32;
  int col = static_cast<std::uint8_t>(s[4]) - 32;
  int row = static_cast<std::uint8_t>(s[5]) - 32;
  if (col >= 1 && row >= 1 && !(b & (kMouseWheel | kMouseExtra))) {
    int button = SgrButtonOf(b);
    bool motion = b & kMouseMotion;
    if (!motion && button == 3) {  // X10 tells a release without naming the button
      leftButton_ = rightButton_ = false;
      MouseButtonEvent(3, false, false, col, row);
    } else {
      MouseButtonEvent(button, true, motion, col, row);
    }
  }
  return {Status::kComplete, 6};
}

KeyDecoder::Parsed KeyDecoder::ParseUtf8(std::string_view s) {
  auto lead = static_cast<std::uint8_t>(s[0]);
  std::size_t length = 0;
  char32_t u = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    u = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    u = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;  // no overlong forms
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    u = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return {Status::kComplete, 1};  // not the start of a character: dropped
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return {Status::kIncomplete, 0};
    auto c = static_cast<std::uint8_t>(s[i]);
    std::uint8_t min = i == 1 ? lo : 0x80, max = i == 1 ? hi : 0xBF;
    if (c < min || c > max) return {Status::kComplete, i};  // broken character: dropped
    u = (u << 6) | (c & 0x3F);
  }
  if (auto code = UnicodeToCp437(u)) { EmitKey(*code < 0x80 ? CharKey(*code) : KeyWord{*code, 0}); }
  return {Status::kComplete, length};
}

// --- control sequences ---

void KeyDecoder::DispatchCsi(char prefix, const Params& p, char final) {
  if (prefix == '<') {
    if (final == 'M' || final == 'm') SgrMouse(p, final);
    return;
  }
  if (prefix == '?') {
    if (final == 'u') replies_.kittyFlags = p.Get(0, 0, 0);
    if (final == 'c') replies_.primaryAttributes = true;
    return;
  }
  if (prefix != 0) return;
  if ((final == 'I' || final == 'O') && p.fields == 1 && p.Get(0, 0, -1) < 0) {
    // Focus reporting: CSI I, the terminal has the focus again; CSI O, it
    // lost it (which asks nothing of the program).
    if (final == 'I') {
      InputEvent e;
      e.kind = InputEvent::Kind::kFocusIn;
      e.shift = ShiftState{static_cast<std::uint8_t>(held_)};
      Emit(e);
    }
    return;
  }
  if (final == 'u') {
    KittyKey(p);
  } else if (final == '~' || final == '^' || final == '@') {
    TildeKey(p, final);
  } else if (final == 'Z') {  // Shift-Tab
    if (p.EventType() != kKittyRelease) EmitKey(KeyWord{0, scan::kTab}, ShiftState::kLeftShift);
  } else {
    LetterKey(p, final);
  }
}

void KeyDecoder::LetterKey(const Params& p, char final) {
  const KeyMeaning* m = FindFinal(kCsiFinals, final);
  if (m == nullptr || p.EventType() == kKittyRelease) return;
  int mods = p.ModBits() | m->impliedMods;
  ReconcileModifiers(mods);
  KeyWord k = m->nav ? NavWord(*m->nav, mods) : FunctionKey(m->function, {ShiftBitsOf(mods)});
  EmitKey(k, ShiftBitsOf(mods));
}

void KeyDecoder::TildeKey(const Params& p, char final) {
  int number = p.Get(0, 0, -1);
  const KeyMeaning* m = FindNumber(kTildeKeys, number);
  if (m == nullptr) {
    m = rxvtFunctionKeys_ ? FindNumber(kRxvtShiftedKeys, number)
                          : FindNumber(kLinuxShiftedKeys, number);
  }
  if (m == nullptr || p.EventType() == kKittyRelease) return;
  int mods = p.ModBits() | m->impliedMods;
  if (final == '^') mods |= kModCtrl;  // rxvt
  if (final == '$') mods |= kModShift;
  if (final == '@') mods |= kModCtrl | kModShift;
  ReconcileModifiers(mods);
  KeyWord k = m->nav ? NavWord(*m->nav, mods) : FunctionKey(m->function, {ShiftBitsOf(mods)});
  EmitKey(k, ShiftBitsOf(mods));
}

void KeyDecoder::SgrMouse(const Params& p, char final) {
  int b = p.Get(0, 0, -1);
  int col = p.Get(1, 0, -1);
  int row = p.Get(2, 0, -1);
  if (b < 0 || col < 1 || row < 1) return;
  if (b & kMouseExtra) return;  // extra buttons: no command
  if (b & kMouseWheel) {
    // Notches up (0) and down (1) scroll; sideways ones (2, 3) mean nothing here.
    const int notch = SgrButtonOf(b);
    if (final == 'M' && notch < 2) {
      InputEvent e = InputEvent::Wheel(notch == 0 ? -1 : 1, std::min(col, kMaxCoordinate),
                                       std::min(row, kMaxCoordinate));
      e.shift = ShiftState{static_cast<std::uint8_t>(held_)};
      Emit(e);
    }
    return;
  }
  MouseButtonEvent(SgrButtonOf(b), final == 'M', b & kMouseMotion, col, row);
}

void KeyDecoder::MouseButtonEvent(int button, bool pressed, bool motion, int col, int row) {
  InputEvent e;
  e.shift = ShiftState{static_cast<std::uint8_t>(held_)};
  e.col = std::min(col, kMaxCoordinate);
  e.row = std::min(row, kMaxCoordinate);
  if (motion) {
    e.kind = InputEvent::Kind::kMouseMove;
    Emit(e);
    return;
  }
  if (pressed) {
    // The middle button stands for both buttons at once.
    if (button == 0) leftButton_ = true;
    if (button == 2) rightButton_ = true;
    if (button == 3) return;
    bool both = button == 1 || (leftButton_ && rightButton_);
    e.kind = InputEvent::Kind::kMousePress;
    e.button = both ? MouseButton::kBoth : button == 0 ? MouseButton::kLeft : MouseButton::kRight;
    Emit(e);
    return;
  }
  if (button == 0) leftButton_ = false;
  if (button == 2) rightButton_ = false;
  if (leftButton_ || rightButton_) return;  // a button is still down
  e.kind = InputEvent::Kind::kMouseRelease;
  Emit(e);
}

void KeyDecoder::ReconcileModifiers(int mods) {
  // A key report tells which modifiers are down; a release the terminal did
  // not report (focus lost meanwhile) must not leave one stuck.
  if (!(mods & kModShift)) held_ &= ~unsigned{ShiftState::kLeftShift | ShiftState::kRightShift};
  if (!(mods & kModCtrl)) {
    held_ &= ~unsigned{ShiftState::kCtrl};
    heldCtrl_ = 0;
  }
  if (!(mods & kModAlt)) {
    held_ &= ~unsigned{ShiftState::kAlt};
    heldAlt_ = 0;
  }
}

void KeyDecoder::KittyModifierKey(int code, int event) {
  for (const KittyModifier& m : kKittyModifiers) {
    if (m.code != code) continue;
    bool down = event != kKittyRelease;
    unsigned before = held_;
    if (m.side == 0) {
      held_ = down ? held_ | m.bit : held_ & ~m.bit;
    } else {
      unsigned& sides = m.bit == ShiftState::kCtrl ? heldCtrl_ : heldAlt_;
      sides = down ? sides | m.side : sides & ~m.side;
      held_ = sides ? held_ | m.bit : held_ & ~m.bit;
    }
    if (held_ != before) {
      InputEvent e;
      e.kind = InputEvent::Kind::kShift;
      e.shift = ShiftState{static_cast<std::uint8_t>(held_)};
      Emit(e);
    }
    return;
  }
}

void KeyDecoder::KittyKey(const Params& p) {
  int code = p.Get(0, 0, -1);
  int event = p.EventType();
  if (code < 0) return;
  if (code >= kKittyModifierFirst && code <= kKittyModifierLast) {
    KittyModifierKey(code, event);
    return;
  }
  if (event == kKittyRelease) return;
  int mods = p.ModBits() & (kModShift | kModAlt | kModCtrl);
  ReconcileModifiers(mods);
  std::uint8_t shiftBits = ShiftBitsOf(mods);
  bool alt = mods & kModAlt, ctrl = mods & kModCtrl, shift = mods & kModShift;

  if (const KeyMeaning* nav = FindNumber(kKittyKeypadNav, code)) {
    if (nav->nav) EmitKey(NavWord(*nav->nav, mods), shiftBits);
    return;
  }
  if (code >= kKittyKeypad0 && code <= kKittyKeypadSeparator) {
    // Keypad digits and operators type their character.
    code = code < kKittyKeypadDecimal ? '0' + (code - kKittyKeypad0)
                                      : kKittyKeypadText[code - kKittyKeypadDecimal];
  }
  switch (code) {
    case '\r':
      EmitKey(alt    ? KeyWord{0, scan::kEnter}
              : ctrl ? KeyWord{10, scan::kEnter}
                     : keys::kEnter,
              shiftBits);
      return;
    case 27: EmitKey(alt ? KeyWord{0, scan::kEsc} : keys::kEsc, shiftBits); return;
    case '\t':
      EmitKey(alt     ? KeyWord{0, 0xA5}
              : ctrl  ? KeyWord{0, 0x94}
              : shift ? KeyWord{0, scan::kTab}
                      : keys::kTab,
              shiftBits);
      return;
    case 127:
    case 8:
      EmitKey(alt    ? KeyWord{0, scan::kBackspace}
              : ctrl ? KeyWord{127, scan::kBackspace}
                     : keys::kBackspace,
              shiftBits);
      return;
    default: break;
  }
  if (code >= kKittyPrivateFirst || code < 0x20) return;  // no PC key
  if (code < 0x80) {
    auto c = static_cast<char>(code);
    if (alt) {
      if (auto k = AltKey(c)) {
        EmitKey(*k, shiftBits);
        return;
      }
    } else if (ctrl && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      EmitKey(CharKey(static_cast<std::uint8_t>(c & 0x1F)), shiftBits);
      return;
    }
  }
  // The text the key types, when the terminal sends it; else the key's own character.
  if (p.fields >= 3 && p.Get(2, 0, -1) > 0) {
    for (int i = 0; i < p.subs[2]; ++i) {
      int u = p.Get(2, i, -1);
      if (u <= 0) continue;
      if (auto ch = UnicodeToCp437(static_cast<char32_t>(u))) {
        EmitKey(*ch < 0x80 ? CharKey(*ch) : KeyWord{*ch, 0}, shiftBits);
      }
    }
    return;
  }
  if (shift && code >= 'a' && code <= 'z') code -= 'a' - 'A';
  if (auto ch = UnicodeToCp437(static_cast<char32_t>(code))) {
    EmitKey(*ch < 0x80 ? CharKey(*ch) : KeyWord{*ch, 0}, shiftBits);
  }
}

}  // namespace vexo::platform
