// The searches through whole documents from the reader: every topic of the
// open document, or every document of the library, read from the files (not
// from the document's heap) with the library scan.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "search/library_scan.h"
#include "search/search_commands.h"
#include "search/search_parts.h"
#include "search/search_text.h"
#include "support/strings.h"

namespace vexo {

namespace text = search_text;
using search_parts::HiddenPointer;
using search_parts::PickFound;
using search_parts::Quoted;

namespace {

// The chooser of a hit's line: the first shown line of the loaded section
// that holds the text, as the scan found it.
std::function<TextLine*(TextLine*)> HitOnTop(const ShownTextFinder& finder) {
  return [finder](TextLine* first) -> TextLine* {
    for (TextLine* line = first; line != nullptr; line = line->next) {
      if (!IsHiddenLine(*line) && finder.InStored(line->text())) return line;
    }
    return nullptr;
  };
}

// The files are read as the open document is.
platform::TextFileOptions FileOptions(const DocSession& session) {
  return session.file != nullptr ? session.file->options() : platform::TextFileOptions{};
}

void ShowNotFound(Boxes& boxes, std::string_view searchText, std::string_view where) {
  boxes.ShowMessage(
      false, Quoted(text::kString.notFoundLead, searchText, text::kNotFoundTail).view(), where);
}

// Esc typed while a scan reads stops it, and the search then changes
// nothing; other keys wait for the list. The keyboard is looked at every few
// reads (a megabyte or so), which keeps the scan's speed and still answers at
// once; a shorter scan leaves its Esc to the list, as every key typed meanwhile.
class EscapeWatch {
 public:
  explicit EscapeWatch(platform::Machine& machine) : machine_(machine) {}
  // A stop check for the scan; the watch outlives the scan.
  std::function<bool()> Check() {
    return [this] { return Look(); };
  }
  bool stopped() const { return stopped_; }

 private:
  static constexpr unsigned kReadsBetweenLooks = 4;
  bool Look() {
    if (stopped_) return true;
    if (++reads_ % kReadsBetweenLooks != 0 || !machine_.KeyPressed()) return false;
    const std::optional<std::uint16_t> word = machine_.PeekKeyOrButton();
    if (!word || (*word & 0xFF) != platform::keycode::kEsc) return false;
    machine_.ReadKey();
    stopped_ = true;
    return true;
  }
  platform::Machine& machine_;
  unsigned reads_ = 0;
  bool stopped_ = false;
};

// One hit of the library search: the document's place in the list, the topic.
struct LibraryHit {
  std::size_t document;
  std::string topic;
};

}  // namespace

void SearchCommands::SearchAllTopics(Viewer& viewer, DocWindow& window) {
  (void)window;  // the chosen topic opens over it
  if (!TakeSearchText(viewer, text::kAllTopics, true)) return;
  Boxes& boxes = viewer.boxes();
  const DocSession& session = viewer.session();
  const ShownTextFinder finder(searchText_.view());
  std::vector<Str255> topics;
  int chosen = 0;
  {
    HiddenPointer hidden(viewer.machine());
    EscapeWatch escape(viewer.machine());
    ScanCallbacks callbacks;
    callbacks.hit = [&](const TopicHit& hit) { topics.emplace_back(hit.topic); };
    callbacks.stop = escape.Check();
    boxes.ShowPleaseWait();
    const platform::DosError error = ScanDocumentFile(session.documentName, session.includes.policy,
                                                      finder, callbacks, FileOptions(session));
    boxes.HidePleaseWait();
    if (escape.stopped()) return;
    if (error != platform::DosError::kNone) {
      boxes.ReportOpenFailure(session.documentName, error);
      return;
    }
    if (topics.empty()) {
      ShowNotFound(boxes, searchText_.view(), text::kNoTopicHolds);
      return;
    }
    chosen = PickFound(viewer.kit(), text::kFoundInTopics, static_cast<int>(topics.size()),
                       [&](int i) { return topics[static_cast<std::size_t>(i) - 1]; });
  }
  if (chosen == 0) return;
  viewer.OpenTopicWindowAt(
      TopicJump{topics[static_cast<std::size_t>(chosen) - 1], HitOnTop(finder)});
}

void SearchCommands::SearchLibrary(Viewer& viewer, DocWindow& window) {
  if (!library_) return;
  if (!TakeSearchText(viewer, text::kLibrary, true)) return;
  Boxes& boxes = viewer.boxes();
  const LibraryDocuments library = library_();
  if (!library.problem.empty()) {
    boxes.ShowMessage(false, library.problem.view(), text::kNoLibrary);
    return;
  }
  const ShownTextFinder finder(searchText_.view());
  std::vector<LibraryHit> hits;
  auto entry = [&](int i) {
    const LibraryHit& hit = hits[static_cast<std::size_t>(i) - 1];
    Str255 line = library.documents[hit.document].shown;
    line.Append(text::kDocumentTopicSeparator);
    line.Append(hit.topic);
    return line;
  };
  int chosen = 0;
  {
    HiddenPointer hidden(viewer.machine());
    EscapeWatch escape(viewer.machine());
    boxes.ShowPleaseWait();
    for (std::size_t d = 0; d < library.documents.size() && !escape.stopped(); ++d) {
      ScanCallbacks callbacks;
      callbacks.hit = [&](const TopicHit& hit) { hits.push_back({d, std::string(hit.topic)}); };
      callbacks.stop = escape.Check();
      // A document that cannot be read has nothing to offer here; one that is
      // gone by the time it is chosen says why as it opens.
      ScanDocumentFile(library.documents[d].path, viewer.session().includes.policy, finder,
                       callbacks, FileOptions(viewer.session()));
    }
    boxes.HidePleaseWait();
    if (escape.stopped()) return;
    if (hits.empty()) {
      ShowNotFound(boxes, searchText_.view(), text::kNoDocumentHolds);
      return;
    }
    chosen = PickFound(viewer.kit(), text::kFoundInTopics, static_cast<int>(hits.size()), entry);
  }
  if (chosen == 0) return;
  const LibraryHit& hit = hits[static_cast<std::size_t>(chosen) - 1];
  viewer.OpenAnotherDocument(window, DocumentJump{library.documents[hit.document].path,
                                                  TopicJump{Str255(hit.topic), HitOnTop(finder)}});
}

}  // namespace vexo
