/*
 * Runs the viewer's string, word, pattern and topic searches and the dialog that sets the
 * similarity index. The three line searches share one path: RunSearch settles the search text,
 * Scan runs the scanner for the kind and gives back a line, and that line becomes the window's top
 * line before the window is redrawn. The topic search instead gathers matching names in a heap
 * list, offers them, and opens the chosen one. All of them share searchText_, held in capitals, so
 * a repeat in one kind can use text that was entered for another.
 */
#include "search/search_commands.h"

#include <cstring>

#include "kit/real_entry.h"
#include "search/cp437_upper.h"
#include "search/pattern_matcher.h"
#include "search/search_parts.h"
#include "search/search_text.h"
#include "search/text_scan.h"
#include "support/strings.h"

namespace vexo {

namespace text = search_text;
using platform::KitWindow;
using platform::WindowKit;
using search_parts::HiddenPointer;
using search_parts::PickFound;
using search_parts::Quoted;

namespace {

// The standard output as the screen shows it: at the cursor of the current
// window, in its attribute, the cursor going to the next row's start.
class ScreenOutput final : public MatcherOutput {
 public:
  explicit ScreenOutput(WindowKit& kit) : kit_(kit) {}
  void WriteLine(std::string_view line) override {
    kit_.Write(line);
    const KitWindow* w = kit_.CurrentWindow();
    const int rows = w != nullptr ? w->interiorHeight() : platform::kScreenRows;
    // On the last row the cursor stays where Write left it; without a current window the screen's
    // height is the bound.
    if (kit_.WhereY() < rows) kit_.GotoXY(1, kit_.WhereY() + 1);
  }

 private:
  WindowKit& kit_;
};

// The heap copies of the matching topic names, freed with the list on every
// path. A name that cannot be copied, while leaving the pick window room to
// be shown, ends the gathering: what was copied is offered, and no entry is
// ever without its name.
class TopicMatchList {
 public:
  // The pointer array is allocated once at its full size, so Add never moves it. A failed
  // allocation shows only through allocated(), which must be checked before Add, since Add stores
  // into the array unchecked.
  explicit TopicMatchList(platform::Heap& heap) : heap_(heap) {
    entries_ = static_cast<std::uint8_t**>(
        heap_.TryAllocate(sizeof(std::uint8_t*) * TopicIndex::kMaxTopics));
  }
  ~TopicMatchList() {
    for (int i = 0; i < count_; ++i) heap_.Free(entries_[i]);
    heap_.Free(entries_);
  }
  TopicMatchList(const TopicMatchList&) = delete;
  TopicMatchList& operator=(const TopicMatchList&) = delete;

  bool allocated() const { return entries_ != nullptr; }
  int count() const { return count_; }
  // False when the copy could not be had (or the list is full).
  bool Add(std::string_view name) {
    if (count_ == TopicIndex::kMaxTopics) return false;
    // The copy is a length byte followed by the characters: "MENU" takes 5 bytes, the first
    // holding 4. One byte holds the length, so a name may have at most 255 characters.
    auto* copy = static_cast<std::uint8_t*>(heap_.TryAllocate(name.size() + 1));
    if (copy == nullptr) return false;
    // Measured after the allocation, so the reserve must be left over with this copy already
    // counted. On refusal the copy goes back and count_ is unchanged, so the destructor won't free
    // it again.
    if (heap_.TotalFree() < text::kPickListReserve) {
      heap_.Free(copy);
      return false;
    }
    copy[0] = static_cast<std::uint8_t>(name.size());
    std::memcpy(copy + 1, name.data(), name.size());
    entries_[count_++] = copy;
    return true;
  }
  // Entry i from 1; empty past the count.
  Str255 Entry(int i) const {
    // A choice outside 1..count thus becomes an empty name, which TopicSearchCommand takes as
    // nothing to open.
    if (i < 1 || i > count_) return Str255();
    const std::uint8_t* e = entries_[i - 1];
    return Str255(std::string_view(reinterpret_cast<const char*>(e + 1), e[0]));
  }

