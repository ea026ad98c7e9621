#include "support/visible_text.h"

#include <cstdint>

namespace vexo {

namespace {

// The length of the valid UTF-8 sequence at the start of `s`, or 0. Overlong
// forms, surrogates and values past U+10FFFF are not valid.
std::size_t ValidSequenceLength(std::string_view s, char32_t& value) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = b(0);
  std::size_t n = 0;
  char32_t v = 0;
  if (lead < 0x80) {
    value = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    v = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    v = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    v = lead & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b(i) & 0x3F);
  }
  if ((n == 3 && v < 0x800) || (n == 4 && v < 0x10000) || v > 0x10FFFF ||
      (v >= 0xD800 && v <= 0xDFFF)) {
    return 0;
  }
  value = v;
  return n;
}

// `lead` and `value` in `digits` upper-case hexadecimal digits.
void AppendHex(std::string& out, std::string_view lead, unsigned value, int digits) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += lead;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// The length of the run of printable ASCII at the start of `s`.
std::size_t PrintableRun(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && static_cast<unsigned char>(s[n]) >= 0x20 &&
         static_cast<unsigned char>(s[n]) < 0x7F) {
    ++n;
  }
  return n;
}

}  // namespace

std::string VisibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    // Most text is printable ASCII: it is copied a run at a time.
    if (const std::size_t run = PrintableRun(text); run > 0) {
      out.append(text.substr(0, run));
      text.remove_prefix(run);
      continue;
    }
    char32_t value = 0;
    const std::size_t n = ValidSequenceLength(text, value);
    if (n == 0) {
      AppendHex(out, "\\x", static_cast<std::uint8_t>(text[0]), 2);
      text.remove_prefix(1);
      continue;
    }
    if (value < 0x20) {
      out += '^';
      out += static_cast<char>('@' + value);
    } else if (value == 0x7F) {
      out += "^?";
    } else if (value >= 0x80 && value <= 0x9F) {
      AppendHex(out, "\\u", static_cast<unsigned>(value), 4);
    } else {
      out.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
  return out;
}

}  // namespace vexo
