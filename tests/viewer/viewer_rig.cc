/*
 * Drives a real viewer on the headless console: a test queues its keys, runs a document, then
 * reads the snapshots and boxes left behind. The constructor wires the services and answers
 * message boxes itself, so they use up no scripted key. Running a document stores the text in the
 * rig's own temporary directory, indexes it, builds the main window, starts the session and runs
 * the MAIN section until the keys close it. The destructor removes the directory.
 */
#include "viewer_rig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "document/section_loader.h"

namespace vexo::test {

namespace {
// The process id separates test programs running side by side, the atomic counter separates rigs
// within one of them.
std::filesystem::path FreshDir() {
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("vexo_viewer_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::create_directories(dir);
  return dir;
}

// The box's two message lines sit on its interior rows 2 and 4.
std::string BoxLine(const platform::TextScreen& s, int interiorRow) {
  std::string row = RowBytes(s, box_layout::kMessageTop + interiorRow, box_layout::kMessageLeft + 1,
                             box_layout::kMessageRight - 1);
  // A blank row has no first character; without this return substr would be called with npos and
  // throw.
  std::size_t first = row.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return row.substr(first, row.find_last_not_of(' ') - first + 1);
}
}  // namespace

ViewerRig::ViewerRig(ViewerLimits limits)
    : viewer(Viewer::Services{kit, boxes, heap, stack, index, speakerUnit}, limits),
      dir_(FreshDir()) {
  stack.RecordBase();
  kit.SetFrameChars(platform::kDoubleFrameChars);
  viewer.SetCommands(&probe);
  // A box records what it shows and is dismissed without taking a scripted key.
  boxes.SetCommandReader([this] {
    const platform::TextScreen& s = machine.screen();
    shownBoxes.push_back(ShownBox{BoxLine(s, 2), BoxLine(s, 4), viewer.openWindowCount});
    return platform::KeyCode{0};
  });
}

ViewerRig::~ViewerRig() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void ViewerRig::MakeMainWindow() {
  viewer.ResetForDocument();
  boxes.SetMessageWindow(kit.MakeWindow(MessageBoxes::MessageWindowLayout()));
  platform::WindowLayout layout;
  layout.windowAttr = 0x1E;
  layout.frameAttr = 0x1B;
  layout.headerAttr = 0x1C;
  layout.header = kMainTitle;
  platform::KitWindow* main = kit.MakeWindow(layout);
  kit.DisplayWindow(main);
  viewer.SetMainWindow(main);
  viewer.PushDisplayAttrs();
  viewer.SetDisplayAttrs(DisplayAttrs{0x1E, 0x1B, 0x6F, 0x0E});
}

void ViewerRig::RunDocument(std::string_view text) {
  const std::filesystem::path doc = Path("doc.txt");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened for reading.
  std::ofstream(doc, std::ios::binary) << text;
  platform::TextFile file;
  ASSERT_EQ(file.Open(doc.string()), platform::DosError::kNone);
  BuildTopicIndex(index, file, boxes, heap);
  MakeMainWindow();
  viewer.StartSession(file);
  file.Rewind();
  SectionList main = LoadSection(file, "MAIN", viewer.session().settings, boxes, heap);
  viewer.RunWindow(main.first);
  viewer.EndSession();
}

void ViewerRig::OpenPlainWindow(const WindowSettings& settings) {
  MakeMainWindow();
  viewer.OpenTextWindow(settings, "T");
}

TextLine* ViewerRig::MakeLines(const std::vector<std::string>& lines) {
  SectionList list;
  for (const std::string& l : lines) AppendTextLine(list, MakeTextLine(l, heap));
  return list.first;
}

}  // namespace vexo::test
