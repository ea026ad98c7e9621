#include "tools/html/html_text.h"

#include <emmintrin.h>  // SSE2 is part of every x86-64 processor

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

// Whether each byte is its own HTML text (as the table makes it), for texts
// shorter than sixteen bytes.
constexpr std::array<bool, 256> kOwnText = [] {
  std::array<bool, 256> own{};
  for (int c = 0x20; c < 0x7F; ++c) own[static_cast<std::size_t>(c)] = true;
  for (char c : {'&', '<', '>', '"', '\''}) own[static_cast<unsigned char>(c)] = false;
  return own;
}();

// The bytes of the sixteen at `p` that are not their own HTML text, or are
// `also`, a bit each. Bytes from 0x80 up compare as negative, so one
// comparison finds them and the control codes below 0x20 together.
unsigned SpecialMask(const char* p, __m128i also) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i special = _mm_or_si128(
      _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F))),
                   _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8('<')))),
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8('"'))),
                   _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\'')), _mm_cmpeq_epi8(v, also))));
  return static_cast<unsigned>(_mm_movemask_epi8(special));
}

}  // namespace

std::size_t PlainPrefix(std::string_view cp437, char also) {
  const char* p = cp437.data();
  const std::size_t n = cp437.size();
  if (n < 16) {
    std::size_t at = 0;
    while (at < n && kOwnText[static_cast<unsigned char>(p[at])] && (also == 0 || p[at] != also)) {
      ++at;
    }
    return at;
  }
  // With no `also`, a byte that is never plain stands in for it.
  const __m128i extra = _mm_set1_epi8(also != 0 ? also : '&');
  std::size_t at = 0;
  for (; at + 16 <= n; at += 16) {
    if (const unsigned mask = SpecialMask(p + at, extra)) {
      return at + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
  if (at == n) return n;
  // The last sixteen bytes, of which the first were looked at already.
  if (const unsigned mask = SpecialMask(p + n - 16, extra) >> (16 - (n - at))) {
    return at + static_cast<std::size_t>(__builtin_ctz(mask));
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
  while (true) {
    const std::size_t plain = PlainPrefix(cp437);
    out.append(cp437.data(), plain);
    cp437.remove_prefix(plain);
    if (cp437.empty()) return;
    char* p = buffer;
    std::size_t i = 0;
    for (; i < cp437.size() && i < kPiece; ++i) {
      const auto code = static_cast<std::uint8_t>(cp437[i]);
      if (table.Plain(code)) break;
      p = table.Put(p, code);
    }
    out.append(buffer, static_cast<std::size_t>(p - buffer));
    cp437.remove_prefix(i);
    if (cp437.empty()) return;
  }
}

std::string Text(std::string_view cp437) {
  std::string out;
  AppendText(out, cp437);
  return out;
}

}  // namespace vexo::html
