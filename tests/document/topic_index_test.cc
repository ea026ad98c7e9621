#include "document/topic_index.h"

#include <string>
#include <vector>

#include "doc_fixture.h"
#include "document/section_loader.h"

namespace vexo {
namespace {

using Message = RecordingBoxes::Message;

class TopicIndexTest : public test::DocumentTest {
 protected:
  // Entries are numbered from 1 to count(), so the loop starts at 1 and includes the end. The
  // names come back in index order and in the spelling of the document.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 1; i <= index_.count(); ++i) names.emplace_back(index_.Name(i));
    return names;
  }
  // The line that follows the section start FindTopic moved to.
  std::string LineAfterFind(platform::TextFile& doc, std::string_view name) {
    return LineAfterFind(index_, doc, name);
  }
  // Takes the index as a parameter for tests that build one per case. On success FindTopic leaves
  // the file just behind the topic line, so a single ReadLine gives the first line of the
  // section's text.
  std::string LineAfterFind(const TopicIndex& index, platform::TextFile& doc,
                            std::string_view name) {
    if (!FindTopic(index, doc, name, boxes_)) return "<not found>";
    Str255 line;
    doc.ReadLine(line);
    return line.str();
  }

  // 1 MiB, far more than these documents need, so that memory plays no part except in the test
  // that makes its own small heaps.
  platform::Heap heap_{1 << 20};
  TopicIndex index_;
};

// Opens the document `path` in `doc` and indexes it through that one handle,
// as the reader does; later lookups use the same handle.
void OpenAndIndex(TopicIndex& index, platform::TextFile& doc, const std::string& path, Boxes& boxes,
                  platform::Heap& heap) {
  ASSERT_EQ(doc.Open(path), platform::DosError::kNone);
  BuildTopicIndex(index, doc, boxes, heap);
}

TEST_F(TopicIndexTest, SortsNamesByTheirUpperCaseBytes) {
  std::string doc = Write("doc.txt",
                          ".TOPIC: MAIN\r\nmain text\r\n.END: MAIN\r\n"
                          ".TOPIC: Zebra\r\nzebra text\r\n.END: Zebra\r\n"
                          ".topic:_notes\nnotes text\n"
                          ".Topic:   10 Tips   \r10 tips text\r"
                          ".TOPIC:\nnameless text\n"
                          ".TOPIC: apple pie\napple pie text\n"
                          ".TOPIC: Apple\napple text\n"
                          ".TOPIC: main\n.TOPIC: Main\n"
                          ".TOPIC: MAIN MENU\nmenu text\n"
                          ". TOPIC: Ignored\n .TOPIC: Text\n");
  platform::TextFile file;
  OpenAndIndex(index_, file, doc, boxes_, heap_);
  EXPECT_EQ(Names(), (std::vector<std::string>{"", "10 Tips", "Apple", "apple pie", "MAIN MENU",
                                               "Zebra", "_notes"}));
  EXPECT_EQ(index_.Name(8), "");
  EXPECT_EQ(index_.Name(0), "");
  EXPECT_TRUE(boxes_.messages.empty());
  EXPECT_EQ(boxes_.pleaseWaitShown, 1);
  EXPECT_EQ(boxes_.pleaseWaitHidden, 1);
  EXPECT_FALSE(boxes_.pleaseWaitNested);

  struct Case {
    std::string name;
    std::string nextLine;  // "<not found>" when FindTopic fails
  };
  const std::vector<Case> cases = {
      {"Zebra", "zebra text"},         {"zebra", "zebra text"},    {"_NOTES", "notes text"},
      {"10 tips", "10 tips text"},     {"", "nameless text"},      {"APPLE", "apple text"},
      {"Apple Pie", "apple pie text"}, {"main menu", "menu text"}, {"MAIN", "<not found>"},
      {"Zeb", "<not found>"},          {"Zebra ", "<not found>"},  {"Ignored", "<not found>"},
      {"Text", "<not found>"},
  };
  for (const Case& c : cases) { EXPECT_EQ(LineAfterFind(file, c.name), c.nextLine) << c.name; }
  EXPECT_TRUE(boxes_.messages.empty());
}

// Of many topics whose names are equal in upper case, the first in the file
// is found; bytes from 0x80 up sort after every ASCII byte, unchanged by case.
TEST_F(TopicIndexTest, DuplicatesKeepTheirFileOrderAndHighBytesSortLast) {
  std::string content = ".TOPIC: \x84rger\nhigh a\n.TOPIC: \x8E\nhigh A\n.TOPIC: zz\nzz\n";
  for (int i = 0; i < 43; ++i) {
    content += (i % 2 ? ".TOPIC: Same\n" : ".TOPIC: SAME\n") + std::to_string(i) + "\n";
  }
  platform::TextFile file;
  OpenAndIndex(index_, file, Write("doc.txt", content), boxes_, heap_);
  ASSERT_EQ(index_.count(), 46);
  EXPECT_EQ(index_.Name(1), "SAME");
  EXPECT_EQ(index_.Name(44), "zz");
  EXPECT_EQ(index_.Name(45), "\x84rger");
  EXPECT_EQ(index_.Name(46), "\x8E");
  EXPECT_EQ(LineAfterFind(file, "same"), "0");
  for (int i = 1; i <= 43; ++i) {
    Str255 line;
    ASSERT_TRUE(file.Seek(index_.Position(i)));
    file.ReadLine(line);
    EXPECT_EQ(line.str(), std::to_string(i - 1));  // in file order
  }
}

TEST_F(TopicIndexTest, FindTopicMatchesWholeNamesOnly) {
  platform::TextFile file;
  OpenAndIndex(index_, file,
               Write("doc.txt", "main\n.END: MAIN\n.TOPIC: Setup\nfirst setup line\n"), boxes_,
               heap_);
  file.Rewind();
  Str255 line;
  file.ReadLine(line);
  EXPECT_EQ(LineAfterFind(file, "setup"), "first setup line");
  EXPECT_FALSE(FindTopic(index_, file, "Set", boxes_));
  EXPECT_EQ(file.Position(), 0);  // a failed lookup leaves the file rewound
  EXPECT_FALSE(FindTopic(index_, file, "Setup ", boxes_));
  EXPECT_FALSE(FindTopic(index_, file, "Setup" + std::string(300, 'x'), boxes_));
  EXPECT_TRUE(boxes_.messages.empty());
}

TEST_F(TopicIndexTest, DocumentsWithoutIndexedTopics) {
  const std::vector<std::string> documents = {
      "",
      "just text\nand more\n",
      ".TOPIC: MAIN\ntext\n.END: MAIN\n",
      ".TOPIC: main\n.TOPIC: Main\n.TOPICS: x\n",
  };
  for (const std::string& content : documents) {
    TopicIndex index;
    platform::TextFile file;
    OpenAndIndex(index, file, Write("doc.txt", content), boxes_, heap_);
    EXPECT_EQ(index.count(), 0) << content;
    EXPECT_FALSE(FindTopic(index, file, "MAIN", boxes_));
    EXPECT_FALSE(FindTopic(index, file, "", boxes_));
  }
  EXPECT_TRUE(boxes_.messages.empty());
}

// Writes the topics from the highest number down to 1. The index therefore has to reorder them,
// and when there are too many, the low numbers at the end of the file are the ones left out.
std::string DocumentWithTopics(int count) {
  std::string doc = "main\n.END: MAIN\n";
  for (int i = count; i >= 1; --i) {
    std::string name = "Topic " + std::to_string(i);
    doc += ".TOPIC: " + name + "\nSection of " + name + "\n.END: " + name + "\n";
  }
  return doc;
}

TEST_F(TopicIndexTest, AcceptsAtMost512Topics) {
  struct Case {
    int topics;
    int wantCount;
    std::vector<Message> wantMessages;
  };
  const std::vector<Case> cases = {
      {512, 512, {}},
      {513, 512, {{true, "Too many topics/buttons found in program.", "Program over flow."}}},
      {600, 512, {{true, "Too many topics/buttons found in program.", "Program over flow."}}},
  };
  for (const Case& c : cases) {
    RecordingBoxes boxes;
    platform::Heap heap(1 << 20);
    TopicIndex index;
    platform::TextFile file;
    OpenAndIndex(index, file, Write("many.doc", DocumentWithTopics(c.topics)), boxes, heap);
    EXPECT_EQ(index.count(), c.wantCount) << c.topics;
    EXPECT_EQ(boxes.messages, c.wantMessages) << c.topics;
    EXPECT_EQ(boxes.pleaseWaitHidden, 1) << c.topics;
    // What was indexed is sorted and can be found.
    for (int i = 2; i <= index.count(); ++i) {
      ASSERT_LT(std::string(index.Name(i - 1)), std::string(index.Name(i)));
    }
    std::string last = "Topic " + std::to_string(c.topics);
    EXPECT_EQ(LineAfterFind(index, file, last), "Section of " + last);
  }
}

TEST_F(TopicIndexTest, FailedPositioningIsAnInternalError) {
  platform::TextFile doc;
  OpenAndIndex(index_, doc, Write("doc.txt", ".TOPIC: Setup\ntext\n"), boxes_, heap_);
  platform::TextFile closed;  // cannot be positioned
  EXPECT_TRUE(FindTopic(index_, closed, "SETUP", boxes_));
  EXPECT_EQ(boxes_.messages, (std::vector<Message>{{true, "Internal Error (3) Occurred.", ""}}));
}

// Whatever the heap can spare, the build ends with the busy box taken down,
// and an index that is sorted, or a message that says why it is not complete.
TEST_F(TopicIndexTest, LowMemoryEndsWithAMessage) {
  std::string content = "main\n.END: MAIN\n";
  for (int i = 40; i >= 1; --i) {
    content += ".TOPIC: Topic " + std::to_string(100 + i) + std::string(100, '_') + "\n";
  }
  std::string doc = Write("doc.txt", content);
  bool sortFailureSeen = false;
  for (std::size_t size = 12 << 10; size <= 24 << 10; size += 16) {
    RecordingBoxes boxes;
    platform::Heap heap(size);
    TopicIndex index;
    platform::TextFile file;
    OpenAndIndex(index, file, doc, boxes, heap);
    ASSERT_EQ(boxes.pleaseWaitHidden, 1) << size;
    if (boxes.messages.empty()) {
      EXPECT_EQ(index.count(), 40) << size;
      continue;
    }
    const Message sortFailed{true, "Aborted sorting Topic table.", ""};
    const Message noMemory{false, "Insufficient memory to index all topics.",
                           "Topics that were not indexed cannot be opened."};
    if (boxes.messages[0] == sortFailed) {
      EXPECT_EQ(boxes.messages.size(), 1u) << size;
      EXPECT_EQ(index.count(), 40) << size;
      sortFailureSeen = true;
      continue;
    }
    EXPECT_EQ(boxes.messages[0], noMemory) << size;
    EXPECT_LT(index.count(), 40) << size;
    // With the heap at its end the sort of what was indexed may fail as well.
    EXPECT_LE(boxes.messages.size(), 2u) << size;
    if (boxes.messages.size() == 2) { EXPECT_EQ(boxes.messages[1], sortFailed) << size; }
  }
  EXPECT_TRUE(sortFailureSeen);
}

// Opening a document reads it once: the index pass reads every byte and
// settles the encoding on the way, and MAIN is then read from the start again
// (one first read of the buffer). Only a document that turns out not to be
// UTF-8 after names were read as UTF-8 is read a second time.
TEST(OpeningADocument, ReadsItOnce) {
  std::string prose;
  for (int i = 0; i < 20000; ++i)
    prose += "a line of text in the big topic, number " + std::to_string(i) + "\n";
  struct Case {
    const char* what;
    std::string document;
    platform::TextEncoding encoding;
    bool readTwice;
  };
  const std::string head = ".TOPIC: MAIN\nsee ~Caf\xC3\xA9~\n.END: MAIN\n.TOPIC: Caf\xC3\xA9\n";
  const Case cases[] = {
      {"ASCII", ".TOPIC: MAIN\nsee ~Big~\n.END: MAIN\n.TOPIC: Big\n" + prose,
       platform::TextEncoding::kCp437, false},
      {"UTF-8", head + prose + "na\xC3\xAFve\n", platform::TextEncoding::kUtf8, false},
      {"CP437", ".TOPIC: MAIN\n\xC9\xCD\xBB\n.END: MAIN\n.TOPIC: Big\n" + prose,
       platform::TextEncoding::kCp437, false},
      {"UTF-8 up to a CP437 byte at its end", head + prose + "caf\xE9\n",
       platform::TextEncoding::kCp437, true},
  };
  for (const Case& c : cases) {
    platform::MemoryFiles memory;
    memory.Put("doc.txt", c.document);
    platform::TextFile doc(platform::TextFileOptions{platform::EncodingChoice::kDetect, &memory});
    RecordingBoxes boxes;
    platform::Heap heap(1 << 20);
    TopicIndex index;
    ASSERT_EQ(doc.Open("doc.txt"), platform::DosError::kNone);
    BuildTopicIndex(index, doc, boxes, heap);
    ASSERT_EQ(index.count(), 1) << c.what;
    doc.Rewind();
    WindowSettings settings;
    SectionList main = LoadSection(doc, "MAIN", settings, boxes, heap);
    ASSERT_NE(main.first, nullptr) << c.what;
    EXPECT_EQ(doc.encoding(), c.encoding) << c.what;
    const auto size = static_cast<std::int64_t>(c.document.size());
    const std::int64_t once = size + (16 << 10);  // and the first read of MAIN again
    if (c.readTwice) {
      EXPECT_GT(memory.bytesRead(), once) << c.what;
      EXPECT_LE(memory.bytesRead(), 2 * once) << c.what;
    } else {
      EXPECT_LE(memory.bytesRead(), once) << c.what;
    }
    // The name reads as the reader shows it: decoded only in a UTF-8 file.
    EXPECT_EQ(index.Name(1), c.encoding == platform::TextEncoding::kUtf8   ? "Caf\x82"
                             : c.document.find("Caf") != std::string::npos ? "Caf\xC3\xA9"
                                                                           : "Big")
        << c.what;
    EXPECT_TRUE(boxes.messages.empty()) << c.what;
  }
}

}  // namespace
}  // namespace vexo
