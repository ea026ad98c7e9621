// The searches against a recording Boxes: which boxes each kind of search
// shows, when the window is redrawn, and that no search changes the lines.

#include "search/search_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/recording_boxes.h"
#include "common/screen_text.h"
#include "document/topic_index.h"
#include "kit/window_kit.h"
#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/memory/heap.h"
#include "platform/memory/stack_meter.h"
#include "platform/sound/speaker.h"
#include "platform/sound/speaker_unit.h"
#include "viewer/viewer.h"

namespace vexo {
namespace {

using Message = RecordingBoxes::Message;

// Fixture for calling the searches directly, with no key loop or document file. Four short lines
// are linked by hand into `window`, and the prompts are answered from `boxes.promptAnswers`.
class SearchCommandsTest : public ::testing::Test {
 protected:
  SearchCommandsTest() {
    const std::vector<std::string> texts = {"top line", "the END.", "a cat sat", "last word"};
    TextLine* prev = nullptr;
    for (const std::string& t : texts) {
      TextLine* line = MakeTextLine(t, heap);
      line->prev = prev;
      // The next pass overwrites this null through `prev->next`, so only the last line keeps it.
      // Texts() and the walk to the last line both stop on it.
      line->next = nullptr;
      (prev != nullptr ? prev->next : window.firstLine) = line;
      prev = line;
    }
    // The searches look below the top line, so starting here leaves the last three lines to be
    // found.
    window.topLine = window.firstLine;
    // The window the lines are shown in: the whole screen, framed.
    platform::KitWindow* main =
        kit.MakeWindow(platform::WindowLayout::Framed(1, 1, 80, 25, 0x1E, 0x1B, 0x1C, "Main"));
    kit.DisplayWindow(main);
    viewer.SetMainWindow(main);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const TextLine* l = window.firstLine; l != nullptr; l = l->next) {
      out.emplace_back(l->text());
    }
    return out;
  }
  // A mark on the window's first interior row, which a redraw wipes out.
  void Mark() { machine.screen().Put(40, 2, platform::Cell{'#', 0x07}); }
  // Means something only after Mark(): none of the test lines holds a '#', so without a mark this
  // is true even if nothing was drawn.
  bool Redrawn() const { return machine.screen().at(40, 2).ch != '#'; }
  std::string Top() const { return std::string(window.topLine->text()); }

  // Declaration order matters from here on: the machine is built on the console, the kit on the
  // machine and heap, and the viewer on nearly all of them. Members are destroyed in reverse, so
  // the viewer goes before what it was given.
  platform::HeadlessConsole console;
  platform::Machine machine{console};
  platform::Heap heap{1u << 20};
  platform::WindowKit kit{machine, heap};
  RecordingBoxes boxes;
  TopicIndex index;
  platform::StackMeter stack;
  platform::SilentSpeaker speaker;
  platform::SpeakerUnit speakerUnit{speaker, console};
  Viewer viewer{Viewer::Services{kit, boxes, heap, stack, index, speakerUnit}};
  DocWindow window;
  SearchCommands search;
};

TEST_F(SearchCommandsTest, PleaseWaitOnlyAroundTheWordAndPatternScans) {
  struct Row {
    const char* kind;
    std::string entry;
    int pleaseWait;
    std::string top;
  };
  // The entries are lower case while the document has "END.", so the pattern row also covers the
  // upper-casing of the entry and the full stop left off the word.
  const Row rows[] = {
      {"string", "cat", 0, "a cat sat"},
      {"pattern", "end", 1, "the END."},
      {"word", "cat", 1, "a cat sat"},
  };
  // The pointer has to be visible beforehand, or the check at the end of each row could not tell
  // that it was restored.
  machine.ShowMouse();
  for (const Row& r : rows) {
    // The previous row left its hit on top, and a scan from there would miss that line.
    window.topLine = window.firstLine;
    // Assigning a fresh recorder clears the counts and messages of the last row while the viewer
    // goes on using the same object.
    boxes = RecordingBoxes();
    boxes.promptAnswers = {r.entry};
    Mark();
    const std::string kind = r.kind;
    // True asks for a new entry through the prompt; false, as used further down, repeats with the
    // text already held.
    if (kind == "string") search.StringSearch(viewer, window, true);
    if (kind == "pattern") search.PatternSearch(viewer, window, true);
    if (kind == "word") search.WordSearch(viewer, window, true);
    EXPECT_EQ(boxes.pleaseWaitShown, r.pleaseWait) << kind;
    EXPECT_EQ(boxes.pleaseWaitHidden, r.pleaseWait) << kind;
    EXPECT_FALSE(boxes.pleaseWaitNested) << kind;
    EXPECT_EQ(Top(), r.top) << kind;
    EXPECT_TRUE(Redrawn()) << kind;
    EXPECT_TRUE(machine.MouseVisible()) << kind;  // hidden during the scan only
  }
  // With the last line on top every search reports at once, without the box.
  while (window.topLine->next != nullptr) window.topLine = window.topLine->next;
  boxes = RecordingBoxes();
  // The repeats use "CAT", left by the last row, and need no prompt answer. Each one adds its own
  // message, in call order.
  search.WordSearch(viewer, window, false);
  search.PatternSearch(viewer, window, false);
  search.StringSearch(viewer, window, false);
  EXPECT_EQ(boxes.pleaseWaitShown, 0);
  EXPECT_EQ(boxes.messages,
            (std::vector<Message>{{false, "Search string \"CAT\" was not found.", ""},
                                  {false, "Search pattern \"CAT\" was not found.", ""},
                                  {false, "Search string \"CAT\" was not found.", ""}}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"top line", "the END.", "a cat sat", "last word"}));
}

