// The document checker: its report of a document with one of each fault, the
// sample library, and its exit codes.

#include <cstdio>
#include <filesystem>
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
       check::kCheckErrors,
       "2 documents checked: 1 error, 0 warnings\n"},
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
  // A report that cannot be written is no clean bill.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(check::RunCheck({"clean.doc"}, full, heap_), check::kCheckUnreadable);
  std::fclose(full);
  int code = -1;
  EXPECT_EQ(RunCheckOn({"absent.doc"}, &code),
            "absent.doc: error: cannot be read: File was not Found.\n"
            "1 document checked: 1 error, 0 warnings\n");
}

// A document's bytes never reach the terminal raw: a control character in a
// command, a name or the file's own name shows as ^X (a NUL cuts nothing
// short), a byte beyond ASCII as the glyph the reader shows.
TEST_F(CheckTest, ControlCharactersInTheReportAreMadeVisible) {
  struct Case {
    std::string file, body;  // body: the lines after the MAIN line
    std::string want;        // a line of the report
  };
  const std::string nul("\0", 1);
  const Case cases[] = {
      {"doc.doc", "~PROGRAM:printf '\x1b]52;c;Y2F0\x07' TEXT:Copy~\n",
       "doc.doc:2: warning: PROGRAM: button \"Copy\" runs: printf '^[]52;c;Y2F0^G'"},
      {"doc.doc", "~PROGRAM:rm -rf /tmp/x" + nul + "; echo ok TEXT:Clean~\n",
       "doc.doc:2: warning: PROGRAM: button \"Clean\" runs: rm -rf /tmp/x^@; echo ok"},
      {"doc.doc", "~Gar\x87on\x1b[2J~\n",  // CP437: \x87 is c with cedilla
       "doc.doc:2: error: button \"Gar\u00e7on^[[2J\" opens the topic \"Gar\u00e7on^[[2J\", which "
       "is "
       "not in the topic index"},
      {"doc.doc", "\u00e9 ~PROGRAM:echo \x1b[31m TEXT:Red~\n",  // a UTF-8 file
       "doc.doc:2: warning: PROGRAM: button \"Red\" runs: echo ^[[31m"},
      {"doc\x1b[2J.doc", "~Nowhere~\n",
       "doc^[[2J.doc:2: error: button \"Nowhere\" opens the topic \"Nowhere\", which is not in "
       "the topic index"},
  };
  for (const Case& c : cases) {
    Write(c.file, ".TOPIC: MAIN\n" + c.body);
    int code = -1;
    const std::string report = RunCheckOn({c.file}, &code);
    EXPECT_NE(report.find(c.want + "\n"), std::string::npos) << report;
    for (char ch : report) {
      EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << report;
    }
  }
}

// The checker reports an include as the reader meets it: a kernel file,
// which shows nothing, and in restricted mode the reason of a refusal.
TEST_F(CheckTest, IncludesAreReportedWithTheReadersReasons) {
  std::filesystem::create_directories(dir_ / "docs/sub");
  Write("docs/IN.TXT", "inside\n");
  Write("OUT.TXT", "outside\n");
  std::filesystem::create_symlink(dir_ / "OUT.TXT", dir_ / "docs/LINK.TXT");
  struct Case {
    std::string include;
    IncludePolicy policy;
    std::string want;  // the report's first line; empty: no diagnostic
  };
  const Case cases[] = {
      {"/proc/self/status", IncludePolicy::kAnywhere,
       "docs/doc.doc:2: error: include file \"/PROC/SELF/STATUS\" reports a size of 0, as the "
       "kernel's files do; the reader inserts nothing"},
      {"sub/../IN.TXT", IncludePolicy::kInsideDocumentDir, ""},
      {"../OUT.TXT", IncludePolicy::kInsideDocumentDir,
       "docs/doc.doc:2: error: include file \"../OUT.TXT\" is refused: Restricted mode: it lies "
       "outside the document's directory."},
      {"LINK.TXT", IncludePolicy::kInsideDocumentDir,
       "docs/doc.doc:2: error: include file \"LINK.TXT\" is refused: Restricted mode: it is a "
       "link that leads out of the directory."},
      {"LINK.TXT", IncludePolicy::kAnywhere, ""},
  };
  for (const Case& c : cases) {
    Write("docs/doc.doc", ".TOPIC: MAIN\n.INCLUDE: " + c.include + "\n.END: MAIN\n");
    std::FILE* out = std::tmpfile();
    check::RunCheck({"docs/doc.doc"}, out, heap_, c.policy);
    std::rewind(out);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    std::fclose(out);
    std::string first(line);
    if (c.want.empty()) {
      EXPECT_TRUE(first.starts_with("1 document checked: 0 errors")) << c.include << ": " << first;
    } else {
      EXPECT_EQ(first, c.want + "\n") << c.include;
    }
  }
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
