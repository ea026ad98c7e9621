#include "tools/html/html_text.h"

#include <array>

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

// The text of every byte, made once from the glyph table.
class TextTable {
 public:
  TextTable() {
    for (int code = 0; code < 256; ++code) {
      std::string text;
      const char32_t glyph = platform::Cp437ToUnicode(static_cast<std::uint8_t>(code));
      for (const Reference& r : kReferences) {
        if (r.character == glyph) text = r.text;
      }
      if (text.empty()) platform::AppendUtf8(text, glyph);
      Entry& e = entries_[static_cast<std::size_t>(code)];
      e.length = static_cast<std::uint8_t>(text.copy(e.bytes, sizeof e.bytes));
      e.same = text.size() == 1 && text[0] == static_cast<char>(code);
    }
  }
  std::string_view Of(std::uint8_t code) const {
    const Entry& e = entries_[code];
    return {e.bytes, e.length};
  }
  // Whether the byte is its own text (printable ASCII that means nothing to HTML).
  bool Same(std::uint8_t code) const { return entries_[code].same; }

 private:
  struct Entry {
    char bytes[7];
    std::uint8_t length;
    bool same;
  };
  std::array<Entry, 256> entries_{};
};

const TextTable& Table() {
  static const TextTable table;
  return table;
}

}  // namespace

std::string_view TextOf(std::uint8_t code) { return Table().Of(code); }

void AppendText(std::string& out, std::string_view cp437) {
  const TextTable& table = Table();
  // Runs of bytes that are their own text go in at once.
  std::size_t i = 0;
  while (i < cp437.size()) {
    std::size_t run = i;
    while (run < cp437.size() && table.Same(static_cast<std::uint8_t>(cp437[run]))) ++run;
    out.append(cp437.substr(i, run - i));
    if (run == cp437.size()) break;
    out.append(table.Of(static_cast<std::uint8_t>(cp437[run])));
    i = run + 1;
  }
}

std::string Text(std::string_view cp437) {
  std::string out;
  AppendText(out, cp437);
  return out;
}

}  // namespace vexo::html
