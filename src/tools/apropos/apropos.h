#pragma once
// `vexo --apropos TEXT [DOCUMENT...]` (also -k): where is TEXT written? It
// searches every topic of every document of the library (shell/library_list.h),
// or of the documents named, as the reader shows them (search/library_scan.h),
// and writes one line per topic that holds the text, as grep -n does:
//   FILE:LINE: TOPIC (DOCUMENT): TEXT OF THE LINE
// FILE:LINE is the topic's first line that holds the text, in the document or
// in the include file that holds it, so that editors can jump there. TOPIC is
// MAIN for the main topic; DOCUMENT is the library's name for the document,
// or the document's file name as it was given.
//
// Exit codes as grep's: 0 something was found, 1 nothing was, 2 a document
// (or the library's list) could not be read; the other documents are still
// searched.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/include_names.h"
#include "platform/dos/text_file.h"

namespace vexo::apropos {

struct AproposOptions {
  std::string text;                    // as typed on the command line
  std::vector<std::string> documents;  // empty: the library
  IncludePolicy policy = IncludePolicy::kAnywhere;
  std::vector<std::string> libraryFolders;  // where a sample library may be
  platform::TextFileOptions files;          // how the documents are read
};

inline constexpr int kFound = 0;
inline constexpr int kNotFound = 1;
inline constexpr int kTrouble = 2;

int RunApropos(const AproposOptions& options, std::FILE* out, std::FILE* err);

// The command line's text in code page 437: UTF-8 decoded, any other bytes as
// they are; nothing when it holds a character code page 437 has not.
std::optional<std::string> TextInCp437(std::string_view argument);
// Document text (code page 437) for a UTF-8 terminal: each character as UTF-8,
// every control character made visible.
std::string TerminalText(std::string_view cp437);

}  // namespace vexo::apropos
