#include "document/section_loader.h"

#include <string>
#include <vector>

#include "doc_fixture.h"
#include "document/document_format.h"
#include "support/strings.h"

namespace vexo {
namespace {

using Message = RecordingBoxes::Message;

const std::string kBackOut = "If possible, back out of window(s) to recover memory.";

class SectionLoaderTest : public test::DocumentTest {
 protected:
  // Loads `name` from the start of `content`; gives the lines in shown form.
  // includeFailed_ tells whether the last include tried failed to open.
  std::vector<std::string> Load(const std::string& content, std::string_view name) {
    platform::TextFile file;
    EXPECT_EQ(file.Open(Write("doc.txt", content)), platform::DosError::kNone);
    LoadedSection list = LoadSection(file, name, settings_, boxes_, heap_);
    includeFailed_ = list.includeFailed;
    std::vector<std::string> lines = Shown(list);
    Str255 line;
    nextLine_ = file.ReadLine(line) ? line.str() : "<end>";
    FreeLineList(list.first, heap_);
    return lines;
  }

  // The list's lines, checking its links on the way.
  static std::vector<std::string> Shown(const SectionList& list) {
    std::vector<std::string> lines;
    const TextLine* prev = nullptr;
    for (const TextLine* l = list.first; l != nullptr; l = l->next) {
      EXPECT_EQ(l->prev, prev);
      lines.push_back(DetabLine(l->text()).str());
      prev = l;
    }
    // For an empty list prev is still null, so last must be null as well as first.
    EXPECT_EQ(list.last, prev);
    return lines;
  }

