#include "tools/html/line_html.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/document_format.h"
#include "kit/window_kit.h"
#include "tools/html/html_text.h"

namespace vexo::html {

namespace {

// An href the export made: only the characters of its page and fragment
// names. Anything else means document text reached a URL, which must never be.
constexpr std::array<bool, 256> kHrefCharacters = [] {
  std::array<bool, 256> ok{};
  for (unsigned char c = 0; c < 128; ++c) {
    ok[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '.' || c == '-' || c == '_' || c == '#';
  }
  return ok;
}();
void RequireOwnHref(std::string_view href) {
  for (char c : href) {
    if (!kHrefCharacters[static_cast<unsigned char>(c)]) {
      std::fputs("vexo: internal error: an href outside the site's own names\n", stderr);
      std::abort();
    }
  }
}

// Writes the runs of one row: opens and closes the link and attribute
// elements as the runs go by, nesting attribute spans inside links.
class RowWriter {
 public:
  RowWriter(std::string& out, std::uint8_t normal, std::bitset<256>& used)
      : out_(out), normal_(normal), used_(used), attr_(normal) {}

  // Cells `text` in `attr`, inside `link` (none: outside every link).
  void Run(std::string_view text, std::uint8_t attr, const ButtonLink* link) {
    if (text.empty()) return;
    if (link != link_) {
      CloseAttr();
      CloseLink();
      link_ = link;
      if (link_ != nullptr) OpenLink(*link_);
    }
    if (attr != attr_) {
      CloseAttr();
      if (attr != normal_) {
        out_.append("<span class=\"");
        AppendAttrClass(out_, attr);
        out_.append("\">");
        used_.set(attr);
      }
      attr_ = attr;
    }
    AppendText(out_, text);
  }
  // Closes whatever is open at the row's end.
  void Finish() {
    CloseAttr();
    CloseLink();
  }

 private:
  void CloseLink() {
    if (link_ != nullptr) out_.append(link_->kind == ButtonLink::Kind::kLink ? "</a>" : "</span>");
    link_ = nullptr;
  }
  void CloseAttr() {
    if (attr_ != normal_) out_.append("</span>");
    attr_ = normal_;
  }
  void OpenLink(const ButtonLink& link) {
    if (link.kind == ButtonLink::Kind::kLink) {
      out_.append("<a href=\"");
      out_.append(link.href);
      out_.append("\">");
    } else {
      out_.append("<span class=\"cmd\" title=\"");
      AppendText(out_, link.title);
      out_.append("\">");
    }
  }

  std::string& out_;
  std::uint8_t normal_;
  std::bitset<256>& used_;
  std::uint8_t attr_;                 // of the open attribute span; normal_ when none
  const ButtonLink* link_ = nullptr;  // of the open link element
};

}  // namespace

void AppendAttrClass(std::string& out, std::uint8_t attr, char lead) {
  constexpr char kHex[] = "0123456789abcdef";
  out += lead;
  out += kHex[attr >> 4];
  out += kHex[attr & 15];
}

// Records what each button of the row becomes, as the buttons are found.
class LineWriter::Links final : public ButtonSink {
 public:
  explicit Links(LineWriter& writer) : w_(writer) {}
  void Found(const Button& b) override {
    // An empty button takes no cell: it can be neither seen nor chosen.
    if (b.text().empty()) return;
    // The records of earlier rows are reused, their strings' room with them.
    if (w_.linksInUse_ == w_.links_.size()) w_.links_.emplace_back();
    LinkedCells& cells = w_.links_[w_.linksInUse_];
    cells.link.kind = ButtonLink::Kind::kText;
    w_.linker_.LinkFor(b, cells.link);
    if (cells.link.kind == ButtonLink::Kind::kText) return;
    if (cells.link.kind == ButtonLink::Kind::kLink) RequireOwnHref(cells.link.href);
    cells.first = b.column;
    cells.end = b.column + static_cast<int>(platform::FlexCells(b.text()));
    ++w_.linksInUse_;
  }

 private:
  LineWriter& w_;
};

void LineWriter::Append(std::string& out, std::string_view shown) {
  const std::size_t width = look_.width > 0 ? static_cast<std::size_t>(look_.width) : 0;
  // Most lines are plain text: no button, no attribute code, nothing that
  // HTML would read, no character beyond ASCII. They are their own HTML.
  const std::size_t plain = PlainPrefix(shown, '~');
  if (plain == shown.size()) {
    out.append(shown.data(), std::min(shown.size(), width));
    return;
  }
  const std::string_view rest = shown.substr(plain);
  const bool buttons = rest.find('~') != rest.npos;
  if (!buttons && platform::FirstFlexCode(rest) == rest.size()) {
    AppendText(out, shown.substr(0, std::min(shown.size(), width)));
    return;
  }
  AppendMarkedUp(out, shown, buttons);
}

void LineWriter::AppendMarkedUp(std::string& out, std::string_view shown, bool buttons) {
  const std::size_t width = look_.width > 0 ? static_cast<std::size_t>(look_.width) : 0;
  // The buttons as the window finds them, and what each becomes.
  char display[Str255::kMax];
  std::size_t size = std::min(shown.size(), Str255::kMax);
  std::memcpy(display, shown.data(), size);
  linksInUse_ = 0;
  if (buttons) {
    Links links(*this);
    size = ReduceButtons(display, size, 1, links);
  }
  const std::string_view view(display, size);

  // The cells go out in runs of one attribute inside one link (or none): a
  // run ends at an attribute code, where a link begins or ends, and at the
  // interior's right edge.
  const DisplayAttrs& a = look_.attrs;
  platform::FlexAttribute flex({a.normal, a.alternate, a.selected, a.button});
  RowWriter row(out, a.normal, used_);
  std::size_t cells = 0;
  std::size_t next = 0;  // the first link that does not end before the next cell
  std::size_t at = 0;
  std::size_t code = platform::FirstFlexCode(view);  // the next attribute code
  while (at < view.size() && cells < width) {
    if (at == code) {
      flex.Take(view[at]);
      ++at;
      code = at + platform::FirstFlexCode(view.substr(at));
      continue;
    }
    const std::size_t end = code;
    const int column = static_cast<int>(cells) + 1;
    while (next < linksInUse_ && links_[next].end <= column) ++next;
    const bool inside = next < linksInUse_ && links_[next].first <= column;
    std::size_t take = std::min(end - at, width - cells);
    if (next < linksInUse_) {
      const int boundary = inside ? links_[next].end : links_[next].first;
      take = std::min(take, static_cast<std::size_t>(boundary - column));
    }
    row.Run(view.substr(at, take), flex.attr(), inside ? &links_[next].link : nullptr);
    cells += take;
    at += take;
  }
  // A line shorter than the window is filled with blanks in the attribute it
  // ends in; in the text attribute the window's own background shows them.
  if (flex.attr() != a.normal && cells < width) {
    row.Run(std::string(width - cells, ' '), flex.attr(), nullptr);
  }
  row.Finish();
}

void AppendLineHtml(std::string& out, std::string_view shown, const LineLook& look,
                    ButtonLinker& linker, std::bitset<256>& used) {
  LineWriter(look, linker, used).Append(out, shown);
}

}  // namespace vexo::html