 private:
  platform::Heap& heap_;
  std::uint8_t** entries_ = nullptr;
  int count_ = 0;
};

}  // namespace

const text::SearchKindText& SearchCommands::TextOf(Kind kind) {
  switch (kind) {
    case Kind::kString: return text::kString;
    case Kind::kWord: return text::kWord;
    case Kind::kPattern: return text::kPattern;
  }
  return text::kString;
}

bool SearchCommands::TakeSearchText(Viewer& viewer, const text::SearchKindText& kind, bool askNew) {
  Boxes& boxes = viewer.boxes();
  if (askNew) {
    if (!boxes.PromptForText(kind.prompt, text::kPromptRow, text::kPromptLength, searchText_)) {
      return false;
    }
    // Capitals do not disturb a pattern's case option: a closing '/u' becomes '/U', and
    // PreparePattern takes both alike.
    searchText_ = UpperCase(searchText_.view());
    return true;
  }
  // A repeat has no text until some search of this document has set one, as ResetForDocument
  // empties it.
  if (searchText_.empty()) {
    boxes.ShowMessage(false, kind.problem, kind.solution);
    return false;
  }
  return true;
}

TextLine* SearchCommands::Scan(Viewer& viewer, DocWindow& window, Kind kind) {
  const text::SearchKindText& words = TextOf(kind);
  Boxes& boxes = viewer.boxes();
  HiddenPointer hidden(viewer.machine());
  const std::string_view s = searchText_.view();
  // The scan covers the lines below the top line, so with no lines, or with the last one on top,
  // there is nothing to read. The top line is returned as it was.
  if (window.topLine == nullptr || window.topLine->next == nullptr) {
    boxes.ShowMessage(false, Quoted(words.noLineLead, s, text::kNotFoundTail).view(), "");
    return window.topLine;
  }
  const TextLine* found = nullptr;
  Str255 word;
  if (kind == Kind::kString) {
    // The search text holds a..z in capitals, whichever search set it; the
    // lines' other small letters are compared in their capitals too.
    found = ScanForString(window.topLine, Capitals437(s));
  } else {
    boxes.ShowPleaseWait();
    ScreenOutput out(viewer.kit());
    WordHit hit = kind == Kind::kWord ? ScanForWord(window.topLine, s, similarity_)
                                      : ScanForPattern(window.topLine, s, &out);
    // Hidden before the result is looked at, so that neither message below appears while the wait
    // notice is up.
    boxes.HidePleaseWait();
    found = hit.line;
    word = hit.word;
  }
  if (found == nullptr) {
    boxes.ShowMessage(false, Quoted(words.notFoundLead, s, text::kNotFoundTail).view(), "");
    return window.topLine;
  }
  // A kind with an empty foundLead moves to its hit without a message. Otherwise the second line
  // shows the word that matched, which may differ from the search text.
  if (!words.foundLead.empty()) {
    boxes.ShowMessage(false, Quoted(words.foundLead, s, words.foundTail).view(),
                      Quoted("", word.view(), ".").view());
  }
  // The scan reads the list through const pointers; the line is the window's own.
  return const_cast<TextLine*>(found);
}

void SearchCommands::RunSearch(Viewer& viewer, DocWindow& window, Kind kind, bool askNew) {
  if (!TakeSearchText(viewer, TextOf(kind), askNew)) return;
  // When nothing is found, Scan returns the old top line, so this assignment changes nothing and
  // the window is redrawn in place.
  window.topLine = Scan(viewer, window, kind);
  viewer.Redisplay(window);
}

void SearchCommands::StringSearch(Viewer& viewer, DocWindow& window, bool askNew) {
  RunSearch(viewer, window, Kind::kString, askNew);
}

void SearchCommands::WordSearch(Viewer& viewer, DocWindow& window, bool askNew) {
  RunSearch(viewer, window, Kind::kWord, askNew);
}

void SearchCommands::PatternSearch(Viewer& viewer, DocWindow& window, bool askNew) {
  RunSearch(viewer, window, Kind::kPattern, askNew);
}

// Gives an empty name when the prompt is refused, when memory is short, when no topic matches or
// when no listed entry is chosen. Only the case of no match shows a message here.
Str255 SearchCommands::SearchTopics(Viewer& viewer) {
  Boxes& boxes = viewer.boxes();
  if (!boxes.PromptForText(text::kTopicPrompt, text::kTopicPromptRow, text::kPromptLength,
                           searchText_)) {
    return Str255();
  }
  searchText_ = UpperCase(searchText_.view());
  platform::Heap& heap = viewer.heap();
  if (heap.TotalFree() <= text::kTopicSearchMemory) return Str255();
  TopicMatchList matches(heap);
  if (!matches.allocated()) return Str255();

  const TopicIndex& index = viewer.index();
  for (int i = 1; i <= index.count(); ++i) {
    const std::string_view name = index.Name(i);
    // Only the comparison uses capitals; the name is kept as the index spells it. With "CAR"
    // entered, "Race cars" is compared as "RACE CARS" and matches. An empty search text is found
    // at position 0 of every name, so it matches all topics that have one.
    if (name.empty() || UpperCase(name).view().find(searchText_.view()) == std::string_view::npos) {
      continue;
    }
    if (!matches.Add(name)) break;
  }
  if (matches.count() == 0) {
    boxes.ShowMessage(false, Quoted(text::kNoTopicsLead, searchText_.view(), "").view(),
                      text::kNoTopicsLine2);
    return Str255();
  }

  const int chosen = PickFound(viewer.kit(), text::kSelectTopic, matches.count(),
                               [&matches](int i) { return matches.Entry(i); });
  // The result is built before the list's destructor frees the copies it is read from.
  return matches.Entry(chosen);
}

void SearchCommands::TopicSearchCommand(Viewer& viewer, DocWindow& window) {
  (void)window;  // the chosen topic opens on top of it
  Str255 name;
  {
    // The inner block ends this object's life before the topic window is opened; `name` is
    // declared outside to outlast it.
    HiddenPointer hidden(viewer.machine());
    name = SearchTopics(viewer);
  }
  if (!name.empty()) viewer.OpenTopicWindow(name.view());
}

void SearchCommands::ChangeSimilarityIndex(Viewer& viewer) {
  WindowKit& kit = viewer.kit();
  platform::SavedRect* saved =
      kit.SaveRect(text::kIndexLeft, text::kIndexTop, text::kIndexRight, text::kIndexBottom);
  // Without a saved copy the area could not be put back, so the command ends before drawing
  // anything.
  if (saved == nullptr) {
    viewer.machine().console().Bell();
    return;
  }
  kit.SetFrameChars(platform::kDoubleFrameChars);
  kit.DrawFrame(text::kIndexLeft, text::kIndexTop, text::kIndexRight, text::kIndexBottom,
                text::kIndexFrame, text::kIndexFrame, "");
  platform::RealEntryLayout layout;
  layout.row = text::kIndexPromptRow;
  layout.col = text::kIndexPromptCol;
  layout.prompt = text::kIndexPromptText;
  layout.promptAttr = text::kIndexPrompt;
  layout.fieldAttr = text::kIndexField;
  layout.fieldWidth = text::kIndexFieldWidth;
  layout.maxLength = text::kIndexEntryLength;
  layout.decimals = text::kIndexDecimals;
  layout.lowest = SimilarityIndex::kLowest;
  layout.highest = SimilarityIndex::kHighest;
  // The entry edits a local copy, so a refused edit leaves similarity_ as it was.
  double index = similarity_.index();
  const bool accepted = platform::EditReal(kit, layout, index);
  // Runs for an accepted and a refused entry alike; an early return added above it, after the
  // save, would leave the frame on the screen.
  kit.RestoreRect(saved);
  if (accepted) similarity_.Set(index);
}

}  // namespace vexo