  platform::Heap heap_{1 << 20};
  WindowSettings settings_;
  std::string nextLine_;  // what the file reads after the section
  bool includeFailed_ = false;
};

TEST_F(SectionLoaderTest, SectionEnds) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string content;
    std::string name;
    Lines want;
    std::string next;
  };
  const std::vector<Case> cases = {
      {"main\n.END: MAIN\nafter\n", "MAIN", {"main"}, "after"},
      {"main\n.end:main\nafter\n", "MAIN", {"main"}, "after"},
      {"main\n.END: MAINTENANCE\nafter\n", "MAIN", {"main"}, "after"},
      {"a\n.END: Setup   \nafter\n", "Setup", {"a"}, "after"},
      {"a\n.END:setup\nafter\n", "Setup", {"a"}, "after"},
      {"a\n.END: Set\nb\n.END: Setup\n", "Setup", {"a", "b"}, "<end>"},
      {"a\n.END: Other\nb\n", "Setup", {"a", "b"}, "<end>"},
      {"a\n.END: Anything\nb\n", "", {"a"}, "b"},  // an empty name ends at any .END:
      {"whole\nfile\n", "MAIN", {"whole", "file"}, "<end>"},
      // Other topics' lines are skipped, their text is not.
      {"a\n.TOPIC: Next\nb\n.END: Next\nc\n.END: MAIN\n", "MAIN", {"a", "b", "c"}, "<end>"},
      {".COMMENT: x\n.WINDOW:\n. stray\n.\n", "MAIN", {}, "<end>"},
      {"\n .shown\n\t.tab\n\n.END: MAIN\n", "MAIN", {"", " .shown", "    .tab", ""}, "<end>"},
      {"a\x1A"
       "b\n.END: MAIN\n",
       "MAIN",
       {"a"},
       "<end>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.content, c.name), c.want) << testing::PrintToString(c.content);
    EXPECT_EQ(nextLine_, c.next) << testing::PrintToString(c.content);
  }
  EXPECT_TRUE(boxes_.messages.empty());
}

// Runs of blanks are packed into tabs with stops every 4 columns: the 7 blanks from column 1 to
// column 8 become two tabs, the first reaching column 4 and the second column 8. The line in
// single quotes keeps its blanks.
TEST_F(SectionLoaderTest, StoresLinesInTheirStoredForm) {
  platform::TextFile file;
  ASSERT_EQ(file.Open(Write("doc.txt", "a       b\n'a       b'\n")), platform::DosError::kNone);
  SectionList list = LoadSection(file, "MAIN", settings_, boxes_, heap_);
  ASSERT_NE(list.first, nullptr);
  EXPECT_EQ(list.first->text(), "a\t\tb");
  EXPECT_EQ(list.last->text(), "'a       b'");
  FreeLineList(list.first, heap_);
}

TEST_F(SectionLoaderTest, WindowLinesChangeTheSettingsForLaterSections) {
  std::string content =
      ".WINDOW: 15,4,14,4,11,4,10,5,40,10\nfirst\n.END: First\n"
      "second\n.WINDOW:\n.END: Second\n"
      "third\n.window: yellow,blue\n.END: Third\n";
  platform::TextFile file;
  ASSERT_EQ(file.Open(Write("doc.txt", content)), platform::DosError::kNone);
  struct Case {
    std::string name;
    WindowSettings want;
  };
  const std::vector<Case> cases = {
      {"First", {10, 5, 40, 10, 0x4F, 0x4E, 0x4B}},
      {"Second", {10, 5, 40, 10, 0x4F, 0x4E, 0x4B}},  // an empty argument changes nothing
      {"Third", {0, 0, 0, 0, 0x1E, 0x1B, 0x1C}},
  };
  for (const Case& c : cases) {
    SectionList list = LoadSection(file, c.name, settings_, boxes_, heap_);
    EXPECT_EQ(Shown(list).size(), 1u) << c.name;
    FreeLineList(list.first, heap_);
    const WindowSettings& s = settings_;
    EXPECT_EQ(
        std::vector<int>({s.left, s.top, s.width, s.height, s.textAttr, s.frameAttr, s.headerAttr}),
        std::vector<int>({c.want.left, c.want.top, c.want.width, c.want.height, c.want.textAttr,
                          c.want.frameAttr, c.want.headerAttr}))
        << c.name;
  }
  EXPECT_TRUE(boxes_.messages.empty());
}

TEST_F(SectionLoaderTest, IncludeInsertsEveryLineUnobeyed) {
  std::string part = Write("part.txt", "inc 1\n.END: MAIN\n.WINDOW: 1,2\n.TOPIC: X\ninc 2");
  std::vector<std::string> lines =
      Load("before\n.INCLUDE:   " + part + "  \nafter\n.END: MAIN\n", "MAIN");
  EXPECT_EQ(lines, (std::vector<std::string>{"before", "inc 1", ".END: MAIN", ".WINDOW: 1,2",
                                             ".TOPIC: X", "inc 2", "after"}));
  EXPECT_EQ(settings_.textAttr, 0x1E);
  EXPECT_FALSE(includeFailed_);
  // The name was taken in upper case and found without regard to case.
  EXPECT_TRUE(boxes_.messages.empty());
}

TEST_F(SectionLoaderTest, MissingIncludeShowsTheReasonAndGoesOn) {
  // A name in the current directory, so that only the file itself is missing.
  std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  std::string missing = "missing.txt";
  std::vector<std::string> lines =
      Load("before\n.INCLUDE: " + missing + "\nafter\n.END: MAIN\n", "MAIN");
  EXPECT_EQ(lines, (std::vector<std::string>{"before", "after"}));
  EXPECT_TRUE(includeFailed_);
  EXPECT_EQ(boxes_.messages,
            (std::vector<Message>{{false, UpperCase(missing).str(), "File was not Found."}}));
  std::filesystem::current_path(home);
}

TEST_F(SectionLoaderTest, IncludeTooLargeForTheHeapIsSkipped) {
  std::string big = Write("big.txt", std::string(60000, 'x') + "\n");
  platform::Heap small(64 << 10);
  platform::TextFile file;
  ASSERT_EQ(file.Open(Write("doc.txt", "before\n.INCLUDE: " + big + "\nafter\n")),
            platform::DosError::kNone);
  LoadedSection list = LoadSection(file, "MAIN", settings_, boxes_, small);
  EXPECT_EQ(Shown(list), (std::vector<std::string>{"before", "after"}));
  std::string fname = UpperCase(big).str();
  EXPECT_EQ(boxes_.messages,
            (std::vector<Message>{
                {false, "Include file \"" + fname + "\" too large for avail memory.", kBackOut}}));
  EXPECT_FALSE(list.includeFailed);
  EXPECT_TRUE(boxes_.openedNames.empty());  // not an open attempt
  FreeLineList(list.first, small);
}

// With a heap that runs out, what was loaded stays, one message says so, and
// the lines go back to the heap whole.
TEST_F(SectionLoaderTest, RunningOutOfMemoryKeepsWhatWasLoaded) {
  std::string content;
  std::string part;  // small enough to pass the include size test, too large to load
  for (int i = 0; i < 2000; ++i) {
    content += "line " + std::to_string(i) + " of the section\n";
    if (i == 249) part = Write("part.txt", content);
  }
  struct Case {
    std::string document;
  };
  const std::vector<Case> cases = {
      {content + ".END: MAIN\nnot in the section\n"},
      {"first\n.INCLUDE: " + part + "\nlast\n.END: MAIN\n"},
  };
  for (const Case& c : cases) {
    RecordingBoxes boxes;
    platform::Heap small(8 << 10);
    const std::size_t freeBefore = small.TotalFree();
    platform::TextFile file;
    ASSERT_EQ(file.Open(Write("doc.txt", c.document)), platform::DosError::kNone);
    SectionList list = LoadSection(file, "MAIN", settings_, boxes, small);
    std::vector<std::string> lines = Shown(list);
    ASSERT_FALSE(lines.empty());
    EXPECT_LT(lines.size(), 2000u);
    EXPECT_EQ(lines.back(), "line " + std::to_string(lines.size() - 1 - (lines[0] == "first")) +
                                " of the section");
    EXPECT_EQ(
        boxes.messages,
        (std::vector<Message>{{false, "Insufficient memory to load the whole topic.", kBackOut}}));
    EXPECT_FALSE(file.AtEnd());  // the rest of the section was not read
    FreeLineList(list.first, small);
    EXPECT_EQ(small.TotalFree(), freeBefore);
  }
}

// An include file read as UTF-8 until the heap ran out, which is no UTF-8
// after all: its lines are read again as what it is, CP437.
TEST_F(SectionLoaderTest, AnIncludeThatIsNoUtf8IsReadAgainWhenTheHeapRanOut) {
  std::string part;
  for (int i = 0; i < 500; ++i) part += "caf\xC3\xA9 " + std::to_string(i) + "\n";
  part += "\xFF\n";  // far beyond where the heap runs out
  const std::string name = Write("part.txt", part);
  platform::Heap small(8 << 10);
  platform::TextFile file;
  ASSERT_EQ(file.Open(Write("doc.txt", "first\n.INCLUDE: " + name + "\n")),
            platform::DosError::kNone);
  SectionList list = LoadSection(file, "MAIN", settings_, boxes_, small);
  const std::vector<std::string> lines = Shown(list);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_LT(lines.size(), 500u);
  EXPECT_EQ(lines[1], "caf\xC3\xA9 0");
  EXPECT_EQ(lines.back(), "caf\xC3\xA9 " + std::to_string(lines.size() - 2));
  EXPECT_EQ(
      boxes_.messages,
      (std::vector<Message>{{false, "Insufficient memory to load the whole topic.", kBackOut}}));
  FreeLineList(list.first, small);
}

// The lines a section streams, in shown form, and what the heap shows meanwhile.
class Collected final : public StreamedLines {
 public:
  explicit Collected(platform::Heap& heap) : StreamedLines(heap) {}
  std::vector<std::string> lines;

