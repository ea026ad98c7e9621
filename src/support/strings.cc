#include "support/strings.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

namespace vexo {

namespace {

constexpr char kBlank = ' ';

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit, or -1.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint16_t CountChar(bool upperFirst, char ch, std::string_view text) {
  std::uint16_t count = 0;
  for (char c : text) {
    if ((upperFirst ? UpCase(c) : c) == ch) ++count;
  }
  return count;
}

void PadToLength(Str255& text, std::size_t n) { text.Resize(n, kBlank); }

Str255 InsertText(const Str255& text, std::size_t p, std::string_view ins) {
  if (ins.empty()) return text;
  // A position before the first character inserts in front; one past the end appends.
  std::size_t at = p == 0 ? 0 : std::min(p - 1, text.size());
  Str255 result(text.view().substr(0, at));
  result.Append(ins);
  result.Append(text.view().substr(at));
  return result;
}

Str255 DeleteText(const Str255& text, std::size_t p, std::size_t n) {
  // Position 0 names no character, and a position past the end deletes nothing.
  if (text.empty() || p == 0 || p > text.size() || n == 0) return text;
  std::size_t from = p - 1;
  Str255 result(text.view().substr(0, from));
  if (n < text.size() - from) result.Append(text.view().substr(from + n));
  return result;
}

void ReplaceAll(Str255& text, std::string_view old, std::string_view with) {
  if (old.empty() || text.empty()) return;
  if (text.view() == old) {
    text.Assign(with);
    return;
  }
  const Str255 atEntry = text;
  std::size_t i = 0;
  // The scan stops at the 255-character limit, not at the text's end, so a
  // text close to the limit is given back untouched rather than half replaced.
  do {
    ++i;
    if (i + old.size() - 1 > Str255::kMax) {
      text = atEntry;
      return;
    }
    if (i - 1 + old.size() <= text.size() && text.view().substr(i - 1, old.size()) == old) {
      text = InsertText(DeleteText(text, i, old.size()), i, with);
      i = i + with.size() - 1;  // go on after the inserted text
    }
  } while (text.size() != i);
}

Str255 UpperCase(std::string_view text) {
  char out[Str255::kMax];
  return Str255(UpperCaseInto(text, out));
}

std::string_view UpperCaseInto(std::string_view text, char (&out)[Str255::kMax]) {
  const std::size_t n = std::min(text.size(), Str255::kMax);
  for (std::size_t i = 0; i < n; ++i) out[i] = UpCase(text[i]);
  return {out, n};
}

void TrimLeft(Str255& text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] == kBlank) ++n;
  if (n != 0) text.Assign(text.str().substr(n));
}

void TrimRight(Str255& text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == kBlank) --n;
  text.Resize(n);
}

void Trim(Str255& text) {
  TrimRight(text);
  TrimLeft(text);
}

Str255 Trimmed(std::string_view text) {
  Str255 result(text);
  Trim(result);
  return result;
}

std::string_view TrimmedView(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

Str255 IntToText(std::int32_t value) {
  char buf[16];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;  // 16 bytes always hold a 32-bit value
  return Str255(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

Str255 RealToText(double value, int decimals) {
  decimals = std::clamp(decimals, 0, 255);
  int needed = std::snprintf(nullptr, 0, "%20.*f", decimals, value);
  if (needed <= 0) return Str255();
  std::string buf(static_cast<std::size_t>(needed) + 1, '\0');
  std::snprintf(buf.data(), buf.size(), "%20.*f", decimals, value);
  buf.resize(static_cast<std::size_t>(needed));
  // A negative value that rounds to zero reads as zero, not as "-0.00".
  std::size_t first = buf.find_first_not_of(' ');
  if (first != std::string::npos && buf[first] == '-' &&
      buf.find_first_of("123456789", first) == std::string::npos &&
      buf.find('0', first) != std::string::npos) {
    buf[first] = ' ';
  }
  return Trimmed(buf);
}

std::uint8_t PackAttr(std::uint8_t fg, std::uint8_t bg) {
  return static_cast<std::uint8_t>(fg | ((bg & 0x0F) << 4));
}

Str255 FirstWord(std::string_view text, const CharSet& set) {
  if (set.Empty()) return Str255(text);
  std::size_t n = 0;
  while (n < text.size() && !set.Contains(text[n])) ++n;
  return Str255(text.substr(0, n));
}

IntParse TextToInt(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == kBlank) ++begin;
  while (end > begin && text[end - 1] == kBlank) --end;
  if (begin == end) return {0, -1};

  // Codes are 1-based positions in `text` as given, blanks included.
  auto fail = [](std::size_t index) { return IntParse{0, static_cast<int>(index + 1)}; };
  std::size_t i = begin;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < end && text[i] == '$') {
    hex = true;
    ++i;
  }
  // A sign or "$" with no digit after it fails where the digit was expected.
  if (i == end) return fail(i);

  const std::int32_t limit = negative ? 32768 : 32767;
  const int base = hex ? 16 : 10;
  std::int32_t magnitude = 0;
  for (; i < end; ++i) {
    int digit = hex ? HexDigitValue(text[i]) : (IsDecimalDigit(text[i]) ? text[i] - '0' : -1);
    if (digit < 0) return fail(i);
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return fail(i);  // the digit that takes it out of range
  }
  return {static_cast<std::int16_t>(negative ? -magnitude : magnitude), 0};
}

}  // namespace vexo
