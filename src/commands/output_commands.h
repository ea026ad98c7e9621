#pragma once
// OutputCommands: the status window, export to a file or the printer, and the
// command menu, as the viewer's commands.
//
// Call order: construct with the program's parts (they outlive it); set the
// printer (without one, printing goes to the system's spooler); hand it to
// ProgramCommands::SetOutput. The providers are asked at every opening of the
// status window.

#include <functional>
#include <memory>

#include "platform/dos/clock.h"
#include "platform/memory/stack_meter.h"
#include "platform/printer/printer.h"
#include "viewer/viewer_commands.h"

namespace vexo {

class OutputCommands final : public ViewerCommands {
 public:
  struct Services {
    const platform::StackMeter& stack;
    const platform::CalendarClock& clock;
    std::function<std::size_t()> startHeapFree;  // free heap measured at start-up
    std::function<double()> similarityIndex = [] { return 1.5; };
  };

  explicit OutputCommands(Services services);

  void SetPrinter(std::unique_ptr<platform::Printer> printer) { printer_ = std::move(printer); }
  // The word search's similarity index, for a provider made after this object.
  void SetSimilarityIndex(std::function<double()> index) {
    services_.similarityIndex = std::move(index);
  }
  platform::Printer& printer();

  void ShowStatusWindow(Viewer& viewer) override;
  void ExportWindow(Viewer& viewer, ExportTarget target, const Str255& topicName,
                    const TextLine* firstLine) override;
  platform::KeyCode ShowCommandMenu(Viewer& viewer) override;

 private:
  Services services_;
  std::unique_ptr<platform::Printer> printer_;
};

}  // namespace vexo
