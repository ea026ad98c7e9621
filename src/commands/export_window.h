#pragma once
// Export: the whole text of a window written as plain text to a file or to
// the printer. The title comes first, then every line of the section except
// directive lines, with tabs expanded, alternate-colour switches (code 1)
// removed and each button markup replaced by the text the button shows. Each
// line ends with CR LF; a printed export ends with a form feed and a line end.
//
// Failures are told in a message box and the program goes on: a file that
// cannot be made or written, a printer that reports a condition, a spooler or
// device that refuses the job.

#include <cstdint>
#include <string>
#include <string_view>

#include "boxes/boxes.h"
#include "document/text_line.h"
#include "platform/dos/text_encoding.h"
#include "platform/printer/printer.h"
#include "support/str255.h"
#include "viewer/viewer_commands.h"

namespace vexo {

// One stored line in its export form; false for a directive line, which is
// left out.
bool ExportLine(std::string_view stored, Str255& out);

// The bytes of a whole export. A document read as UTF-8 is written back in
// UTF-8: each line's characters as their glyphs, the line ends as they are.
std::string ExportText(std::string_view title, const TextLine* first, ExportTarget target,
                       platform::TextEncoding encoding = platform::TextEncoding::kCp437);

// Writes the export of a window to the file `name` (relative to the current
// folder), whole or not at all (platform/replacement_file.h): made anew, or
// put in the old file's place once complete. A long export is made in chunks
// on two threads and written in order while the next chunks are made. Empty
// on success, otherwise the system's reason; on failure the old file stays.
std::string WriteExportFile(std::string_view name, std::string_view title, const TextLine* first,
                            platform::TextEncoding encoding = platform::TextEncoding::kCp437);

// The printer's condition, from its status byte.
struct PrinterStatus {
  Str255 message;  // empty: no known error condition
  bool timeOut = false, ioError = false, selected = false, outOfPaper = false, busy = false;
};
PrinterStatus PrinterStatusOf(std::uint8_t statusByte);
PrinterStatus PrinterStatusCheck(platform::Printer& printer);

// Asks for the file name (to disk) or checks the printer, then writes. A
// printed job is handed over with `watch` (see platform/printer/printer.h);
// one it withdrew is told in no box.
void ExportWindow(Boxes& boxes, platform::Printer& printer, ExportTarget target,
                  std::string_view title, const TextLine* first,
                  platform::TextEncoding encoding = platform::TextEncoding::kCp437,
                  platform::PrintWatch* watch = nullptr);

}  // namespace vexo