TEST_F(SearchCommandsTest, EscInThePromptNeitherSearchesNorRedraws) {
  // The empty optional stands for Esc at the second prompt.
  boxes.promptAnswers = {"cat", std::nullopt};
  search.StringSearch(viewer, window, true);
  ASSERT_EQ(Top(), "a cat sat");
  window.topLine = window.firstLine;
  // Set only now, because the redraw after the first search would have wiped an earlier mark.
  Mark();
  search.StringSearch(viewer, window, true);  // cancelled
  EXPECT_EQ(Top(), "top line");
  EXPECT_FALSE(Redrawn());
  EXPECT_EQ(search.searchText().view(), "CAT");
  EXPECT_EQ(boxes.prompts, (std::vector<std::string>{" Please enter string to search for: ",
                                                     " Please enter string to search for: "}));
}

TEST_F(SearchCommandsTest, NotFoundRedrawsAndKeepsTheTopLine) {
  boxes.promptAnswers = {"zebra", "zebra"};
  Mark();
  search.PatternSearch(viewer, window, true);
  EXPECT_EQ(Top(), "top line");
  EXPECT_TRUE(Redrawn());
  // The first search's redraw wiped the mark, so the second needs a new one.
  Mark();
  search.WordSearch(viewer, window, true);
  EXPECT_TRUE(Redrawn());
  EXPECT_EQ(boxes.messages,
            (std::vector<Message>{{false, "Pattern \"ZEBRA\" was not found.", ""},
                                  {false, "Search string \"ZEBRA\" was not found.", ""}}));
  EXPECT_EQ(boxes.prompts, (std::vector<std::string>{" Please enter <pattern> to search for: ",
                                                     " Please enter <word> to search for: "}));
}

TEST_F(SearchCommandsTest, AfterAPatternSearchTheRepeatedStringSearchTakesItLiterally) {
  // As a pattern, "*AT" matches the word CAT in the third line. As a string the star is an
  // ordinary character, no line contains "*AT", and the top line stays.
  boxes.promptAnswers = {"*at"};
  search.PatternSearch(viewer, window, true);
  EXPECT_EQ(Top(), "a cat sat");
  window.topLine = window.firstLine;
  search.StringSearch(viewer, window, false);
  EXPECT_EQ(Top(), "top line");
  EXPECT_EQ(boxes.messages.back(), (Message{false, "Search string \"*AT\" was not found.", ""}));
}

TEST_F(SearchCommandsTest, SimilarityDialogBeepsWhenItsAreaCannotBeSaved) {
  // Each pass takes the largest free block less 64 bytes, so 1000 free bytes give a request for
  // 936. At 64 or below it asks for single bytes, until even one is refused.
  while (heap.TryAllocate(heap.LargestFree() > 64 ? heap.LargestFree() - 64 : 1) != nullptr) {}
  // A copy, not a reference, so that it still holds the old screen after the call.
  const platform::TextScreen before = machine.screen();
  search.ChangeSimilarityIndex(viewer);
  EXPECT_EQ(console.BellCount(), 1);
  EXPECT_EQ(machine.screen().ToString(), before.ToString());
  EXPECT_EQ(search.similarity().index(), 1.5);
}

TEST_F(SearchCommandsTest, TopicSearchWithLittleHeapEndsSilently) {
  // Large requests bring the heap near 9728 free bytes, then single bytes finish the job. With
  // 20000 free, the request is 10272; no request exceeds 65536.
  while (heap.TotalFree() > 9728 + 256) {
    const std::size_t want = std::min<std::size_t>(heap.TotalFree() - 9728, 1u << 16);
    if (heap.TryAllocate(want) == nullptr) break;
  }
  while (heap.TotalFree() > 9728) {
    if (heap.TryAllocate(1) == nullptr) break;
  }
  // Either loop may break on a refused request, so this stops the test if the heap is not as low
  // as the case needs.
  ASSERT_LE(heap.TotalFree(), 9728u);
  boxes.promptAnswers = {"any"};
  EXPECT_TRUE(search.SearchTopics(viewer).empty());
  // The entry is held as search text even though the search returned no topics.
  EXPECT_EQ(search.searchText().view(), "ANY");
  EXPECT_TRUE(boxes.messages.empty());
  EXPECT_EQ(boxes.prompts, std::vector<std::string>{" Please enter topic string: "});
}

}  // namespace
}  // namespace vexo
