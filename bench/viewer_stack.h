#pragma once
// Shared by the viewer benchmarks: a document section of prose with buttons,
// and the viewer with its full-screen main window over it, put together as
// the shell does, on any console.

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/silent_boxes.h"
#include "document/section_loader.h"
#include "document/topic_index.h"
#include "kit/window_kit.h"
#include "platform/console.h"
#include "platform/dos/text_file.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"
#include "platform/memory/stack_meter.h"
#include "platform/sound/speaker.h"
#include "platform/sound/speaker_unit.h"
#include "shell/message_boxes.h"
#include "viewer/viewer.h"

namespace vexo::bench {

inline constexpr std::string_view kMainTitle = "\"Vexo\" for HyperText Applications";

// Lines of documentation prose of 60 to 78 characters: words, now and then an
// indented line, and about one line in six with a button.
inline std::string SectionText(std::size_t lines) {
  static const char* const kWords[] = {
      "the",   "window", "topic",   "button", "memory",  "section", "screen", "colour",
      "press", "Enter",  "to",      "open",   "a",       "list",    "of",     "files",
      "and",   "then",   "choose",  "one",    "printer", "search",  "index",  "text",
      "with",  "its",    "default", "value",  "is",      "shown",   "below",  "in"};
  static const char* const kButtons[] = {"~Setup~", "~See the index~", "~Printer settings~",
                                         "~Colours~"};
  constexpr std::string_view kFill = "documentation";
  std::mt19937 rng(2024);
  std::string out;
  out.reserve(lines * 72);
  std::string line;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t target = 60 + rng() % 19;
    line.clear();
    if (rng() % 10 == 0) line = "    ";
    const bool button = rng() % 6 == 0;
    std::size_t buttonAt = button ? rng() % 6 : 99;
    for (std::size_t word = 0;; ++word) {
      std::string_view token = word == buttonAt ? kButtons[rng() % std::size(kButtons)]
                                                : kWords[rng() % std::size(kWords)];
      if (line.size() + token.size() + 3 > target) break;
      line += token;
      line += rng() % 12 == 0 ? ", " : " ";
    }
    // Filled up to exactly the target length with a cut word and a full stop.
    line += kFill.substr(0, std::min(kFill.size(), target - line.size() - 1));
    line.append(target - line.size() - 1, 'e');
    line += '.';
    out += line;
    out += '\n';
  }
  out += ".END: MAIN\n";
  return out;
}

// The machine, kit, boxes and viewer as the shell puts them together, with the
// full-screen main window showing a document's MAIN section, in a heap of
// `heapBytes`.
struct ViewerStack {
  explicit ViewerStack(platform::Console& console, std::size_t heapBytes = 64u << 20)
      : machine(console),
        heap(heapBytes),
        speakerUnit(speaker, console),
        viewer(Viewer::Services{kit, boxes, heap, stack, index, speakerUnit}) {
    // A message box would wait for a key: counted and dismissed at once.
    boxes.SetCommandReader([this] {
      ++messages;
      return platform::KeyCode{0};
    });
  }

  // Opens the main screen and loads the document's MAIN section into it; the
  // first page is drawn but not presented yet.
  bool Load(const std::string& path) {
    viewer.ResetForDocument();
    boxes.SetMessageWindow(kit.MakeWindow(MessageBoxes::MessageWindowLayout()));
    platform::WindowLayout layout;
    layout.left = 1;
    layout.top = 1;
    layout.right = platform::kScreenColumns;
    layout.bottom = platform::kScreenRows;
    layout.windowAttr = 0x1E;
    layout.frameAttr = 0x1B;
    layout.headerAttr = 0x1C;
    layout.header = kMainTitle;
    platform::KitWindow* main = kit.MakeWindow(layout);
    if (main == nullptr || !kit.DisplayWindow(main)) return false;
    viewer.SetMainWindow(main);
    viewer.PushDisplayAttrs();
    viewer.SetDisplayAttrs(DisplayAttrs{0x1E, 0x1B, 0x6F, 0x0E});
    if (file.Open(path) != platform::DosError::kNone) return false;
    viewer.StartSession(file);
    file.Rewind();
    SectionList section = LoadSection(file, "MAIN", viewer.session().settings, boxes, heap);
    window.firstLine = window.topLine = section.first;
    for (TextLine* l = section.first; l != nullptr; l = l->next) nodes.push_back(l);
    viewer.Redisplay(window);
    return messages == 0 && !nodes.empty() && main->interiorWidth() == 78 &&
           main->interiorHeight() == 23;
  }

  platform::Machine machine;
  platform::Heap heap;
  platform::WindowKit kit{machine, heap};
  MessageBoxes boxes{kit};
  TopicIndex index;
  platform::StackMeter stack;
  platform::SilentSpeaker speaker;
  platform::SpeakerUnit speakerUnit;
  Viewer viewer;
  platform::TextFile file;
  DocWindow window;
  std::vector<TextLine*> nodes;  // the section's lines in order, to set positions quickly
  int messages = 0;
};

}  // namespace vexo::bench
