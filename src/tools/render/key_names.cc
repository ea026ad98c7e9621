/*
 * Turns a blank-separated list of key names into the input events that a script plays.
 * ParseKeyNames cuts the list into names and hands each to KeyByName, which tries a single
 * character first, then the fixed table, then a modifier prefix, and last a bare function key. The
 * first name that KeyByName rejects ends the parse with an error and no events.
 */
#include "tools/render/key_names.h"

#include <array>

#include "support/strings.h"

namespace vexo::render {

using namespace platform;  // keys and events are the platform's words
namespace {

struct NamedKey {
  std::string_view name;  // upper case
  KeyWord key;
};

// clang-format off
constexpr std::array<NamedKey, 29> kNamedKeys = {{
    {"ENTER", keys::kEnter},          {"ESC", keys::kEsc},
    {"ESCAPE", keys::kEsc},           {"TAB", keys::kTab},
    {"SHIFT-TAB", KeyWord{0, scan::kTab}}, {"BACKSPACE", keys::kBackspace},
    {"SPACE", keys::kSpace},          {"UP", keys::kUp},
    {"DOWN", keys::kDown},            {"LEFT", keys::kLeft},
    {"RIGHT", keys::kRight},          {"HOME", keys::kHome},
    {"END", keys::kEnd},              {"PGUP", keys::kPgUp},
    {"PAGEUP", keys::kPgUp},          {"PGDN", keys::kPgDn},
    {"PAGEDOWN", keys::kPgDn},        {"INSERT", keys::kInsert},
    {"INS", keys::kInsert},           {"DELETE", keys::kDelete},
    {"DEL", keys::kDelete},           {"CTRL-LEFT", KeyWord{0, scan::kCtrlLeft}},
    {"CTRL-RIGHT", KeyWord{0, scan::kCtrlRight}}, {"CTRL-HOME", KeyWord{0, scan::kCtrlHome}},
    {"CTRL-END", KeyWord{0, scan::kCtrlEnd}},     {"CTRL-PGUP", KeyWord{0, scan::kCtrlPgUp}},
    {"CTRL-PGDN", KeyWord{0, scan::kCtrlPgDn}},   {"CTRL-UP", KeyWord{0, scan::kCtrlUp}},
    {"CTRL-DOWN", KeyWord{0, scan::kCtrlDown}},
}};
// clang-format on

struct Modifier {
  // Upper case and with the hyphen, since KeyByName compares it with a name already converted that
  // way.
  std::string_view prefix;
  std::uint8_t bits;
};
constexpr std::array<Modifier, 3> kModifiers = {{
    {"SHIFT-", ShiftState::kLeftShift},
    {"CTRL-", ShiftState::kCtrl},
    {"ALT-", ShiftState::kAlt},
}};

// F1..F12 as a number, or 0.
int FunctionKeyNumber(std::string_view upper) {
  // At most two digits get through, so n cannot overflow; F12 builds 1, then 12, while F0 and F13
  // fall to the range check below.
  if (upper.size() < 2 || upper.size() > 3 || upper[0] != 'F') return 0;
  int n = 0;
  for (char c : upper.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 12 ? n : 0;
}

}  // namespace

std::optional<InputEvent> KeyByName(std::string_view name) {
  // Taken before the upper-casing below, so that a and A stay different keys and a lone + is not
  // turned into a hyphen.
  if (name.size() == 1) {
    auto c = static_cast<std::uint8_t>(name[0]);
    if (c < 32 || c >= 127) return std::nullopt;
    return InputEvent::Key(CharKey(c));
  }
  std::string upper = UpperCase(name).str();
  for (char& c : upper) {
    if (c == '+') c = '-';
  }
  // The table goes before the prefixes: SHIFT-TAB and CTRL-LEFT also begin with a modifier, and
  // the loop below would reject them because their rest is neither a function key nor one
  // character.
  for (const NamedKey& k : kNamedKeys) {
    if (upper == k.name) return InputEvent::Key(k.key);
  }
  for (const Modifier& m : kModifiers) {
    if (upper.rfind(m.prefix, 0) != 0) continue;
    std::string_view rest = std::string_view(upper).substr(m.prefix.size());
    ShiftState s;
    s.bits = m.bits;
    if (int n = FunctionKeyNumber(rest)) return InputEvent::Key(FunctionKey(n, s), s);
    if (rest.size() != 1) return std::nullopt;
    char c = rest[0];
    if (m.bits == ShiftState::kCtrl && c >= 'A' && c <= 'Z') return InputEvent::Key(CtrlKey(c), s);
    if (m.bits == ShiftState::kAlt) {
      if (std::optional<KeyWord> k = AltKey(c)) return InputEvent::Key(*k, s);
    }
    // A matched prefix settles the name: Shift-A and Ctrl-5 end here as no key.
    return std::nullopt;
  }
  if (int n = FunctionKeyNumber(upper)) return InputEvent::Key(FunctionKey(n, ShiftState{}));
  return std::nullopt;
}

KeyScript ParseKeyNames(std::string_view names) {
  KeyScript script;
  std::size_t at = 0;
  while (at < names.size()) {
    if (names[at] == ' ' || names[at] == '\t' || names[at] == '\n') {
      ++at;
      continue;
    }
    std::size_t end = names.find_first_of(" \t\n", at);
    if (end == names.npos) end = names.size();
    std::string_view name = names.substr(at, end - at);
    std::optional<InputEvent> e = KeyByName(name);
    if (!e) {
      script.events.clear();
      script.error = '\'';
      script.error.append(name).append("' is not a key name");
      return script;
    }
    script.events.push_back(*e);
    at = end;
  }
  return script;
}

}  // namespace vexo::render
