#include "support/visible_text.h"

#include <cstdint>
#include <cstdio>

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

void AppendHex(std::string& out, const char* form, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, form, value);
  out += buffer;
}

}  // namespace

std::string VisibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t value = 0;
    const std::size_t n = ValidSequenceLength(text, value);
    if (n == 0) {
      AppendHex(out, "\\x%02X", static_cast<std::uint8_t>(text[0]));
      text.remove_prefix(1);
      continue;
    }
    if (value < 0x20) {
      out += '^';
      out += static_cast<char>('@' + value);
    } else if (value == 0x7F) {
      out += "^?";
    } else if (value >= 0x80 && value <= 0x9F) {
      AppendHex(out, "\\u%04X", static_cast<unsigned>(value));
    } else {
      out.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
  return out;
}

}  // namespace vexo
