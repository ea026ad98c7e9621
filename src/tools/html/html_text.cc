#include "tools/html/html_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/video/cp437.h"

namespace vexo::html {

namespace {

struct Reference {
  char32_t character;
  std::string_view text;
};
// clang-format off
constexpr Reference kReferences[] = {
    {U'&', "&amp;"}, {U'<', "&lt;"}, {U'>', "&gt;"}, {U'"', "&quot;"}, {U'\'', "&#39;"},
};
// clang-format on

// The text of every byte, made once from the glyph table: each text in one
// 8-byte slot, so that it is copied whole whatever its length.
class TextTable {
 public:
  static constexpr std::size_t kSlot = 8;  // more than the longest text of a byte

  TextTable() {
    for (int code = 0; code < 256; ++code) {
      std::string text;
      const char32_t glyph = platform::Cp437ToUnicode(static_cast<std::uint8_t>(code));
      for (const Reference& r : kReferences) {
        if (r.character == glyph) text = r.text;
      }
      if (text.empty()) platform::AppendUtf8(text, glyph);
      const auto i = static_cast<std::size_t>(code);
      lengths_[i] = static_cast<std::uint8_t>(text.copy(slots_[i].data(), kSlot - 1));
    }
  }
  std::string_view Of(std::uint8_t code) const { return {slots_[code].data(), lengths_[code]}; }
  // Whether the byte is its own text.
  bool Plain(std::uint8_t code) const {
    return lengths_[code] == 1 && static_cast<std::uint8_t>(slots_[code][0]) == code;
  }
  // Writes the text of `code` at `p` (kSlot bytes must be free there) and
  // gives the place after it.
  char* Put(char* p, std::uint8_t code) const {
    std::memcpy(p, slots_[code].data(), kSlot);
    return p + lengths_[code];
  }

 private:
  std::array<std::array<char, kSlot>, 256> slots_{};
  std::array<std::uint8_t, 256> lengths_{};
};

const TextTable& Table() {
  static const TextTable table;
  return table;
}

// Sixteen bytes compared at once (the compiler's vector types: one SSE2
// instruction a comparison on x86-64). Comparisons give 0 or -1 a byte.
using Bytes = signed char __attribute__((vector_size(16)));

// The bytes of `v` that are not their own HTML text, as a 16-bit mask (bit i
// for byte i). Bytes from 0x80 up are negative, and below 0x20 with the
// control codes in one comparison.
std::uint32_t SpecialMask(Bytes v, Bytes also) {
  const Bytes special = (v < 0x20) | (v == 0x7F) | (v == '&') | (v == '<') | (v == '>') |
                        (v == '"') | (v == '\'') | (v == also);
  std::uint64_t halves[2];
  std::memcpy(halves, &special, sizeof halves);
  // One bit a byte: the top bit of each byte of each half, gathered.
  constexpr std::uint64_t kTops = 0x8080808080808080ull, kGather = 0x0002040810204081ull;
  const auto low = static_cast<std::uint32_t>(((halves[0] & kTops) * kGather) >> 56);
  const auto high = static_cast<std::uint32_t>(((halves[1] & kTops) * kGather) >> 56);
  return low | high << 8;
}

}  // namespace

std::size_t PlainPrefix(std::string_view cp437, char also) {
  const char* p = cp437.data();
  const std::size_t n = cp437.size();
  // With no `also`, a byte that never occurs in a plain stretch stands in.
  Bytes extra;
  for (int i = 0; i < 16; ++i) extra[i] = static_cast<signed char>(also != 0 ? also : '&');
  std::size_t at = 0;
  for (; at + 16 <= n; at += 16) {
    Bytes v;
    std::memcpy(&v, p + at, sizeof v);
    if (const std::uint32_t mask = SpecialMask(v, extra)) {
      return at + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
  if (at < n) {
    // The tail, padded with a plain byte.
    Bytes v;
    for (int i = 0; i < 16; ++i) v[i] = 'a';
    std::memcpy(&v, p + at, n - at);
    if (const std::uint32_t mask = SpecialMask(v, extra)) {
      return at + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
  return n;
}

std::string_view TextOf(std::uint8_t code) { return Table().Of(code); }

void AppendText(std::string& out, std::string_view cp437) {
  const TextTable& table = Table();
  // Stretches that are their own text are copied whole; the bytes between
  // them are written into a buffer on the stack, and that appended at once.
  constexpr std::size_t kPiece = 256;
  char buffer[kPiece * TextTable::kSlot];
  while (!cp437.empty()) {
    const std::size_t plain = PlainPrefix(cp437);
    out.append(cp437.data(), plain);
    cp437.remove_prefix(plain);
    char* p = buffer;
    std::size_t i = 0;
    for (; i < cp437.size() && i < kPiece; ++i) {
      const auto code = static_cast<std::uint8_t>(cp437[i]);
      if (table.Plain(code)) break;
      p = table.Put(p, code);
    }
    out.append(buffer, static_cast<std::size_t>(p - buffer));
    cp437.remove_prefix(i);
  }
}

std::string Text(std::string_view cp437) {
  std::string out;
  AppendText(out, cp437);
  return out;
}

}  // namespace vexo::html
