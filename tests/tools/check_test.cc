// The document checker: its report of a document with one of each fault, the
// sample library, and its exit codes.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/text_encoding.h"
#include "platform/memory/heap.h"
#include "tools/check/document_check.h"
#include "tools_fixture.h"

namespace vexo::test {
namespace {

class CheckTest : public ToolsTest {
 protected:
  // What --check writes for `docs`, and its exit code.
  std::string RunCheckOn(const std::vector<std::string>& docs, int* exitCode) {
    std::FILE* out = std::tmpfile();
    *exitCode = check::RunCheck(docs, out, heap_);
    return Drain(out);
  }
  platform::Heap heap_{4u << 20};
};

TEST_F(CheckTest, ReportsOneOfEachFaultAsTheExpectedOutput) {
  CopyIn("tests/tools/fixtures", {"check_faults.doc", "PART.TXT"});
  int code = -1;
  std::string report = RunCheckOn({"check_faults.doc"}, &code);
  EXPECT_EQ(report, Read(Source("tests/tools/fixtures/expected_check.txt")));
  EXPECT_EQ(code, check::kCheckErrors);
}

TEST_F(CheckTest, TheSampleLibraryHasNoErrors) {
  std::filesystem::current_path(Source("examples"));
  for (const char* doc : {"GUIDE.DOC", "SHOWCASE.DOC", "BIRDS.DOC"}) {
    check::DocumentReport report = check::CheckDocument(doc, heap_);
    std::string all;
    for (const check::Diagnostic& d : report.diagnostics) all += check::FormatDiagnostic(d) + "\n";
    EXPECT_EQ(report.errors(), 0) << all;
    EXPECT_FALSE(report.unreadable);
  }
}

TEST_F(CheckTest, MoreThan512TopicsIsAnErrorAtThe513th) {
  std::string doc = ".TOPIC: MAIN\n~@INDEX TEXT:All~\n.END: MAIN\n";
  for (int i = 1; i <= 513; ++i) {
    doc += ".TOPIC: T" + std::to_string(i) + "\nx\n.END: T" + std::to_string(i) + "\n";
  }
  Write("many.doc", doc);
  check::DocumentReport report = check::CheckDocument("many.doc", heap_);
  ASSERT_EQ(report.errors(), 1);
  EXPECT_EQ(report.diagnostics[0].line, 4 + 512 * 3);
  EXPECT_NE(report.diagnostics[0].message.find("more than 512 topics"), std::string::npos);
}

TEST_F(CheckTest, ExitCodesAndSummary) {
  Write("clean.doc", ".TOPIC: MAIN\n~Next~\n.END: MAIN\n.TOPIC: Next\nHello\n.END: Next\n");
  Write("broken.doc", ".TOPIC: MAIN\n~Nowhere~\n");
  // Kernel files report size 0 and fail or never end a read.
  Write("kernel.doc", "a\n.INCLUDE: /proc/self/pagemap\nb\n.END: MAIN\n");
  struct Case {
    std::vector<std::string> docs;
    int code;
    std::string summary;
  };
  const Case cases[] = {
      {{"clean.doc"}, check::kCheckClean, "1 document checked: 0 errors, 0 warnings\n"},
      {{"clean.doc", "broken.doc"},
       check::kCheckErrors,
       "2 documents checked: 1 error, 0 warnings\n"},
      {{"kernel.doc", "/proc/self/pagemap"},
       check::kCheckClean,
       "2 documents checked: 0 errors, 0 warnings\n"},
      {{"broken.doc", "absent.doc"},
       check::kCheckUnreadable,
       "2 documents checked: 2 errors, 0 warnings\n"},
  };
  for (const Case& c : cases) {
    int code = -1;
    std::string out = RunCheckOn(c.docs, &code);
    EXPECT_EQ(code, c.code) << out;
    EXPECT_TRUE(out.ends_with(c.summary)) << out;
  }
  int code = -1;
  EXPECT_EQ(RunCheckOn({"absent.doc"}, &code),
            "absent.doc: error: cannot be read: File was not Found.\n"
            "1 document checked: 1 error, 0 warnings\n");
}

// A UTF-8 file is read as CP437, one character for each UTF-8 sequence: its
// lengths and the reader's cut at 255 count characters, not bytes.
TEST_F(CheckTest, UTF8LinesAreCountedInCharactersAsTheReaderReadsThem) {
  auto repeat = [](std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    std::string line;               // the second line of MAIN
    std::vector<std::string> want;  // the diagnostics
  };
  const Case cases[] = {
      {repeat("\u00fc", 200) + "~Next~", {}},  // the button lies past byte 255
      {"~Next~" + repeat("\u00fc", 249), {}},
      {"~Next~" + repeat("\u00fc", 250),
       {"doc.doc:2: error: line is 256 characters long; the reader keeps the first 255"}},
      {"~Next~" + repeat("\x81", 250),  // CP437: every byte is a character
       {"doc.doc:2: error: line is 256 characters long; the reader keeps the first 255"}},
  };
  for (const Case& c : cases) {
    Write("doc.doc", ".TOPIC: MAIN\n" + c.line + "\n.END: MAIN\n.TOPIC: Next\nx\n.END: Next\n");
    check::DocumentReport report = check::CheckDocument("doc.doc", heap_);
    std::vector<std::string> got;
    for (const check::Diagnostic& d : report.diagnostics) got.push_back(check::FormatDiagnostic(d));
    EXPECT_EQ(got, c.want) << c.line.size() << " bytes";
  }
}

// Of topics whose names are equal in upper case, buttons open the first in
// the file; each later one is named with the line of the one that wins.
TEST_F(CheckTest, DuplicateNamesAreWarnedWithTheFirstInTheFileAsTheOneFound) {
  struct Case {
    std::string topics;             // the lines after MAIN
    std::vector<std::string> want;  // the warnings, in line order
  };
  const std::string main = ".TOPIC: MAIN\n~Same~ ~@INDEX TEXT:All~\n.END: MAIN\n";  // lines 1-3
  const Case cases[] = {
      {".TOPIC: Same\na\n.TOPIC: SAME\nb\n",
       {"doc.doc:6: warning: topic \"SAME\" has the same name in upper case as \"Same\" at line 4, "
        "which buttons open"}},
      {".TOPIC: same\na\n.TOPIC: Other\nb\n.TOPIC: SAME\nc\n.TOPIC: Same\nd\n",
       {"doc.doc:8: warning: topic \"SAME\" has the same name in upper case as \"same\" at line 4, "
        "which buttons open",
        "doc.doc:10: warning: topic \"Same\" has the same name in upper case as \"same\" at line "
        "4, "
        "which buttons open"}},
      {".TOPIC: Other\na\n.TOPIC: Same\nb\n", {}},
  };
  for (const Case& c : cases) {
    Write("doc.doc", main + c.topics);
    check::DocumentReport report = check::CheckDocument("doc.doc", heap_);
    std::vector<std::string> got;
    for (const check::Diagnostic& d : report.diagnostics) got.push_back(check::FormatDiagnostic(d));
    EXPECT_EQ(got, c.want) << c.topics;
  }
}

// A UTF-8 document is checked as the reader sees it: decoded, its lines
// counted in characters, its names matched and reported as written; with
// every file read as UTF-8, bytes that are not UTF-8 are warned about.
TEST_F(CheckTest, Utf8DocumentsAreCheckedAsTheReaderDecodesThem) {
  using platform::EncodingChoice;
  std::string box, accents;
  for (int i = 0; i < 100; ++i) box += "\u2550";
  for (int i = 0; i < 300; ++i) accents += "\u00e9";
  struct Case {
    EncodingChoice choice;
    std::string body;               // the lines after the MAIN line
    std::vector<std::string> want;  // the report's diagnostics
  };
  const Case cases[] = {
      {EncodingChoice::kDetect,
       box + "\n" + accents + "\n",
       {"doc.doc:3: error: line is 300 characters long; the reader keeps the first 255"}},
      {EncodingChoice::kDetect, "~Caf\u00e9~\n.END: MAIN\n.TOPIC: Caf\u00e9\nx\n", {}},
      {EncodingChoice::kDetect,
       "~Gar\u00e7on~\n.END: MAIN\n",
       {"doc.doc:2: error: button \"Gar\u00e7on\" opens the topic \"Gar\u00e7on\", which is not in "
        "the "
        "topic index"}},
      {EncodingChoice::kUtf8,
       "Caf\xe9\n",
       {"doc.doc:2: warning: not valid UTF-8: byte 0xE9 at column 4, in a file read as UTF-8"}},
      {EncodingChoice::kCp437, "Caf\xc3\xa9 and caf\xe9\n", {}},
  };
  for (const Case& c : cases) {
    Write("doc.doc", ".TOPIC: MAIN\n" + c.body);
    check::DocumentReport report = check::CheckDocument("doc.doc", heap_, IncludePolicy::kAnywhere,
                                                        platform::TextFileOptions{c.choice});
    std::vector<std::string> got;
    for (const check::Diagnostic& d : report.diagnostics) got.push_back(check::FormatDiagnostic(d));
    EXPECT_EQ(got, c.want) << c.body;
  }
}

}  // namespace
}  // namespace vexo::test
