#pragma once
// Upper case in code page 437, as the searches compare text: a..z and the
// accented small letters that have a capital of their own take it; the other
// accented vowels lose their accent and become the plain capital; every other
// code stays. One table serves the string scan, the letter masks and the
// pattern matcher, so the three always agree.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexo {

namespace cp437_upper_detail {

struct Pair {
  std::uint8_t from, to;
};

// The small letters outside a..z and what they become.
// clang-format off
inline constexpr Pair kAccented[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},  // ü é ä å
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},  // ç æ ö ñ
    {0x83, 'A'},  {0x85, 'A'},  {0xA0, 'A'},  {0xA6, 'A'},   // â à á ª
    {0x88, 'E'},  {0x89, 'E'},  {0x8A, 'E'},                 // ê ë è
    {0x8B, 'I'},  {0x8C, 'I'},  {0x8D, 'I'},  {0xA1, 'I'},   // ï î ì í
    {0x93, 'O'},  {0x95, 'O'},  {0xA2, 'O'},  {0xA7, 'O'},   // ô ò ó º
    {0x96, 'U'},  {0x97, 'U'},  {0xA3, 'U'},                 // û ù ú
    {0x98, 'Y'},                                             // ÿ
};
// clang-format on

constexpr std::array<std::uint8_t, 256> BuildTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(c);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<std::uint8_t>(c - 'a' + 'A');
  for (const Pair& p : kAccented) table[p.from] = p.to;
  return table;
}

// The codes of each upper-case form: at most six codes share one.
struct SameUpper {
  std::array<std::array<std::uint8_t, 8>, 256> codes{};
  std::array<std::uint8_t, 256> count{};
};

constexpr SameUpper BuildSameUpper(const std::array<std::uint8_t, 256>& upper) {
  SameUpper same{};
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t u = upper[c];
    same.codes[u][same.count[u]++] = static_cast<std::uint8_t>(c);
  }
  return same;
}

}  // namespace cp437_upper_detail

inline constexpr std::array<std::uint8_t, 256> kUpperCase437 = cp437_upper_detail::BuildTable();

inline std::uint8_t UpperCase437(std::uint8_t c) { return kUpperCase437[c]; }
inline std::uint8_t UpperCase437(char c) { return kUpperCase437[static_cast<std::uint8_t>(c)]; }

// `text` in upper case, as the string scan reads the lines: typed in small
// letters, "café" is then found in "Café" and "CAFÉ" alike.
inline std::string Capitals437(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(UpperCase437(c));
  return out;
}

// Every code whose upper-case form is that of `c` (`c` among them).
inline std::span<const std::uint8_t> SameUpperCase437(std::uint8_t c) {
  static constexpr cp437_upper_detail::SameUpper kSame =
      cp437_upper_detail::BuildSameUpper(kUpperCase437);
  const std::uint8_t u = kUpperCase437[c];
  return {kSame.codes[u].data(), kSame.count[u]};
}

}  // namespace vexo
