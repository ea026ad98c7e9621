/*
 * Finds the topics list and turns its lines into documents with a shown text and a path. The
 * folder that OpenTopicsList reports through `library` decides how ReadLibraryList forms both the
 * list's name and the paths.
 */
#include "shell/library_list.h"

#include "shell/document_list.h"
#include "shell/sample_library.h"
#include "shell/shell_text.h"

namespace vexo {

namespace text = shell_text;

platform::DosError OpenTopicsList(platform::TextFile& file, const std::vector<std::string>& folders,
                                  std::optional<std::string>& library) {
  library.reset();
  platform::DosError error = file.Open(text::kTopicsFile);
  // Without a list here, an installed program offers its sample library.
  if (error == platform::DosError::kFileNotFound) library = FindSampleLibrary(folders);
  // This result replaces the not-found error; any other first error is returned without trying the
  // sample library.
  if (library) error = file.Open(*library + "/" + std::string(text::kTopicsFile));
  return error;
}

LibraryList ReadLibraryList(const std::vector<std::string>& folders,
                            const platform::TextFileOptions& files) {
  LibraryList list;
  platform::TextFile file(files);
  std::optional<std::string> library;
  list.error = OpenTopicsList(file, folders, library);
  // Set before the error check, so a failed open still names the list.
  list.listFile =
      library ? *library + "/" + std::string(text::kTopicsFile) : std::string(text::kTopicsFile);
  if (list.error != platform::DosError::kNone) return list;
  Str255 line;
  while (file.ReadLine(line)) {
    // Tested after a further line was read, so exactly kMaxTopicsEntries lines do not count as too
    // long.
    if (list.documents.size() == static_cast<std::size_t>(text::kMaxTopicsEntries)) {
      list.tooLong = true;
      break;
    }
    TopicsEntry entry = SplitTopicsEntry(line.view());
    std::string path = library ? InLibrary(*library, entry.name.view()) : entry.name.str();
    list.documents.push_back(LibraryDocument{entry.shown, std::move(path)});
  }
  return list;
}

}  // namespace vexo
