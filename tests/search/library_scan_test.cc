// The whole-document scan: which topics hold a text, at which of their lines,
// with the topics read as the reader shows them.

#include "search/library_scan.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "document/doc_fixture.h"
#include "document/document_format.h"
#include "document/section_loader.h"
#include "document/topic_index.h"
#include "platform/dos/text_chunks.h"
#include "support/strings.h"

namespace vexo {
namespace {

using platform::DosError;

// Owns copies of a hit's strings, so a list of them can still be compared once the scan has
// returned. The defaulted equality takes in the line and the file as well as the topic and text,
// and comparing vectors checks the order of the hits too.
struct Found {
  std::string topic, file;
  std::int64_t line = 0;
  std::string text;
  bool operator==(const Found&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Found;
// without it a failed comparison would print raw bytes instead of a readable place.
void PrintTo(const Found& f, std::ostream* os) {
  *os << f.topic << " at " << f.file << ":" << f.line << " \"" << f.text << "\"";
}

// Runs one scan per call and turns its callbacks into plain values: hits are returned, include
// failures gather in a member that the test reads afterwards.
class LibraryScanTest : public test::DocumentTest {
 protected:
  // The hits in the document `name` of the fixture folder; files as named there.
  std::vector<Found> Scan(const std::string& name, std::string_view text,
                          IncludePolicy policy = IncludePolicy::kAnywhere) {
    std::vector<Found> hits;
    ScanCallbacks callbacks;
    callbacks.hit = [&](const TopicHit& h) {
      hits.push_back({std::string(h.topic), Relative(h.file), h.line, std::string(h.text)});
    };
    // Each failure becomes one string of document, line, name as written in the include line, and
    // error number, as in "SECTIONS.DOC:19 NONE.TXT 2".
    callbacks.includeFailed = [&](const IncludeFailure& f) {
      failures.push_back(Relative(f.document) + ":" + std::to_string(f.line) + " " +
                         std::string(f.name) + " " + std::to_string(static_cast<int>(f.error)));
    };
    // EXPECT rather than ASSERT, since this function returns a value and an ASSERT would need a
    // void one. After a failure the hits gathered so far are still returned and compared.
    EXPECT_EQ(ScanDocumentFile(Name(name), policy, ShownTextFinder(text), callbacks),
              DosError::kNone);
    return hits;
  }
  // Cuts the fixture folder off by comparing text; a path that does not begin with it comes back
  // whole. Nothing is normalised, so "docs/../outside.txt" keeps its dots.
  std::string Relative(std::string_view path) const {
    // The closing slash keeps a neighbouring folder whose name merely begins the same from
    // matching, and takes the separator off along with the folder.
    const std::string dir = dir_.string() + "/";
    return path.substr(0, dir.size()) == dir ? std::string(path.substr(dir.size()))
                                             : std::string(path);
  }
  // Scan appends here and never clears, so a test that scans twice must clear it in between if it
  // wants the failures of the second scan alone.
  std::vector<std::string> failures;
};

// The shown form of each line is searched, as the string search compares:
// each table row is a MAIN topic of a few lines and a text.
TEST_F(LibraryScanTest, ShownLinesOfATable) {
  struct Row {
    const char* what;
    std::string lines;
    std::string text;
    std::int64_t line;  // of the hit; 0 for none
    std::string shown;
  };
  // 250 letters put "needle" at characters 251 to 256: its last letter falls just past the 255
  // that are kept, so the text must not be found.
  const std::string wide(250, 'w');
  const Row rows[] = {
      {"a hit across a tab stop (the stored line holds a tab there)", "top\r\nabc d\r\n", "C D", 2,
       "abc d"},
      {"a tab in the file, expanded as shown", "top\r\nx\ty\r\n", "X   Y", 2, "x   y"},
      {"a hidden line is not searched", "top\r\n.COMMENT: needle\r\n", "NEEDLE", 0, ""},
      {"capitals beyond ASCII find small letters", "top\r\nCaf\x82 au lait\r\n", "CAF\x90", 2,
       "Caf\x82 au lait"},
      {"small letters beyond ASCII find capitals", "top\r\nCAF\x90\r\n", "caf\x82", 2, "CAF\x90"},
      {"an accented small letter upper-cases to its plain capital", "top\r\nvoil\x85!\r\n", "voila",
       2, "voil\x85!"},
      {"umlauts",
       "top\r\n\x81"
       "ber\r\n",
       "\x9A"
       "BER",
       2,
       "\x81"
       "ber"},
      {"blanks as typed", "top\r\ntwo  blanks\r\n", "two blanks", 0, ""},
      {"blanks as typed, found", "top\r\ntwo  blanks\r\n", "two  blanks", 2, "two  blanks"},
      {"a text of blanks", "top\r\nno\r\none  two\r\n", "  ", 3, "one  two"},
      {"button markup as written", "top\r\nsee ~BUTTON:Setup TEXT:the setup~\r\n", "button:setup",
       2, "see ~BUTTON:Setup TEXT:the setup~"},
      {"past the 255 characters a line keeps", "top\r\n" + wide + "needle\r\n", "NEEDLE", 0, ""},
      {"the first of the topic's lines that holds it", "a needle\r\nanother needle\r\n", "needle",
       1, "a needle"},
      {"lone LF and CR line ends count as lines", "a\nb\rc\r\nd needle\r\n", "NEEDLE", 4,
       "d needle"},
      {"nothing after Ctrl-Z", "top\r\n\x1Aneedle\r\n", "NEEDLE", 0, ""},
      {"an empty text is found nowhere", "top\r\n", "", 0, ""},
      {"a UTF-8 document is read decoded", "top\r\ncaf\xC3\xA9\r\n", "CAF\x90", 2, "caf\x82"},
      {"its byte order mark is no character of the first line",
       "\xEF\xBB\xBF.COMMENT: caf\xC3\xA9\r\ncaf\xC3\xA9 here\r\n", "CAF\x90", 2, "caf\x82 here"},
  };
  for (const Row& row : rows) {
    // The added end line closes MAIN after the row's own lines, so the line numbers in the table
    // count from the start of the file.
    Write("TABLE.DOC", row.lines + ".END: MAIN\r\n");
    std::vector<Found> expected;
    // One hit at most is expected per row, even where two lines hold the text: a topic is reported
    // once, at its first such line.
    if (row.line != 0) expected.push_back({"MAIN", "TABLE.DOC", row.line, row.shown});
    EXPECT_EQ(Scan("TABLE.DOC", row.text), expected) << row.what;
  }
}

TEST_F(LibraryScanTest, TopicsAsTheLoaderReadsThem) {
  Write("part.txt", "part line\r\n.needle on a hidden line\r\nneedle in the part\r\n");
  Write("SECTIONS.DOC",
        ".TOPIC: MAIN\r\n"                   // 1
        "main needle\r\n"                    // 2
        ".END: MAIN\r\n"                     // 3
        ".TOPIC: Alpha\r\n"                  // 4
        "alpha\r\n"                          // 5
        ".TOPIC: Beta\r\n"                   // 6
        "a needle Alpha and Beta share\r\n"  // 7
        ".END: Beta\r\n"                     // 8
        ".END: Alpha\r\n"                    // 9
        ".TOPIC: alpha\r\n"                  // 10: a namesake, never opened by name
        "needle of the namesake\r\n"         // 11
        ".END: alpha\r\n"                    // 12
        ".TOPIC: Gamma\r\n"                  // 13
        "gamma\r\n"                          // 14
        ".END: GAMMA RAY\r\n"                // 15: ends Gamma too
        "needle in no topic\r\n"             // 16
        ".TOPIC: Delta\r\n"                  // 17
        ".INCLUDE: PART.TXT\r\n"             // 18: part.txt, found by the DOS name rules
        ".INCLUDE: NONE.TXT\r\n"             // 19
        ".END: Delta\r\n"                    // 20
        ".TOPIC: Main\r\n"                   // 21: not a topic of its own
        "needle after main\r\n"              // 22
        ".TOPIC: Epsilon\r\n"                // 23: runs to the end of the file
        "epsilon NEEDLE\r\n");               // 24
  const std::vector<Found> expected = {
      {"MAIN", "SECTIONS.DOC", 2, "main needle"},
      {"Alpha", "SECTIONS.DOC", 7, "a needle Alpha and Beta share"},
      {"Beta", "SECTIONS.DOC", 7, "a needle Alpha and Beta share"},
      {"Delta", "part.txt", 3, "needle in the part"},
      {"Epsilon", "SECTIONS.DOC", 24, "epsilon NEEDLE"},
  };
  EXPECT_EQ(Scan("SECTIONS.DOC", "needle"), expected);
  // The missing include is reported with its DOS error number, 2 for a file not found, and does
  // not end the scan: Epsilon, further down, is still expected above.
  EXPECT_EQ(failures, std::vector<std::string>{"SECTIONS.DOC:19 NONE.TXT 2"});
}

TEST_F(LibraryScanTest, RestrictedIncludesStayInTheDocumentsFolder) {
  Write("outside.txt", "needle outside\r\n");
  std::filesystem::create_directory(dir_ / "docs");
  Write("docs/inside.txt", "needle inside\r\n");
  Write("docs/R.DOC", ".INCLUDE: ../outside.txt\r\n.INCLUDE: inside.txt\r\n.END: MAIN\r\n");
  // The refused include comes first in the document, so this also checks that the scan goes on to
  // the next include after a refusal.
  EXPECT_EQ(Scan("docs/R.DOC", "NEEDLE", IncludePolicy::kInsideDocumentDir),
            (std::vector<Found>{{"MAIN", "docs/inside.txt", 1, "needle inside"}}));
  EXPECT_EQ(failures.size(), 1u);
  failures.clear();
  // Now the first include is read and gives MAIN its hit; inside.txt holds the text as well but
  // adds no second one. The file is named by the joined path, dots included.
  EXPECT_EQ(Scan("docs/R.DOC", "NEEDLE"),
            (std::vector<Found>{{"MAIN", "docs/../outside.txt", 1, "needle outside"}}));
}

// A stop check ends the scan where it says so, also in the include file and
// inside a line of a megabyte: each row lets that many reads happen.
TEST_F(LibraryScanTest, AStoppedScanReadsNoFurther) {
  Write("part.txt", "needle in the part\r\n");
  // The line of 1,048,576 letters stands between the two topics, so reaching Later takes many
  // reads. The include comes first, so that the second read is the one that opens up part.txt.
  Write("LONG.DOC", ".INCLUDE: part.txt\r\n.END: MAIN\r\n.TOPIC: Later\r\n" +
                        std::string(1 << 20, 'x') + "\r\nneedle later\r\n.END: Later\r\n");
  const struct {
    int reads;
    std::vector<std::string> topics;
  } rows[] = {
      {0, {}},
      {1, {}},  // the document's first block, not the include file
      {2, {"MAIN"}},
      {1000, {"MAIN", "Later"}},
  };
  for (const auto& row : rows) {
    std::vector<std::string> topics;
    int reads = 0;
    ScanCallbacks callbacks;
    callbacks.hit = [&](const TopicHit& h) { topics.emplace_back(h.topic); };
    // Lets the first row.reads calls pass and stops at the one after: with 2, the counter is 0 and
    // 1 for the calls that go on, and 2 for the one that stops. The row of 1000 must cover a
    // little over a megabyte, so it needs reads of more than about 1 KB on average.
    callbacks.stop = [&] { return reads++ >= row.reads; };
    // A stopped scan also returns kNone; the result does not tell a caller that the document was
    // left unfinished.
    EXPECT_EQ(ScanDocumentFile(Name("LONG.DOC"), IncludePolicy::kAnywhere,
                               ShownTextFinder("NEEDLE"), callbacks),
              DosError::kNone);
    EXPECT_EQ(topics, row.topics) << row.reads << " reads";
  }
}

TEST_F(LibraryScanTest, DocumentThatCannotBeOpened) {
  ScanCallbacks callbacks;
  callbacks.hit = [](const TopicHit&) { ADD_FAILURE() << "a hit"; };
  EXPECT_EQ(ScanDocumentFile(Name("MISSING.DOC"), IncludePolicy::kAnywhere, ShownTextFinder("x"),
                             callbacks),
            DosError::kFileNotFound);
  // A folder exists but cannot be read as a document, so it must give a different error from a
  // missing file.
  EXPECT_EQ(
      ScanDocumentFile(dir_.string(), IncludePolicy::kAnywhere, ShownTextFinder("x"), callbacks),
      DosError::kAccessDenied);
}

// Random documents of overlapping and unended sections, namesakes, includes
// and hidden lines: each topic the reader opens by name (and MAIN) holds the
// text exactly where the scan says, its first shown line that holds it.
class AgainstTheLoader : public LibraryScanTest {
 protected:
  std::string RandomDocument(std::mt19937& rng) {
    // A percent sign stands for a digit filled in below. The near misses matter: other capitals,
    // no blank after the colon, a longer end name, and commands without a name.
    static const char* const kLines[] = {
        ".TOPIC: T%",
        ".topic:t%",
        ".END: T%",
        ".END: T%X",
        ".END: MAIN",
        ".END:",
        ".INCLUDE: inc%.txt",
        ".COMMENT: needle",
        ".TOPIC:",
        "text",
        "a needle",
        "A NEEDLE",
        "\tneed le",
        "x   need le",
        "",
        ("nee\x82"
         "dle"),  // two literals: the escape would take the d
        ".WINDOW: 1,2",
    };
    static const char* const kEnds[] = {"\r\n", "\n", "\r"};
    std::string doc;
    const int lines = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < lines; ++i) {
      std::string line = kLines[rng() % std::size(kLines)];
      // Just four digits are possible, so in up to 40 lines the same names come up often and make
      // namesakes, overlaps and ends that fit an earlier topic.
      for (char& c : line) {
        if (c == '%') c = static_cast<char>('0' + rng() % 4);
      }
      doc += line;
      // Line ends are mixed within one document. A line ended by CR, followed by an empty one
      // ended by LF, reads as a single CR LF, so the document can have fewer lines than were
      // drawn.
      doc += kEnds[rng() % std::size(kEnds)];
    }
    return doc;
  }

  // topic (upper case) -> the shown text of its first line that holds the text.
  std::map<std::string, std::string> LoaderView(const std::string& path,
                                                const ShownTextFinder& finder) {
    // Holds copies of the text, because the loaded lines live on the heap below, which is gone
    // when this function returns.
    std::map<std::string, std::string> view;
    platform::Heap heap(1u << 22);
    TopicIndex index;
    platform::TextFile file;
    EXPECT_EQ(file.Open(path), DosError::kNone);
    BuildTopicIndex(index, file, boxes_, heap);
    const IncludeRules rules = IncludeRulesFor(path, IncludePolicy::kAnywhere);
    // Loads a section from where the file now stands, so the caller has to place the file first.
    // It records the first shown line that holds the text and leaves; a topic without one gets no
    // entry.
    auto take = [&](const std::string& key, std::string_view name) {
      WindowSettings settings;
      const SectionList section = LoadSection(file, name, settings, boxes_, heap, rules);
      for (const TextLine* l = section.first; l != nullptr; l = l->next) {
        // The finder is given the line as stored, tabs included, while the entry keeps the
        // expanded form, which is what the scan reports.
        if (IsHiddenLine(*l) || !finder.InStored(l->text())) continue;
        view.emplace(key, DetabLine(l->text()).str());
        return;
      }
    };
    // Building the index has read through the file; MAIN is loaded from its beginning.
    file.Rewind();
    take("MAIN", "MAIN");
    for (int i = 1; i <= index.count(); ++i) {
      const std::string key = UpperCase(index.Name(i)).str();
      // FindTopic places the file for the load that follows. Going by name, it opens the first of
      // several namesakes, so a later one cannot add a text of its own.
      if (view.count(key) != 0 || !FindTopic(index, file, index.Name(i), boxes_)) continue;
      take(key, index.Name(i));
    }
    return view;
  }
};

TEST_F(AgainstTheLoader, RandomDocuments) {
  // Includes are numbered 0 to 3, but no inc3.txt is written, so the random documents also name a
  // file that is missing.
  Write("inc0.txt", "inc needle\r\n.needle hidden\r\n");
  Write("inc1.txt", "nothing here\r\n");
  Write("inc2.txt", "\tNEED LE at a tab\r\n");
  // A fixed seed makes the same documents on every run, so a failure can be repeated.
  std::mt19937 rng(22);
  for (int round = 0; round < 300; ++round) {
    const std::string doc = RandomDocument(rng);
    const std::string path = Write("R.DOC", doc);
    for (std::string_view text : {"needle", "NEED LE", "nee\x90"}) {
      const ShownTextFinder finder(text);
      std::map<std::string, std::string> scanned;
      std::vector<Found> hits;
      ScanCallbacks callbacks;
      callbacks.hit = [&](const TopicHit& h) {
        // Keyed in capitals like the loader's view, and emplace keeps the first hit under a name.
        // The list of hits beside it keeps each one, with file and line, for the comparison of
        // read sizes.
        scanned.emplace(UpperCase(h.topic).str(), std::string(h.text));
        hits.push_back({std::string(h.topic), std::string(h.file), h.line, std::string(h.text)});
      };
      ASSERT_EQ(ScanDocumentFile(path, IncludePolicy::kAnywhere, finder, callbacks),
                DosError::kNone);
      ASSERT_EQ(scanned, LoaderView(path, finder)) << "text " << text << " in\n" << doc;
      // However the reads fall, the same hits at the same lines.
      for (std::size_t readSize : {1, 3, 17}) {
        std::vector<Found> again;
        ScanCallbacks more;
        more.hit = [&](const TopicHit& h) {
          again.push_back({std::string(h.topic), std::string(h.file), h.line, std::string(h.text)});
        };
        platform::TextChunks chunks;
        // The bytes come from memory but carry the document's path, so the hits name the same file
        // as those of the scan from disk.
        chunks.OpenBytes(path, doc, readSize);
        ScanDocument(chunks, IncludesBy(IncludeRulesFor(path, IncludePolicy::kAnywhere)), finder,
                     more);
        ASSERT_EQ(again, hits) << "reads of " << readSize << " in\n" << doc;
      }
    }
  }
}

}  // namespace
}  // namespace vexo
