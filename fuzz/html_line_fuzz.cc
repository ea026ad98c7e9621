// Fuzzes the line-to-HTML conversion of the HTML export: any line of up to
// 255 bytes, in a window of any width and any colours, with buttons of every
// kind made links, tooltips or text. The output must be well formed: only the
// writer's own elements (<a href>, <span class>, <span class title>), each
// closed in the order opened; text made only of characters and the five
// character references, with no control character and as valid UTF-8; hrefs
// only of the site's own names; no more visible characters than the window
// is wide.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_format.h"
#include "tools/html/line_html.h"
#include "viewer/buttons.h"

namespace {

using namespace vexo;

[[noreturn]] void Broken() { std::abort(); }

// Each kind of button becomes what the export makes of it: a topic or menu
// a link, a command a tooltip with its text, the others text.
class KindLinker final : public html::ButtonLinker {
 public:
  void LinkFor(const Button& b, html::ButtonLink& link) override {
    if (b.isProgram) {
      link.kind = html::ButtonLink::Kind::kTitled;
      link.title.assign(b.target());
    } else if (b.isMenu) {
      link.kind = html::ButtonLink::Kind::kLink;
      link.href = "#m" + std::to_string(++menus_);
    } else if (b.isIndex || b.isMainWindow || b.isTopicRef || b.text().size() % 2 == 0) {
      link.kind = html::ButtonLink::Kind::kLink;
      link.href = "t0007.html";
    }
  }

 private:
  int menus_ = 0;
};

// Reads the output as the HTML tokenizer would and checks it as above.
class WellFormed {
 public:
  explicit WellFormed(std::string_view html) : s_(html) {}

  // The number of characters shown (outside tags, a reference counting one).
  std::size_t Check() {
    while (at_ < s_.size()) {
      if (s_[at_] == '<') {
        Tag();
      } else if (s_[at_] == '>') {
        Broken();
      } else {
        TextCharacter();
        ++shown_;
      }
    }
    if (!open_.empty()) Broken();
    return shown_;
  }

 private:
  bool Take(std::string_view word) {
    if (s_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  void Expect(std::string_view word) {
    if (!Take(word)) Broken();
  }
  void Tag() {
    if (Take("</a>")) return Close("a");
    if (Take("</span>")) return Close("span");
    if (Take("<a href=\"")) {
      for (const std::string& open : open_) {
        if (open == "a") Broken();  // links do not nest
      }
      Href();
      Expect("\">");
      open_.push_back("a");
      return;
    }
    if (Take("<span class=\"cmd\" title=\"")) {
      while (at_ < s_.size() && s_[at_] != '"') TextCharacter();
      Expect("\">");
      open_.push_back("span");
      return;
    }
    Expect("<span class=\"a");
    for (int i = 0; i < 2; ++i) {
      if (at_ >= s_.size() || std::string_view("0123456789abcdef").find(s_[at_]) == s_.npos) {
        Broken();
      }
      ++at_;
    }
    Expect("\">");
    open_.push_back("span");
  }
  void Close(const char* name) {
    if (open_.empty() || open_.back() != name) Broken();
    open_.pop_back();
  }
  void Href() {
    std::size_t start = at_;
    while (at_ < s_.size() && s_[at_] != '"') {
      const char c = s_[at_++];
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '#')) Broken();
    }
    if (at_ == start) Broken();
  }
  // One character of text: a reference, or a UTF-8 character that is not a
  // control character and means nothing to HTML.
  void TextCharacter() {
    if (s_[at_] == '&') {
      for (std::string_view ref : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"}) {
        if (Take(ref)) return;
      }
      Broken();
    }
    const auto c = static_cast<unsigned char>(s_[at_]);
    if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '"' || c == '\'') Broken();
    std::size_t length = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
    if (length == 0 || at_ + length > s_.size()) Broken();
    char32_t u = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto b = static_cast<unsigned char>(s_[at_ + k]);
      if ((b & 0xC0) != 0x80) Broken();
      u = (u << 6) | (b & 0x3F);
    }
    if ((u >= 0x80 && u < 0xA0) || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) Broken();
    at_ += length;
  }

  std::string_view s_;
  std::size_t at_ = 0;
  std::size_t shown_ = 0;
  std::vector<std::string> open_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  html::LineLook look;
  look.attrs = DisplayAttrs{data[0], data[1], data[2], data[3]};
  look.width = data[4] % 80;
  std::string_view line(reinterpret_cast<const char*>(data) + 5, size - 5);
  line = line.substr(0, std::min<std::size_t>(line.size(), Str255::kMax));
  // The line as a section holds it (stored form), shown as the window shows it.
  const Str255 shown = DetabLine(line);

  std::string out;
  KindLinker linker;
  std::bitset<256> used;
  html::AppendLineHtml(out, shown.view(), look, linker, used);
  if (WellFormed(out).Check() > static_cast<std::size_t>(look.width)) Broken();
  if (used.test(look.attrs.normal)) Broken();  // the window's own text needs no class
  return 0;
}
