#pragma once
// SearchCommands: the searches of the viewer's command loop. The string, word
// and pattern searches look through the lines below the window's top line and
// make the line of the first hit the new top line; the topic search offers
// the topics whose names hold a string and opens the chosen one; the searches
// of all topics and of the library offer the topics whose text holds a
// string; the similarity dialog sets how close a word must be for the word
// search.
//
// State: SearchText, the one text of every search, lives for one document
// (ResetForDocument empties it); the similarity index lives for the program.
//
// Call order: construct once; ResetForDocument at each document opening; the
// viewer calls the commands from its loop (through ViewerCommands).

#include <functional>
#include <vector>

#include "search/library_scan.h"
#include "search/similarity.h"
#include "support/str255.h"
#include "viewer/viewer.h"
#include "viewer/viewer_commands.h"

namespace vexo {

namespace search_text {
struct SearchKindText;
}

// The library the library search reads, given when it is asked for.
struct LibraryDocuments {
  std::vector<LibraryDocument> documents;
  // Not empty: why there is none, the first line of the message that says so.
  Str255 problem;
};

class SearchCommands final : public ViewerCommands {
 public:
  SearchCommands() = default;

  void ResetForDocument() { searchText_ = Str255(); }
  const Str255& searchText() const { return searchText_; }
  // The user's index and its threshold, for the status window.
  const SimilarityIndex& similarity() const { return similarity_; }

  void StringSearch(Viewer& viewer, DocWindow& window, bool askNew) override;
  void PatternSearch(Viewer& viewer, DocWindow& window, bool askNew) override;
  void WordSearch(Viewer& viewer, DocWindow& window, bool askNew) override;
  void TopicSearchCommand(Viewer& viewer, DocWindow& window) override;
  void ChangeSimilarityIndex(Viewer& viewer) override;
  // The search through every topic of the open document, and of every
  // document of the library: a prompt as the string search's, the topics that
  // hold the text in a pick list; the chosen one opens with its hit on top,
  // over the current window or, for another document, in place of this one.
  void SearchAllTopics(Viewer& viewer, DocWindow& window) override;
  void SearchLibrary(Viewer& viewer, DocWindow& window) override;
  // Where the library search finds the library; none: it does nothing.
  void SetLibrary(std::function<LibraryDocuments()> library) { library_ = std::move(library); }

  // The topic search up to the choice: the chosen name, or empty.
  Str255 SearchTopics(Viewer& viewer);

 private:
  enum class Kind { kString, kWord, kPattern };
  static const search_text::SearchKindText& TextOf(Kind kind);
  // The new-search prompt or the repeat's check; false: the command ends.
  bool TakeSearchText(Viewer& viewer, const search_text::SearchKindText& text, bool askNew);
  // The scan of `kind` from below the top line, with its messages; gives the
  // new top line.
  TextLine* Scan(Viewer& viewer, DocWindow& window, Kind kind);
  void RunSearch(Viewer& viewer, DocWindow& window, Kind kind, bool askNew);

  Str255 searchText_;
  SimilarityIndex similarity_;
  std::function<LibraryDocuments()> library_;
};

}  // namespace vexo
