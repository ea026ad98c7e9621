// Fuzzes the document reader: the input is split into a document and an
// include file, both written to a scratch directory. The document is indexed,
// its MAIN section and up to eight of its topics are found and loaded on a
// small heap (so that the low-memory paths are taken), and every loaded line
// is expanded to its shown form. Fatal messages return here, so the code must
// also be safe when it goes on after one. Every line list must be well linked
// and give all its heap bytes back.
//
// Input layout: byte 0 picks the heap size, byte 1 where the rest is split;
// the document comes first, the include file (INC.TXT, in the current
// directory) after it.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "document/document_format.h"
#include "document/section_loader.h"
#include "document/topic_index.h"
#include "platform/memory/heap.h"
#include "scratch_dir.h"

namespace {

using namespace vexo;

constexpr int kTopicsToLoad = 8;

// Shows nothing; a fatal message returns like any other.
class FuzzBoxes final : public Boxes {
 public:
  void ShowMessage(bool, std::string_view, std::string_view) override {}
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
using vexo::fuzz::WriteFile;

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

void Load(platform::TextFile& doc, std::string_view name, WindowSettings& settings,
          FuzzBoxes& boxes, platform::Heap& heap) {
  std::size_t freeBefore = heap.TotalFree();
  SectionList list = LoadSection(doc, name, settings, boxes, heap);
  CheckAndFree(list, heap, freeBefore);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::filesystem::path& dir = vexo::fuzz::ScratchDirectory("vexo-document-fuzz");
  std::size_t heapSize = (16u << 10) + (data[0] % 8u) * (8u << 10);
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  std::size_t split = rest.size() * data[1] / 256;
  const std::filesystem::path docPath = dir / "doc.txt";
  WriteFile(docPath, rest.substr(0, split));
  WriteFile(dir / "INC.TXT", rest.substr(split));

  FuzzBoxes boxes;
  platform::Heap heap(heapSize);
  TopicIndex index;
  BuildTopicIndex(index, docPath.string(), boxes, heap);
  Check(index.count() >= 0 && index.count() <= TopicIndex::kMaxTopics);

  platform::TextFile doc;
  Check(doc.Open(docPath.string()) == platform::DosError::kNone);
  WindowSettings settings;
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
  std::string_view guess = rest.substr(0, std::min<std::size_t>(rest.size(), 12));
  if (FindTopic(index, doc, guess, boxes)) Load(doc, guess, settings, boxes, heap);
  Check(settings.textAttr != 0 && settings.frameAttr != 0 && settings.headerAttr != 0);
  return 0;
}
