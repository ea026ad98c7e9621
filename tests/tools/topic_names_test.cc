// The export's lookup of topics by name against FindTopic's own rule: the
// first entry in index order whose name equals the asked one with a to z in
// upper case, and nothing for any other name.

#include "tools/html/topic_names.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/recording_boxes.h"
#include "document/document_format.h"
#include "document/topic_index.h"
#include "platform/dos/text_file.h"
#include "platform/memory/heap.h"

namespace vexo::test {
namespace {

// Checks the table by comparison, not against hand-written numbers. A small in-memory document is
// read into an index, the table is built from that index, and both the table and a plain scan of
// the index are asked for the same names, first as written and then randomly altered. The scan
// runs from entry 1 to count() and returns the first match, or 0 when there is none, so of several
// equal names the lowest number wins.
int ByTheRule(const TopicIndex& index, std::string_view name) {
  for (int i = 1; i <= index.count(); ++i) {
    if (EqualUpper(index.Name(i), name)) return i;
  }
  return 0;
}

TEST(TopicNames, FindsWhatFindTopicFinds) {
  // Names around the letters' edges ('@' '[' '`' '{'), beyond ASCII, equal in
  // upper case, and of lengths about the eight-byte words.
  const std::vector<std::string> names = {"Setup",
                                          "setup",
                                          "SETUP",
                                          "Set",
                                          "Setup ",
                                          "a",
                                          "",
                                          "@[`{",
                                          "@[`{x",
                                          "\x80\xE1z",
                                          "\xA0\xC1",
                                          "Zebra",
                                          "_notes",
                                          "10 Tips",
                                          "abcdefg",
                                          "abcdefgh",
                                          "abcdefghi",
                                          "ABCDEFGH",
                                          "abcdefgH",
                                          "x y z",
                                          "Tab\tName",
                                          "MAINX",
                                          "main menu",
                                          "Main Menu",
                                          std::string(60, 'q'),
                                          std::string(61, 'Q')};
  std::string doc = ".TOPIC: MAIN\nm\n.END: MAIN\n";
  for (const std::string& n : names) doc += ".TOPIC: " + n + "\nx\n";
  platform::MemoryFiles files;
  files.Put("doc.txt", doc);
  platform::TextFile file(platform::TextFileOptions{platform::EncodingChoice::kCp437, &files});
  ASSERT_EQ(file.Open("doc.txt"), platform::DosError::kNone);
  platform::Heap heap(1u << 20);
  RecordingBoxes boxes;
  TopicIndex index;
  BuildTopicIndex(index, file, boxes, heap);
  // Guards against an empty pass: with no entries both lookups could answer 0 each time. The
  // document has 27 topics, MAIN and the 26 names.
  ASSERT_GT(index.count(), 20);
  const html::TopicNames table(index);

  std::vector<std::string> asked = names;
  // With a fixed seed and plain remainders instead of library distributions, each run asks the
  // same names.
  std::mt19937 rng(5);
  // '@' and '`', '[' and '{', 0xC1 and 0xE1 differ by 32 just as 'A' and 'a' do, so folding case
  // by clearing that bit alone would show up as false matches.
  const std::string alphabet = "aAzZ@[`{ \x80\xE1\xC1qQ";
  for (int i = 0; i < 20000; ++i) {
    std::string n = names[rng() % names.size()];
    switch (rng() % 4) {
      case 0:  // another case
        for (char& c : n) {
          if (rng() % 2 == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        }
        break;
      case 1:  // one byte changed
        // The empty name is left alone, as a remainder by zero is undefined.
        if (!n.empty()) n[rng() % n.size()] = alphabet[rng() % alphabet.size()];
        break;
      // One byte more or less carries names over the eight-byte edge: "abcdefgh" grows to nine, or
      // shrinks to seven in the next case.
      case 2: n += alphabet[rng() % alphabet.size()]; break;
      case 3:
        if (!n.empty()) n.pop_back();
        break;
    }
    asked.push_back(n);
  }
  for (const std::string& n : asked) {
    // Stops at the first mismatch, so one fault does not print thousands of lines; PrintToString
    // keeps control and high bytes readable.
    ASSERT_EQ(table.EntryOf(n), ByTheRule(index, n)) << testing::PrintToString(n);
  }
}

}  // namespace
}  // namespace vexo::test
