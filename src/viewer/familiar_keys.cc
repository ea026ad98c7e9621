// The commands behind the keys readers bring from other programs (End, the
// mouse wheel), and how buttons stand out on a terminal without colours.

#include "document/document_format.h"
#include "viewer/viewer.h"

namespace vexo {

namespace keycode = platform::keycode;

namespace {
constexpr int kLinesPerNotch = 3;
}

void Viewer::ScrollToBottom(DocWindow& window) {
  window.visibleRows = InteriorRows();
  if (window.firstLine == nullptr || window.visibleRows == 0) return;
  TextLine* last = window.firstLine;
  while (last->next != nullptr) last = last->next;
  // Back from the last line until the rows are full; "." lines take no row.
  TextLine* top = last;
  std::uint16_t rows = IsDirective(top->text()) ? 0 : 1;
  while (top->prev != nullptr && rows < window.visibleRows) {
    top = top->prev;
    if (!IsDirective(top->text())) ++rows;
  }
  if (top == window.topLine) return;
  window.topLine = top;
  Redisplay(window);
}

std::optional<KeyCode> Viewer::WheelCommand(std::uint16_t word) {
  const platform::KitWindow* w = kit_.CurrentWindow();
  if (w == nullptr) return std::nullopt;
  const platform::Machine& m = machine();
  const int frame = w->framed() ? 1 : 0;
  const bool over =
      m.MouseCol() >= w->interiorLeft() - frame && m.MouseCol() <= w->interiorRight() + frame &&
      m.MouseRow() >= w->interiorTop() - frame && m.MouseRow() <= w->interiorBottom() + frame;
  if (!over) return std::nullopt;
  wheelCode_ = word == platform::kWheelUpCode ? keycode::kUp : keycode::kDown;
  wheelRepeat_ = kLinesPerNotch - 1;
  return wheelCode_;
}

void Viewer::MarkButtonEmphasis() {
  platform::Machine& m = machine();
  m.SetEmphasis(attrs_.selected, platform::Emphasis::kReverse);
  if (attrs_.button != attrs_.normal) m.SetEmphasis(attrs_.button, platform::Emphasis::kUnderline);
}

}  // namespace vexo
