// Fuzzes the button markup: any line of up to 255 bytes is parsed, drawn in a
// small window and stepped through button by button. Nothing may be written
// outside the window, no "~" may survive into the display form, and every
// heap block the buttons took must come back. The machine, the kit and the
// viewer are made once and reused, their heap given back between runs as
// between documents, so that a run costs what the markup costs.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "document/text_line.h"
#include "document/topic_index.h"
#include "kit/window_kit.h"
#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"
#include "platform/memory/stack_meter.h"
#include "platform/sound/speaker.h"
#include "platform/sound/speaker_unit.h"
#include "support/str255.h"
#include "viewer/button_actions.h"
#include "viewer/buttons.h"
#include "viewer/viewer.h"

namespace {

using namespace vexo;

// Boxes that show nothing; the fuzzed paths show no messages.
class QuietBoxes final : public Boxes {
 public:
  void ShowMessage(bool, std::string_view, std::string_view) override { std::abort(); }
  void WaitForAnyKey() override {}
  void ShowPleaseWait() override {}
  void HidePleaseWait() override {}
  bool PromptForText(std::string_view, int, int, Str255&) override { return false; }
  platform::DosError OpenTextFile(platform::TextFile&, std::string_view) override {
    return platform::DosError::kFileNotFound;
  }
  void CloseAllWindows() override {}
};

void CheckParse(std::string_view input) {
  static platform::Heap heap(1u << 16);
  heap.Reset();
  const std::size_t freeAtStart = heap.TotalFree();
  Str255 line(input);
  DocWindow window;
  ParseButtons(line, window, 1, heap);
  if (line.view().find('~') != std::string_view::npos) std::abort();
  for (const Button* b = window.firstButton; b != nullptr; b = b->next) {
    if (b->column < 1 || b->text().size() > line.size()) std::abort();
    if (b->isMenu) {
      for (int i = 1; i <= MenuItemCount(b->target()); ++i) (void)MenuItem(b->target(), i);
    }
  }
  FreeButtons(window, heap);
  if (heap.TotalFree() != freeAtStart) std::abort();
}

// Whether screens `a` and `b` hold the same cells outside the rectangle
// (left, top)-(right, bottom). The harness's own comparisons are left out of
// the coverage the fuzzer steers by: they are the same in every run and
// would cost more than the code under test.
__attribute__((no_sanitize("coverage"))) bool SameCellsOutside(const platform::TextScreen& a,
                                                               const platform::TextScreen& b,
                                                               int left, int top, int right,
                                                               int bottom) {
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int col = 1; col <= platform::kScreenColumns; ++col) {
      const bool inside = col >= left && col <= right && row >= top && row <= bottom;
      if (!inside && !(a.at(col, row) == b.at(col, row))) return false;
    }
  }
  return true;
}

// What a window needs to be drawn, made once.
struct DrawingRig {
  platform::HeadlessConsole console;
  platform::Machine machine{console};
  platform::Heap heap{1u << 20};
  platform::WindowKit kit{machine, heap};
  QuietBoxes boxes;
  TopicIndex index;
  platform::StackMeter stack;
  platform::SilentSpeaker silent;
  platform::SpeakerUnit speaker{silent, console};
  Viewer viewer{Viewer::Services{kit, boxes, heap, stack, index, speaker}};
};

void CheckDrawing(std::string_view input) {
  static DrawingRig rig;
  platform::Machine& machine = rig.machine;
  platform::Heap& heap = rig.heap;
  Viewer& viewer = rig.viewer;
  heap.Reset();
  viewer.ResetForDocument();

  const platform::TextScreen before = machine.screen();
  WindowSettings settings;
  settings.left = 30;
  settings.top = 10;
  settings.width = 12;
  settings.height = 3;
  if (viewer.OpenTextWindow(settings, "F") == nullptr) std::abort();
  DocWindow window;
  window.firstLine = window.topLine = MakeTextLine(input.substr(0, 255), heap);
  viewer.Redisplay(window);
  int count = 0;
  for (const Button* b = window.firstButton; b != nullptr; b = b->next) ++count;
  for (int i = 0; i <= count; ++i) viewer.NextButton(window);
  const platform::TextScreen& s = machine.screen();
  if (!SameCellsOutside(s, before, 30, 10, 30 + 12 + 1, 10 + 3 + 1)) std::abort();
  viewer.CloseTopWindow(window);
  // Closing gives back every cell the window covered.
  if (!SameCellsOutside(s, before, 0, 0, -1, -1)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckParse(input);
  CheckDrawing(input);
  return 0;
}
