#pragma once
// The library: the documents that "Topics.Doc" lists, where vexo looks for the
// list (the current directory, else the installed sample library of
// shell/sample_library.h), each with the name it opens by from here.

#include <optional>
#include <string>
#include <vector>

#include "platform/dos/text_file.h"
#include "search/library_scan.h"

namespace vexo {

// Opens the "Topics.Doc" of the current directory, or else that of the first
// sample library folder of `folders` that has one; `library` is then that
// folder. Gives the DOS error of the list that could not be opened.
platform::DosError OpenTopicsList(platform::TextFile& file, const std::vector<std::string>& folders,
                                  std::optional<std::string>& library);

struct LibraryList {
  std::string listFile;                                  // the list that was read, or looked for
  std::vector<LibraryDocument> documents;                // in the list's order
  platform::DosError error = platform::DosError::kNone;  // the list could not be opened
  bool tooLong = false;  // more entries than the document list offers: the first ones are given
};

// The list read with `files` (the reader's options).
LibraryList ReadLibraryList(const std::vector<std::string>& folders,
                            const platform::TextFileOptions& files = {});

}  // namespace vexo
