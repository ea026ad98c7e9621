#pragma once
// `vexo --html DIR DOCUMENT`: the document as a static web site in DIR, read
// with the reader's own topic index and section loader and drawn as the
// reader draws its windows, every button that opens a topic a link:
//   index.html    the MAIN topic in the main window
//   t0001.html .. one page per topic of the index, named by its position in
//                 the index (never by its name)
//   topics.html   every topic in index order, each a link (the F2 list)
//   vexo.css      the one stylesheet
// Each page shows its topic as the reader opens it from the main window: the
// ".WINDOW:" lines of MAIN and then of the topic's own section are in force.
//
// The pages hold no script, and no document text ever becomes markup or a
// URL. Files are written only inside DIR, each whole or not at all
// (platform/output_directory.h). Buttons whose topic is missing, and what the
// loader reports (an include that cannot be read), are warnings on `err` in
// the form "file:line: warning: message".

#include <cstdio>
#include <string>

#include "document/include_names.h"
#include "platform/dos/text_file.h"
#include "platform/memory/heap.h"

namespace vexo::html {

struct ExportOptions {
  std::string directory;
  std::string document;
  IncludePolicy includes = IncludePolicy::kAnywhere;  // restricted mode keeps them inside
  platform::TextFileOptions files;                    // how the document and includes are read
};

// Exit codes of --html.
inline constexpr int kExportWritten = 0;
inline constexpr int kExportWriteFailed = 1;  // a file of the site could not be written
inline constexpr int kExportUnreadable = 2;   // the document cannot be read

inline constexpr const char* kMainPageName = "index.html";
inline constexpr const char* kTopicListPageName = "topics.html";
// The page of the topic at position `entry` (from 1) of the index: "t0007.html".
std::string TopicPageName(int entry);

// Writes the site. `heap` is the document heap the reader would use (reset
// before and after). Warnings and the reason of a failure go to `err`.
int RunHtmlExport(const ExportOptions& options, std::FILE* err, platform::Heap& heap);

}  // namespace vexo::html
