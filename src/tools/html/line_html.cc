#include "tools/html/line_html.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/document_format.h"
#include "kit/window_kit.h"
#include "tools/html/html_text.h"

namespace vexo::html {

namespace {

bool IsAttrSwitch(char c) { return c >= 1 && c <= 3; }

std::size_t ShownCells(std::string_view text) {
  std::size_t cells = 0;
  for (char c : text) cells += IsAttrSwitch(c) ? 0 : 1;
  return cells;
}

// An href the export made: only the characters of its page and fragment
// names. Anything else means document text reached a URL, which must never be.
void RequireOwnHref(std::string_view href) {
  for (char c : href) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_' || c == '#';
    if (!ok) {
      std::fputs("vexo: internal error: an href outside the site's own names\n", stderr);
      std::abort();
    }
  }
}

// A button's cells on the row: columns first .. end - 1.
struct LinkedCells {
  int first, end;
  ButtonLink link;
};

// Writes the runs of one row: opens and closes the link and attribute
// elements as the cells go by, nesting attribute spans inside links.
class RowWriter {
 public:
  RowWriter(std::string& out, std::uint8_t normal, std::bitset<256>& used)
      : out_(out), normal_(normal), used_(used), attr_(normal) {}

  void Cell(char ch, std::uint8_t attr, const ButtonLink* link) {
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
    out_.append(TextOf(static_cast<std::uint8_t>(ch)));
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
      RequireOwnHref(link.href);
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

void AppendLineHtml(std::string& out, std::string_view stored, const LineLook& look,
                    ButtonLinker& linker, platform::Heap& heap, std::bitset<256>& used) {
  const std::size_t width = look.width > 0 ? static_cast<std::size_t>(look.width) : 0;
  Str255 shown = DetabLine(stored);
  std::string_view view = shown.view();
  // Most lines are plain text: no button, no attribute code.
  if (view.find('~') == view.npos &&
      std::find_if(view.begin(), view.end(), IsAttrSwitch) == view.end()) {
    AppendText(out, view.substr(0, std::min(view.size(), width)));
    return;
  }

  // The buttons as the window finds them, and what each becomes.
  std::vector<LinkedCells> links;
  if (view.find('~') != view.npos) {
    DocWindow window;
    ParseButtons(shown, window, 1, heap);
    for (const Button* b = window.firstButton; b != nullptr; b = b->next) {
      // An empty button takes no cell: it can be neither seen nor chosen.
      if (b->text().empty()) continue;
      ButtonLink link = linker.LinkFor(*b);
      if (link.kind == ButtonLink::Kind::kText) continue;
      links.push_back(
          {b->column, b->column + static_cast<int>(ShownCells(b->text())), std::move(link)});
    }
    FreeButtons(window, heap);
    view = shown.view();
  }

  const DisplayAttrs& a = look.attrs;
  platform::FlexAttribute flex({a.normal, a.alternate, a.selected, a.button});
  RowWriter row(out, a.normal, used);
  std::size_t cells = 0;
  std::size_t next = 0;  // the first link that does not end before the cell
  for (char ch : view) {
    if (flex.Take(ch)) continue;
    if (cells == width) break;
    const int column = static_cast<int>(++cells);
    while (next < links.size() && links[next].end <= column) ++next;
    const ButtonLink* link =
        next < links.size() && links[next].first <= column ? &links[next].link : nullptr;
    row.Cell(ch, flex.attr(), link);
  }
  // A line shorter than the window is filled with blanks in the attribute it
  // ends in; in the text attribute the window's own background shows them.
  if (flex.attr() != a.normal) {
    for (; cells < width; ++cells) row.Cell(' ', flex.attr(), nullptr);
  }
  row.Finish();
}

}  // namespace vexo::html
