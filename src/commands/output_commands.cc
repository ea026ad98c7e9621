/*
 * Carries out the viewer's output commands by passing each to a free function, with what it needs
 * drawn from the viewer, the stored services and one printer kept between exports.
 */
#include "commands/output_commands.h"

#include "commands/command_menu.h"
#include "commands/export_window.h"
#include "commands/print_notice.h"
#include "commands/status_window.h"
#include "viewer/viewer.h"

namespace vexo {

OutputCommands::OutputCommands(Services services) : services_(std::move(services)) {}

// The default printer is made at the first call; a later SetPrinter destroys it, so don't keep the
// reference across that.
platform::Printer& OutputCommands::printer() {
  if (printer_ == nullptr) printer_ = platform::MakePrinter({});
  return *printer_;
}

void OutputCommands::ShowStatusWindow(Viewer& viewer) {
  // Copies both providers at each opening, so a replaced similarity index shows next time.
  const StatusSources sources{viewer.kit(),
                              viewer.boxes(),
                              viewer.heap(),
                              services_.stack,
                              services_.clock,
                              services_.startHeapFree,
                              services_.similarityIndex};
  // Unqualified, the name would find this member, which hides the free function.
  vexo::ShowStatusWindow(sources, viewer.openWindowCount, viewer.limits().minFreeMemory);
}

void OutputCommands::ExportWindow(Viewer& viewer, ExportTarget target, const Str255& topicName,
                                  const TextLine* firstLine) {
  // The export is written in the document's own encoding.
  const platform::TextFile* document = viewer.session().file;
  const platform::TextEncoding encoding =
      document != nullptr ? document->encoding() : platform::TextEncoding::kCp437;
  // A job that takes its time shows "Printing...", and Esc withdraws it.
  PrintingNotice notice(viewer.kit());
  // The notice's destructor restores the screen if Finished was not called.
  vexo::ExportWindow(viewer.boxes(), printer(), target, topicName.view(), firstLine, encoding,
                     &notice);
}

platform::KeyCode OutputCommands::ShowCommandMenu(Viewer& viewer) {
  return RunCommandMenu(viewer.kit(), viewer.heap());
}

}  // namespace vexo
