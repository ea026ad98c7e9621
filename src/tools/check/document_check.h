#pragma once
// The document checker behind `vexo --check`: reads a document with the
// program's own topic index, section loader and button parser, without a
// terminal, and reports what a reader would run into, as compilers do:
//   FILE:LINE: error: MESSAGE
//   FILE:LINE: warning: MESSAGE
//
// Errors are faults a reader meets (a button that opens nothing, an include
// that is not shown, a line cut on reading); warnings are things a reviewer
// should look at (unreached topics, duplicate names, every command a document
// can run).

#include <cstdio>
#include <string>
#include <vector>

#include "document/include_names.h"
#include "platform/dos/text_file.h"
#include "platform/memory/heap.h"

namespace vexo::check {

enum class Severity { kWarning, kError };

struct Diagnostic {
  std::string file;  // as named on the command line, or the include file as opened
  int line = 0;      // 1-based; 0 for the file as a whole
  Severity severity = Severity::kError;
  std::string message;
};

struct DocumentReport {
  std::vector<Diagnostic> diagnostics;  // in file order, then line order
  bool unreadable = false;              // the document itself could not be read
  int topics = 0;                       // topics besides MAIN
  int errors() const;
  int warnings() const;
};

// Checks one document. `heap` is the document heap the reader would use; it
// is reset before and after. Include files are found as the reader finds them
// under `policy` (restricted mode keeps them inside the document's directory),
// and every file is read as `files` say (the encoding the reader is given).
DocumentReport CheckDocument(const std::string& path, platform::Heap& heap,
                             IncludePolicy policy = IncludePolicy::kAnywhere,
                             const platform::TextFileOptions& files = {});

// "file:line: severity: message" (the line is left out when it is 0).
std::string FormatDiagnostic(const Diagnostic& d);

// Exit codes of --check.
inline constexpr int kCheckClean = 0;
inline constexpr int kCheckErrors = 1;
inline constexpr int kCheckUnreadable = 2;

// Checks every document, writes the diagnostics and a one-line summary to
// `out`, and gives the exit code: 2 when a document could not be read, else 1
// when there were errors, else 0.
int RunCheck(const std::vector<std::string>& documents, std::FILE* out, platform::Heap& heap,
             IncludePolicy policy = IncludePolicy::kAnywhere,
             const platform::TextFileOptions& files = {});

}  // namespace vexo::check
