// The printer's status byte and its messages, the destinations' status; the
// status window's refusal when its window cannot be made, and the help key
// while it waits.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "commands/export_window.h"
#include "commands/output_commands.h"
#include "commands/status_window.h"
#include "common/recording_boxes.h"
#include "platform/dos/clock.h"
#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/printer/printer.h"
#include "platform/sound/speaker.h"
#include "platform/sound/speaker_unit.h"
#include "shell/message_boxes.h"
#include "viewer/viewer.h"

namespace vexo {
namespace {

namespace bit = platform::printer_status;

TEST(PrinterStatus, MessagesFromTheStatusByte) {
  struct Case {
    std::uint8_t status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {bit::kIoError, "Printer is NOT Selected"},                   // busy, error
      {bit::kIoError | bit::kNotBusy, "Printer is NOT turned On"},  // error alone
      {bit::kSelected | bit::kOutOfPaper, "Printer Cable is NOT connected"},
      {bit::kReady, ""},
      {bit::kReady | bit::kOutOfPaper, ""},
      {bit::kIoError | bit::kSelected, ""},
      {0x00, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrinterStatusOf(c.status).message.str(), c.message) << int(c.status);
  }
  const PrinterStatus s = PrinterStatusOf(bit::kTimeOut | bit::kIoError | bit::kOutOfPaper);
  EXPECT_TRUE(s.timeOut && s.ioError && s.outOfPaper && s.busy && !s.selected);
  // This platform's own bytes say what they stand for.
  EXPECT_EQ(PrinterStatusOf(bit::kSwitchedOff).message.str(), "Printer is NOT turned On");
  EXPECT_EQ(PrinterStatusOf(bit::kNotAccepting).message.str(), "Printer is NOT Selected");
}

TEST(PrinterStatus, ParallelPortLines) {
  // Lines as Linux reads them: not busy, selected, no error (error line high).
  EXPECT_EQ(platform::StatusOfPortLines(0x80 | 0x10 | 0x08 | 0x40), bit::kReady);
  // Switched off: the error line low, not busy.
  EXPECT_EQ(platform::StatusOfPortLines(0x80 | 0x40), bit::kSwitchedOff);
  // No cable: busy, selected and paper out floating high.
  EXPECT_EQ(PrinterStatusOf(platform::StatusOfPortLines(0x10 | 0x20 | 0x08 | 0x40)).message.str(),
            "Printer Cable is NOT connected");
}

TEST(PrinterStatus, PathDestinations) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("vexo_printer_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "print.out").string();
  struct Case {
    std::string path;
    std::uint8_t status;
  };
  const std::vector<Case> cases = {
      {file, bit::kReady},  // made on the first job
      {(dir / "no/folder/x").string(), bit::kSwitchedOff},
      {"/dev/lp9", bit::kSwitchedOff},     // no such device
      {dir.string(), bit::kNotAccepting},  // there, but takes no job
      {"/dev/null", bit::kReady},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::MakePrinter(c.path)->Status(), c.status) << c.path;

  auto printer = platform::MakePrinter(file);
  EXPECT_TRUE(printer->Print("one\f\r\n").ok);
  EXPECT_TRUE(printer->Print("two").ok);  // jobs are appended
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "one\f\r\ntwo");
  // A named pipe nobody reads: refused at once, never waited on.
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(platform::MakePrinter(fifo)->Status(), bit::kSwitchedOff);
  EXPECT_FALSE(platform::MakePrinter(fifo)->Print("x").ok);
  EXPECT_EQ(WriteExportFile(fifo, "T", nullptr), "No such device or address");
  const platform::PrintResult full = platform::MakePrinter("/dev/full")->Print("x");
  EXPECT_FALSE(full.ok);
  EXPECT_EQ(full.reason, "/dev/full: No space left on device");
  std::filesystem::remove_all(dir);
}

TEST(PrinterStatus, CommandDestination) {
  const auto out =
      std::filesystem::temp_directory_path() / ("vexo_printer_cmd_" + std::to_string(::getpid()));
  auto printer = platform::MakePrinter("|cat > '" + out.string() + "'");
  EXPECT_EQ(printer->Status(), bit::kReady);
  EXPECT_TRUE(printer->Print(std::string(200000, 'p')).ok);  // more than a pipe holds
  EXPECT_EQ(std::filesystem::file_size(out), 200000u);
  std::filesystem::remove(out);
  // A command that stops reading at once and fails: its words, not a lost program.
  const platform::PrintResult r =
      platform::MakePrinter("|echo 'no paper today' >&2; exit 3")->Print(std::string(1 << 20, 'x'));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.reason, "no paper today");
}

