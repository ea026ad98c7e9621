// Fuzzes the document reader: the input is split into a document and an
// include file, both held in memory (document_input.h). The document is
// indexed, its MAIN section and up to eight of its topics are found and
// loaded on a small heap (so that the low-memory paths are taken), and every
// loaded line is expanded to its shown form. Each section is then streamed
// as the HTML export streams it, which must hold the same lines. Fatal
// messages return here, so the code must also be safe when it goes on after
// one. Every line list must be well linked and give all its heap bytes back,
// and the file's encoding is settled by the index pass, as the rule for the
// whole file settles it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_format.h"
#include "document/section_loader.h"
#include "document/topic_index.h"
#include "document_input.h"
#include "platform/memory/heap.h"

namespace {

using namespace vexo;

constexpr int kTopicsToLoad = 8;

// Shows nothing but keeps the messages; a fatal message returns like any other.
class FuzzBoxes final : public Boxes {
 public:
  void ShowMessage(bool fatal, std::string_view line1, std::string_view line2) override {
    messages.push_back((fatal ? "!" : "") + std::string(line1) + "|" + std::string(line2));
  }
  std::vector<std::string> messages;
  void WaitForAnyKey() override {}
  void ShowPleaseWait() override {}
  void HidePleaseWait() override {}
  bool PromptForText(std::string_view, int, int, Str255&) override { return false; }
  platform::DosError OpenTextFile(platform::TextFile& file, std::string_view name) override {
    return file.Open(name);
  }
  void CloseAllWindows() override {}
};

using vexo::fuzz::Check;

// Walks the list both ways, expands every line, and frees it; the heap must
// be back where it was before the load.
void CheckAndFree(const SectionList& list, platform::Heap& heap, std::size_t freeBefore) {
  const TextLine* prev = nullptr;
  std::size_t count = 0;
  for (const TextLine* l = list.first; l != nullptr; l = l->next) {
    Check(l->prev == prev);
    Str255 shown = DetabLine(l->text());
    Check(shown.size() >= l->text().size() || shown.size() >= 252);
    prev = l;
    ++count;
  }
  Check(list.last == prev);
  for (const TextLine* l = list.last; l != nullptr; l = l->prev) --count;
  Check(count == 0);
  FreeLineList(list.first, heap);
  Check(heap.TotalFree() == freeBefore);
}

// The lines of a section as they are streamed, in shown form.
class Collected final : public StreamedLines {
 public:
  explicit Collected(platform::Heap& heap) : StreamedLines(heap) {}
  std::vector<std::string> lines;

 protected:
  void Pass(std::string_view shown) override { lines.emplace_back(shown); }
};

bool SameSettings(const WindowSettings& a, const WindowSettings& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height &&
         a.textAttr == b.textAttr && a.frameAttr == b.frameAttr && a.headerAttr == b.headerAttr;
}

// Loads the section, then streams it from the same place on the same heap:
// the streamed lines, messages, settings, include flag, the file's place
// after it and the heap's free bytes must be the loaded list's.
void Load(platform::TextFile& doc, std::string_view name, WindowSettings& settings,
          FuzzBoxes& boxes, platform::Heap& heap) {
  const std::size_t freeBefore = heap.TotalFree();
  const std::int64_t start = doc.Position();
  const WindowSettings settingsBefore = settings;
  boxes.messages.clear();
  LoadedSection list = LoadSection(doc, name, settings, boxes, heap);
  std::vector<std::string> shown;
  for (const TextLine* l = list.first; l != nullptr; l = l->next) {
    shown.push_back(DetabLine(l->text()).str());
  }
  const std::vector<std::string> messages = std::move(boxes.messages);
  const std::int64_t end = doc.Position();
  const WindowSettings settingsAfter = settings;
  const std::size_t freeLoaded = heap.TotalFree();
  CheckAndFree(list, heap, freeBefore);

  Check(doc.Seek(start));
  settings = settingsBefore;
  boxes.messages.clear();
  Collected streamed(heap);
  const bool failed = ReadSection(doc, name, settings, boxes, heap, IncludeRules{}, streamed);
  Check(streamed.lines == shown);
  Check(boxes.messages == messages);
  Check(failed == list.includeFailed);
  Check(doc.Position() == end);
  Check(SameSettings(settings, settingsAfter));
  streamed.Settle();
  Check(heap.TotalFree() == freeLoaded);
  streamed.Release();
  Check(heap.TotalFree() == freeBefore);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vexo::fuzz::DocumentInput in;
  if (!vexo::fuzz::ReadDocumentInput(data, size, in)) return 0;
  platform::Heap& heap = *in.heap;
  // The stored length without the stored form is the stored form's length.
  const std::string_view piece = in.rest.substr(0, std::min<std::size_t>(in.rest.size(), 255));
  Check(EntabbedLength(piece) == EntabLine(piece).size());

  FuzzBoxes boxes;
  TopicIndex index;
  platform::TextFile doc(platform::TextFileOptions{platform::EncodingChoice::kDetect, in.files});
  Check(doc.Open(vexo::fuzz::kDocumentName) == platform::DosError::kNone);
  BuildTopicIndex(index, doc, boxes, heap);
  Check(index.count() >= 0 && index.count() <= TopicIndex::kMaxTopics);
  Check(!doc.LinesNeedRereading());  // the index pass has settled the encoding
  // as the whole-file rule settles it
  Check(doc.encoding() == platform::EncodingOfBytes(*in.files->Find(vexo::fuzz::kDocumentName),
                                                    platform::EncodingChoice::kDetect));

  WindowSettings settings;
  doc.Rewind();
  Load(doc, "MAIN", settings, boxes, heap);
  for (int i = 1; i <= index.count() && i <= kTopicsToLoad; ++i) {
    Str255 name(index.Name(i));
    Check(FindTopic(index, doc, name.view(), boxes));
    // Names equal in upper case find the first of them.
    int first = 1;
    while (!EqualUpper(index.Name(first), name.view())) ++first;
    Check(first <= i && doc.Position() == index.Position(first));
    Load(doc, name.view(), settings, boxes, heap);
  }
  // A name taken from the input, found or not.
  std::string_view guess = in.rest.substr(0, std::min<std::size_t>(in.rest.size(), 12));
  if (FindTopic(index, doc, guess, boxes)) Load(doc, guess, settings, boxes, heap);
  Check(settings.textAttr != 0 && settings.frameAttr != 0 && settings.headerAttr != 0);
  return 0;
}
