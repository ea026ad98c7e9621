#pragma once
// A viewer on the headless console, with the real window kit and message
// boxes, for driving documents with scripted keys and reading the screen.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/screen_text.h"
#include "document/topic_index.h"
#include "kit/window_kit.h"
#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"
#include "platform/memory/stack_meter.h"
#include "platform/sound/speaker.h"
#include "platform/sound/speaker_unit.h"
#include "shell/message_boxes.h"
#include "viewer/viewer.h"

namespace vexo::test {

inline constexpr std::string_view kMainTitle = "\"Vexo\" for HyperText Applications";

// Stands in for the subsystems the viewer hands commands to: F4 (the status
// window) takes a snapshot of what the user sees and of the free heap; button
// sounds are recorded.
class Probe final : public ViewerCommands {
 public:
  struct Snapshot {
    platform::TextScreen screen;
    int windows = 0;
    std::string topic;
    std::size_t heapFree = 0;
  };
  void ShowStatusWindow(Viewer& v) override {
    snaps.push_back(Snapshot{v.machine().screen(), v.openWindowCount, v.currentTopicName.str(),
                             v.heap().TotalFree()});
  }
  void PlayButtonSound(Viewer&, const Button& b) override { sounds.push_back(b.sound); }
  platform::KeyCode ShowCommandMenu(Viewer&) override { return menuReply; }

  std::vector<Snapshot> snaps;
  platform::KeyCode menuReply = 0;
  std::vector<int> sounds;
};

class ViewerRig {
 public:
  // A message box as it stood on the screen while it waited for its key.
  struct ShownBox {
    std::string line1, line2;
    int windows = 0;
  };

  explicit ViewerRig(ViewerLimits limits = {});
  ~ViewerRig();

  // Writes `text` as the document file (lines end with LF), indexes it and runs
  // its main window until it closes, as the shell does.
  void RunDocument(std::string_view text);
  // Makes the main window and a topic window of `settings` over it, for tests
  // that call the window operations directly.
  void OpenPlainWindow(const WindowSettings& settings);
  // A line list made of `lines`.
  TextLine* MakeLines(const std::vector<std::string>& lines);
  std::filesystem::path Path(std::string_view name) const { return dir_ / std::string(name); }

  platform::HeadlessConsole console;
  platform::Machine machine{console};
  platform::Heap heap{8u << 20};
  platform::WindowKit kit{machine, heap};
  MessageBoxes boxes{kit};
  TopicIndex index;
  platform::StackMeter stack;
  platform::RecordingSpeaker speaker{console};
  platform::SpeakerUnit speakerUnit{speaker, console};
  Viewer viewer;
  Probe probe;
  std::vector<ShownBox> shownBoxes;

 private:
  void MakeMainWindow();
  std::filesystem::path dir_;
};

// Interior text of the window whose frame corners are given, one line a row.
inline std::string Interior(const platform::TextScreen& s, int left, int top, int right,
                            int bottom) {
  return RectText(s, left + 1, top + 1, right - 1, bottom - 1);
}

}  // namespace vexo::test
