#pragma once
// Text operations on Str255 values, shared by every subsystem. Positions are
// 1-based. A blank is the byte 32 only. Upper case changes a..z only.

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "support/str255.h"

namespace vexo {

// A set of byte values, used by FirstWord.
class CharSet {
 public:
  CharSet() = default;
  CharSet(std::initializer_list<char> chars) {
    for (char c : chars) bits_.set(static_cast<std::uint8_t>(c));
  }
  bool Contains(char c) const { return bits_.test(static_cast<std::uint8_t>(c)); }
  bool Empty() const { return bits_.none(); }

 private:
  std::bitset<256> bits_;
};

// Number of positions holding `ch`; with `upperFirst` the text is upper-cased
// first (the character itself is compared as given).
std::uint16_t CountChar(bool upperFirst, char ch, std::string_view text);
// Cuts or blank-fills `text` to exactly n characters.
void PadToLength(Str255& text, std::size_t n);
// `ins` placed before position p (1..255); empty `ins` leaves the text.
// Position 0 inserts in front, a position past the end appends.
Str255 InsertText(const Str255& text, std::size_t p, std::string_view ins);
// The text without the n characters from position p. Position 0 or a position
// past the end leaves the text.
Str255 DeleteText(const Str255& text, std::size_t p, std::size_t n);
// Every occurrence of `old` (never empty) replaced by `with`, left to right.
// A text that is or becomes longer than 256 - length(old) is given back as it
// was on entry.
void ReplaceAll(Str255& text, std::string_view old, std::string_view with);
Str255 UpperCase(std::string_view text);
// UpperCase into `out`, for callers that only look at the result.
std::string_view UpperCaseInto(std::string_view text, char (&out)[Str255::kMax]);
// a..z to A..Z; every other character unchanged. Inline: the keyword
// comparisons call it for every character they look at.
inline char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
void TrimLeft(Str255& text);
void TrimRight(Str255& text);
void Trim(Str255& text);  // TrimRight, then TrimLeft
Str255 Trimmed(std::string_view text);
// `text` without its leading and trailing blanks, as a part of it.
std::string_view TrimmedView(std::string_view text);
Str255 IntToText(std::int32_t value);
// Fixed point with `decimals` digits after the point, rounded, no blanks.
// A negative value that rounds to zero is written without its sign.
Str255 RealToText(double value, int decimals);
// fg OR (bg * 16), the screen attribute byte. A background above 15 keeps its
// low four bits only: the byte has no room for more.
std::uint8_t PackAttr(std::uint8_t fg, std::uint8_t bg);
// The characters before the first one in `set` (the whole text for an empty set).
Str255 FirstWord(std::string_view text, const CharSet& set);

// The outcome of TextToInt: code 0 for a valid number, -1 for an empty or blank
// text, otherwise the 1-based position (in the text as given) of the first
// character that cannot be read.
struct IntParse {
  std::int16_t value = 0;
  int code = 0;
};
// Reads an optionally signed decimal, or "$" hexadecimal, 16-bit integer,
// ignoring leading and trailing blanks. A number outside -32768..32767 is an
// error at the position of the digit that makes it overflow; hexadecimal keeps
// the same range ("$8000" is an error, "-$8000" is -32768). A sign or "$"
// without digits is an error at the position just after it.
IntParse TextToInt(std::string_view text);

}  // namespace vexo
