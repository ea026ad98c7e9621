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

}  // namespace

std::string_view TextOf(std::uint8_t code) { return Table().Of(code); }

void AppendText(std::string& out, std::string_view cp437) {
  const TextTable& table = Table();
  // Written into a buffer on the stack, and that appended at once: one
  // growth of `out` for each piece instead of one for each character.
  constexpr std::size_t kPiece = 256;
  char buffer[kPiece * TextTable::kSlot];
  while (!cp437.empty()) {
    const std::string_view piece = cp437.substr(0, std::min(cp437.size(), kPiece));
    char* p = buffer;
    for (char c : piece) p = table.Put(p, static_cast<std::uint8_t>(c));
    out.append(buffer, static_cast<std::size_t>(p - buffer));
    cp437.remove_prefix(piece.size());
  }
}

std::string Text(std::string_view cp437) {
  std::string out;
  AppendText(out, cp437);
  return out;
}

}  // namespace vexo::html
