#pragma once
// One text line of a topic window as HTML: the line as the window draws it
// (tabs expanded, each button reduced to its shown text by the reader's own
// ParseButtons, the codes 1 to 3 switching the attribute as the flexible
// write does, cut at the interior width), with each button made what the
// page makes of it: a link, a text with a tooltip, or text alone.
//
// Everything the line holds goes out as HTML text (html_text.h); the markup
// around it is the writer's own: <span class="aXX"> for a run in another
// attribute than the window's text, <a href="..."> for a link and
// <span class="cmd" title="..."> for a text with a tooltip.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/buttons.h"
#include "viewer/text_window.h"

namespace vexo::html {

// What one button becomes on the page.
struct ButtonLink {
  enum class Kind : std::uint8_t { kText, kLink, kTitled };
  Kind kind = Kind::kText;
  // kLink: a page of the site or a fragment of this page, made by the export
  // from numbers alone: only letters, digits, ".", "-", "_" and "#" (checked).
  std::string href;
  // kTitled: CP437 text shown as the tooltip (written as HTML text).
  std::string title;
};

// Decides what each button of a line becomes: called once for each button
// that shows any text, in the order of the line, before the line is written.
class ButtonLinker {
 public:
  virtual ~ButtonLinker() = default;
  // Makes `link` (given as kText, its strings holding anything) what
  // `button` becomes; its strings are reused from button to button.
  virtual void LinkFor(const Button& button, ButtonLink& link) = 0;
};

// How the window writes its lines.
struct LineLook {
  DisplayAttrs attrs;  // attrs.normal is the window's text attribute
  int width = 78;      // interior columns; a line is cut there
};

// The class of an attribute's colours: "a" and its two hex digits ("a1e");
// with another `lead`, the class of another use of the attribute ("s1e").
void AppendAttrClass(std::string& out, std::uint8_t attr, char lead = 'a');

// Writes the rows of one window. The scratch it needs is kept from row to
// row, so that a row allocates nothing of its own.
class LineWriter {
 public:
  // Every attribute a row uses besides the window's own text attribute is
  // marked in `used`.
  LineWriter(const LineLook& look, ButtonLinker& linker, std::bitset<256>& used)
      : look_(look), linker_(linker), used_(used) {}

  // Appends the row of the line `shown` (in shown form: tabs expanded, as
  // ShownForm gives it), without a line end.
  void Append(std::string& out, std::string_view shown);

 private:
  // A button's cells on the row: columns first .. end - 1.
  struct LinkedCells {
    int first, end;
    ButtonLink link;
  };
  class Links;
  // A row with attribute codes or, when `buttons`, a "~".
  void AppendMarkedUp(std::string& out, std::string_view shown, bool buttons);

  LineLook look_;
  ButtonLinker& linker_;
  std::bitset<256>& used_;
  std::vector<LinkedCells> links_;
  std::size_t linksInUse_ = 0;
};

// One row, as LineWriter writes it.
void AppendLineHtml(std::string& out, std::string_view shown, const LineLook& look,
                    ButtonLinker& linker, std::bitset<256>& used);

}  // namespace vexo::html