TEST(StatusWindow, AWindowThatCannotBeMadeIsAnInternalError) {
  platform::HeadlessConsole console;
  platform::Machine machine(console);
  platform::Heap heap(64u << 10);
  platform::WindowKit kit(machine, heap);
  // Free blocks enough for the memory check, none large enough for a window record.
  std::vector<void*> blocks;
  while (void* p = heap.TryAllocate(64)) blocks.push_back(p);
  for (std::size_t i = 0; i < blocks.size(); i += 2) heap.Free(blocks[i]);
  ASSERT_GE(heap.TotalFree(), 6656u);
  RecordingBoxes boxes;
  platform::StackMeter stack;
  stack.RecordBase();
  platform::FixedCalendarClock clock{platform::CalendarTime{}};
  StatusSources sources{
      kit, boxes, heap, stack, clock, [] { return std::size_t{65536}; }, [] { return 1.5; }};
  ShowStatusWindow(sources, 1, 6656);
  ASSERT_EQ(boxes.messages.size(), 1u);
  EXPECT_EQ(boxes.messages[0], (RecordingBoxes::Message{true, "Internal Error (4) Occurred.", ""}));

  // Below the memory limit the window is not even tried.
  ShowStatusWindow(sources, 1, heap.TotalFree() + 1);
  ASSERT_EQ(boxes.messages.size(), 2u);
  EXPECT_EQ(boxes.messages[1],
            (RecordingBoxes::Message{false, "Insufficient memory to open window.",
                                     "If possible, back out of window(s) to recover memory."}));
  EXPECT_EQ(kit.ShownCount(), 0);
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

// Stands in for the help: records that the help index was asked for and
// what was on the screen then.
class HelpProbe final : public ViewerCommands {
 public:
  void ShowHelpIndex(Viewer& v) override { screens.push_back(v.machine().screen()); }
  std::vector<platform::TextScreen> screens;
};

TEST(StatusWindow, TheHelpKeyWhileItWaitsOpensTheHelpOverIt) {
  platform::HeadlessConsole console;
  platform::Machine machine(console);
  platform::Heap heap(1u << 20);
  platform::WindowKit kit(machine, heap);
  MessageBoxes boxes(kit);
  TopicIndex index;
  platform::StackMeter stack;
  stack.RecordBase();
  platform::SilentSpeaker speaker;
  platform::SpeakerUnit speakerUnit(speaker, console);
  Viewer viewer(Viewer::Services{kit, boxes, heap, stack, index, speakerUnit});
  HelpProbe help;
  viewer.SetCommands(&help);
  boxes.SetCommandReader([&] { return viewer.ReadCommand(nullptr); });
  platform::FixedCalendarClock clock{platform::CalendarTime{1990, 7, 4, 13, 5, 0}};
  OutputCommands output(OutputCommands::Services{stack, clock, [] { return std::size_t{1} << 20; },
                                                 [] { return 0.75; }});

  console.PushKey(platform::FunctionKey(1, {}));
  console.PushKey(platform::keys::kEsc);
  output.ShowStatusWindow(viewer);
  ASSERT_EQ(help.screens.size(), 1u);
  EXPECT_NE(help.screens[0].ToString().find("Vexo Status"), std::string::npos);
  EXPECT_NE(help.screens[0].ToString().find("Word Match Sim Index.....: 0.75000"),
            std::string::npos);
  EXPECT_NE(help.screens[0].ToString().find("Date: 07/04/90   Time: 01:05 pm"), std::string::npos);
  EXPECT_EQ(console.Remaining(), 0u);  // the key after the help ended the wait
  EXPECT_EQ(kit.ShownCount(), 0);
}

}  // namespace
}  // namespace vexo