 protected:
  void Pass(std::string_view shown) override { lines.emplace_back(shown); }
};

// A section handed on line by line holds what the loaded list holds, on a
// heap of the same size: the same lines, the same include files weighed and
// read, the same messages, the same settings, the file left at the same
// place, and the heap given back whole.
TEST_F(SectionLoaderTest, AStreamedSectionHoldsTheLoadedLines) {
  std::string prose;
  for (int i = 0; i < 300; ++i) {
    prose += "  line " + std::to_string(i) + "\twith  \"quoted   text\" and  \x01alt\x01    x\n";
    if (i % 37 == 0) prose += ".hidden " + std::string(i % 40, ' ') + "\n";
  }
  std::string utf8Late;
  for (int i = 0; i < 400; ++i) utf8Late += "caf\xC3\xA9 \xE2\x94\x82 " + std::to_string(i) + "\n";
  const std::string part = Write("part.txt", prose);
  const std::string late = Write("late.txt", utf8Late + "\xFE\n");
  const std::string utf8 = Write("utf8.txt", utf8Late);
  const std::string documents[] = {
      prose + ".END: MAIN\nafter\n",
      ".WINDOW: 1,2,3,4\nfirst\n.INCLUDE: " + part + "\nmid\n.WINDOW: 5,6\n.INCLUDE: " + part +
          "\n.INCLUDE: missing.txt\n.INCLUDE: " + part + "\nlast\n.END: MAIN\nafter\n",
      "a\n.INCLUDE: " + late + "\nb\n.INCLUDE: " + utf8 + "\n.INCLUDE: " + late + "\nc\n",
  };
  for (const std::string& doc : documents) {
    const std::string docName = Write("doc.txt", doc);
    for (std::size_t heapBytes : {2u << 10, 6u << 10, 16u << 10, 40u << 10, 100u << 10, 1u << 20}) {
      SCOPED_TRACE(testing::Message() << "heap " << heapBytes << ", document of " << doc.size());
      RecordingBoxes loadedBoxes, streamedBoxes;
      WindowSettings loadedSettings, streamedSettings;
      platform::Heap loadedHeap(heapBytes), streamedHeap(heapBytes);
      const std::size_t freeBefore = streamedHeap.TotalFree();
      platform::TextFile loadedFile, streamedFile;
      ASSERT_EQ(loadedFile.Open(docName), platform::DosError::kNone);
      ASSERT_EQ(streamedFile.Open(docName), platform::DosError::kNone);

      LoadedSection list = LoadSection(loadedFile, "MAIN", loadedSettings, loadedBoxes, loadedHeap);
      Collected streamed(streamedHeap);
      const bool failed = ReadSection(streamedFile, "MAIN", streamedSettings, streamedBoxes,
                                      streamedHeap, IncludeRules{}, streamed);
      EXPECT_EQ(streamed.lines, Shown(list));
      EXPECT_EQ(streamedBoxes.messages, loadedBoxes.messages);
      EXPECT_EQ(failed, list.includeFailed);
      EXPECT_EQ(streamedFile.Position(), loadedFile.Position());
      EXPECT_EQ(streamedSettings.textAttr, loadedSettings.textAttr);
      EXPECT_EQ(streamedSettings.left, loadedSettings.left);
      streamed.Settle();
      EXPECT_EQ(streamedHeap.TotalFree(), loadedHeap.TotalFree());
      streamed.Release();
      EXPECT_EQ(streamedHeap.TotalFree(), freeBefore);
      FreeLineList(list.first, loadedHeap);
    }
  }
}

}  // namespace
}  // namespace vexo
