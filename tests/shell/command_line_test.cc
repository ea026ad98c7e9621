/*
 * Checks how ParseCommandLine turns an argument list, together with the heap, printer and window
 * settings from the environment, into a CommandLine. Most tests are tables: a loop parses each
 * row's arguments and compares the result with the row's expected fields. The environment comes in
 * as pointer arguments, so a row can set a variable or leave it out without touching the process
 * environment. Failures come back as text in the error field, which some tables compare word for
 * word and others only test for being empty. One test runs the built program through the shell,
 * and the last one measures the usage text.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexo::test {
namespace {

// Messages are compared word for word, so rewording one in the parser means changing its rows
// here. The directory of --html may follow as the next argument or after an equals sign, and
// nothing after the sign counts as missing.
TEST(ParseCommandLine, AuthorToolOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: understood
  } cases[] = {
      {{"--check", "a.doc", "b.doc"}, ""},
      {{"--check"}, "--check needs a document"},
      {{"--render", "a.doc", "--keys", "Enter Right", "--keys", "PgDn", "--png", "s.png"}, ""},
      {{"--render", "a.doc", "b.doc"}, "--render takes one document"},
      {{"--render", "--check", "a.doc"}, "--check, --render and --html cannot be used together"},
      {{"--html", "site", "a.doc"}, ""},
      {{"--html=site", "a.doc"}, ""},
      {{"--html", "site"}, "--html needs a document"},
      {{"--html"}, "--html needs a directory"},
      {{"--html=", "a.doc"}, "--html needs a directory"},
      {{"--html", "site", "a.doc", "b.doc"}, "--html takes one document"},
      {{"--html", "site", "--check", "a.doc"},
       "--check, --render and --html cannot be used together"},
      {{"--html", "site", "a.doc", "--png", "s.png"},
       "--keys, --text, --plain and --png go with --render"},
      {{"a.doc", "--keys", "Enter"}, "--keys, --text, --plain and --png go with --render"},
      {{"a.doc", "--text"}, "--keys, --text, --plain and --png go with --render"},
      {{"--render", "a.doc", "--text", "--png", "s.png"},
       "--text and --png cannot be used together"},
      {{"--render", "a.doc", "--png"}, "--png needs a value"},
      {{"--render", "a.doc", "--png", "s.png", "--scale", "9"}, "invalid scale '9' (use 1 to 8)"},
      {{"--restricted", "a.doc"}, ""},
  };
  for (const Case& c : cases) {
    CommandLine line = ParseCommandLine(c.args, nullptr);
    // The label reads args[0], so a row added to this table needs at least one argument.
    EXPECT_EQ(line.error, c.error) << c.args[0];
  }
  CommandLine line = ParseCommandLine({"--render", "a.doc", "--keys", "Enter Right", "--keys",
                                       "PgDn", "--png", "s.png", "--scale", "2"},
                                      nullptr);
  // A repeated --keys adds to the earlier one with a blank between: "Enter Right" and then "PgDn"
  // give three keys in one string.
  EXPECT_EQ(line.keys, "Enter Right PgDn");
  EXPECT_EQ(line.png, "s.png");
  EXPECT_EQ(line.scale, 2);
  EXPECT_EQ(ParseCommandLine({"--check", "a.doc", "b.doc"}, nullptr).documents,
            (std::vector<std::string>{"a.doc", "b.doc"}));
  EXPECT_TRUE(ParseCommandLine({"--restricted", "a.doc"}, nullptr).restricted);
  line = ParseCommandLine({"--html", "site", "a.doc"}, nullptr);
  // --html takes "site" as its directory, which leaves the next name as the document. The "?"
  // fallback turns a missing value into an ordinary mismatch.
  EXPECT_EQ(line.html.value_or("?"), "site");
  EXPECT_EQ(line.document.value_or("?"), "a.doc");
}

// Only the option conflicts with the tools: --window with --check is an error, while --check with
// the variable at "1" parses with the window off. The variable then does not justify --scale
// either, so --html with --scale 2 is still refused.
TEST(ParseCommandLine, WindowAndItsScale) {
  struct Case {
    std::vector<std::string> args;
    // Null stands for an unset variable. The empty string and "0" leave the window off too, while
    // "1" and "yes" turn it on.
    const char* windowEnv;
    bool window;
    // 0 means that no scale was given; it cannot be mistaken for a choice, because the accepted
    // scales start at 1.
    int scale;
    std::string error;  // empty: understood
  } cases[] = {
      {{"a.doc"}, nullptr, false, 0, ""},
      {{"--window", "a.doc"}, nullptr, true, 0, ""},
      {{"--window", "--scale", "3", "a.doc"}, nullptr, true, 3, ""},
      {{"--scale", "2"}, "1", true, 2, ""},
      {{}, "yes", true, 0, ""},
      {{}, "0", false, 0, ""},
      {{}, "", false, 0, ""},
      {{"--scale", "2", "a.doc"}, nullptr, false, 2, "--scale goes with --render or --window"},
      {{"--window", "--scale", "0"}, nullptr, true, 0, "invalid scale '0' (use 1 to 8)"},
      {{"--window", "--render", "a.doc"},
       nullptr,
       true,
       0,
       "--window cannot be used with --check, --render or --html"},
      {{"--window", "--check", "a.doc"},
       nullptr,
       true,
       0,
       "--window cannot be used with --check, --render or --html"},
      // The environment's window is for reading: the tools go on without it.
      {{"--check", "a.doc"}, "1", false, 0, ""},
      {{"--render", "a.doc", "--scale", "2", "--png", "s.png"}, "1", false, 2, ""},
      {{"--html", "site", "a.doc"}, "1", false, 0, ""},
      {{"--apropos", "text"}, "1", false, 0, ""},
      {{"--html", "site", "a.doc", "--scale", "2"},
       "1",
       false,
       0,
       "--scale goes with --render or --window"},
  };
  for (const Case& c : cases) {
    std::string label;
    // Some rows have no arguments at all, so the label joins whatever is there instead of reading
    // args[0].
    for (const std::string& a : c.args) label += a + " ";
    label += c.windowEnv != nullptr ? std::string("VEXO_WINDOW=") + c.windowEnv : "";
    CommandLine line = ParseCommandLine(c.args, nullptr, nullptr, c.windowEnv);
    EXPECT_EQ(line.error, c.error) << label;
    // For a refused command line only the message counts; the window and scale columns of such
    // rows are not compared.
    if (!c.error.empty()) continue;
    EXPECT_EQ(line.window, c.window) << label;
    EXPECT_EQ(line.scale, c.scale) << label;
  }
}

// The search text is the argument right after -k or --apropos, even if it looks like an option,
// and the names after it are collected as documents. Thus "-k --check" searches for "--check", but
// "--apropos x --check" is a conflict.
TEST(ParseCommandLine, Apropos) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> text;
    std::vector<std::string> documents;
    std::string error;
  } cases[] = {
      {{"--apropos", "colour"}, "colour", {}, ""},
      {{"-k", "two words", "A.DOC", "B.DOC"}, "two words", {"A.DOC", "B.DOC"}, ""},
      {{"--apropos=-k"}, "-k", {}, ""},
      {{"-k", "--check"}, "--check", {}, ""},  // the text, whatever it looks like
      {{"-k"}, std::nullopt, {}, "-k needs a value"},
      {{"--apropos", "x", "--check", "a.doc"},
       "x",
       {"a.doc"},
       "--apropos cannot be used with --check, --render or --html"},
      {{"--restricted", "-k", "x"}, "x", {}, ""},
  };
  for (const Case& c : cases) {
    CommandLine line = ParseCommandLine(c.args, nullptr);
    EXPECT_EQ(line.error, c.error) << c.args[0];
    if (!c.error.empty()) continue;
    EXPECT_EQ(line.apropos, c.text) << c.args[0];
    EXPECT_EQ(line.documents, c.documents) << c.args[0];
  }
}

TEST(ParseCommandLine, HelpFile) {
  struct Case {
    std::vector<std::string> args;
    std::string helpFile;  // "?" for none
    std::string document;
    bool error;
  } cases[] = {
      {{"--help-file", "h.vxh", "A.DOC"}, "h.vxh", "A.DOC", false},
      {{"--help-file=h.vxh"}, "h.vxh", "?", false},
      {{"--help-file"}, "?", "?", true},
      {{"A.DOC"}, "?", "A.DOC", false},
  };
  for (const Case& c : cases) {
    CommandLine line = ParseCommandLine(c.args, nullptr);
    // Both values are checked in the error row as well: a --help-file without its value must leave
    // the help file and the document unset.
    EXPECT_EQ(line.helpFile.value_or("?"), c.helpFile) << c.args[0];
    EXPECT_EQ(line.document.value_or("?"), c.document) << c.args[0];
    EXPECT_EQ(!line.error.empty(), c.error) << c.args[0];
  }
}

// With several names the first is the document. After "--" a name may begin with a dash, and a
// lone "-" is a name too.
TEST(ParseCommandLine, DocumentOptionsAndHeap) {
  struct Case {
    std::vector<std::string> args;
    const char* heapEnv;
    std::string document;  // "?" for none
    // In bytes, with K and M as powers of 1024: "640K" is 640 << 10, or 655360. 0 means that no
    // size was given, which stays unambiguous because --heap=0 is refused.
    std::size_t heap;
    bool help, version, error;
  } cases[] = {
      {{}, nullptr, "?", 0, false, false, false},
      {{"GUIDE.DOC"}, nullptr, "GUIDE.DOC", 0, false, false, false},
      {{"a.doc", "b.doc"}, nullptr, "a.doc", 0, false, false, false},
      {{"--", "-odd.doc"}, nullptr, "-odd.doc", 0, false, false, false},
      {{"-"}, nullptr, "-", 0, false, false, false},
      {{"--help"}, nullptr, "?", 0, true, false, false},
      {{"-h"}, nullptr, "?", 0, true, false, false},
      {{"--version"}, nullptr, "?", 0, false, true, false},
      {{"--heap", "640K", "x.doc"}, nullptr, "x.doc", 640u << 10, false, false, false},
      {{"--heap=2M"}, nullptr, "?", 2u << 20, false, false, false},
      {{"--heap"}, nullptr, "?", 0, false, false, true},
      {{"--heap", "lots"}, nullptr, "?", 0, false, false, true},
      {{"--heap=0"}, nullptr, "?", 0, false, false, true},
      {{"-x"}, nullptr, "?", 0, false, false, true},
      {{}, "1M", "?", 1u << 20, false, false, false},
      {{}, "", "?", 0, false, false, false},
      {{}, "lots", "?", 0, false, false, true},
      // The command line wins over the environment, whatever it holds.
      {{"--heap", "64K"}, "1M", "?", 64u << 10, false, false, false},
      {{"--heap", "64K"}, "lots", "?", 64u << 10, false, false, false},
      // The help and the version do not depend on the heap setting.
      {{"--version"}, "junk", "?", 0, false, true, false},
      {{"--help"}, "junk", "?", 0, true, false, false},
      // A document name is a Str255: a longer one is refused, not cut.
      {{std::string(255, 'd')}, nullptr, std::string(255, 'd'), 0, false, false, false},
      {{std::string(256, 'd')}, nullptr, "?", 0, false, false, true},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    label += c.heapEnv != nullptr ? std::string("VEXO_HEAP=") + c.heapEnv : "";
    CommandLine line = ParseCommandLine(c.args, c.heapEnv);
    // The document, help and version are compared even when an error is expected, so the
    // 256-character name must leave no document behind, not a shortened one.
    EXPECT_EQ(line.document.value_or("?"), c.document) << label;
    EXPECT_EQ(line.showHelp, c.help) << label;
    EXPECT_EQ(line.showVersion, c.version) << label;
    EXPECT_EQ(!line.error.empty(), c.error) << label << ": " << line.error;
    if (!c.error) { EXPECT_EQ(line.heapSize, c.heap) << label; }
  }
}

// The option wins over the environment, and the value is kept as written, including the leading
// "|" of a command.
TEST(ParseCommandLine, PrinterFromOptionOrEnvironment) {
  struct Case {
    std::vector<std::string> args;
    const char* printerEnv;
    std::string printer;
    bool error;
  } cases[] = {
      {{"x.doc"}, nullptr, "", false},
      {{}, "/dev/usb/lp0", "/dev/usb/lp0", false},
      {{"--printer", "|lpr -P q", "x.doc"}, "/dev/lp0", "|lpr -P q", false},
      {{"--printer=out.prn"}, nullptr, "out.prn", false},
      {{"--printer"}, nullptr, "", true},
  };
  for (const Case& c : cases) {
    CommandLine line = ParseCommandLine(c.args, nullptr, c.printerEnv);
    EXPECT_EQ(!line.error.empty(), c.error) << line.error;
    if (!c.error) { EXPECT_EQ(line.printer, c.printer); }
  }
}

// A heap size that the system cannot give is refused with a message, not a
// crash.
TEST(VexoProgram, HeapTooLargeForTheSystemIsAUsageError) {
  const std::filesystem::path vexo = std::filesystem::path(VEXO_BINARY_DIR) / "vexo";
  if (!std::filesystem::exists(vexo)) GTEST_SKIP() << vexo << " is not built";
  // The ASAN_OPTIONS setting makes an AddressSanitizer build return null for a huge request
  // instead of aborting, so the program's own handling is reached. The quotes keep a path with
  // blanks in one piece, and the empty input keeps the program from waiting for keys.
  const std::string command = "ASAN_OPTIONS=allocator_may_return_null=1 '" + vexo.string() +
                              "' --heap 100000G GUIDE.DOC </dev/null >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  // The exit code means something only after a normal exit, hence ASSERT. A crash fails here, or,
  // if the shell reports it as 128 plus the signal number, at the comparison below.
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), kUsageExitCode);
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {
// Encoding names are accepted in lower case ("utf-8") and in upper case ("CP437"). Without the
// option the choice is kDetect.
TEST(ParseCommandLine, AnimationAndEncoding) {
  struct Case {
    std::vector<std::string> args;
    bool noAnimation;
    platform::EncodingChoice encoding;
    bool error;
  } cases[] = {
      {{"x.doc"}, false, platform::EncodingChoice::kDetect, false},
      {{"--no-animation", "x.doc"}, true, platform::EncodingChoice::kDetect, false},
      {{"--encoding", "utf-8", "x.doc"}, false, platform::EncodingChoice::kUtf8, false},
      {{"--encoding=CP437"}, false, platform::EncodingChoice::kCp437, false},
      {{"--encoding=latin1"}, false, platform::EncodingChoice::kDetect, true},
      {{"--encoding"}, false, platform::EncodingChoice::kDetect, true},
  };
  for (const Case& c : cases) {
    CommandLine line = ParseCommandLine(c.args, nullptr);
    EXPECT_EQ(line.noAnimation, c.noAnimation) << c.args[0];
    EXPECT_EQ(!line.error.empty(), c.error) << c.args[0];
    if (!c.error) { EXPECT_EQ(line.encoding, c.encoding) << c.args[0]; }
  }
}

// --help is read in a terminal of 80 columns: no line wraps there.
TEST(UsageText, EveryLineFitsEightyColumns) {
  const std::string text = UsageText();
  std::size_t start = 0;
  while (start < text.size()) {
    // find returns npos when the last line has no line feed; min then makes the end of the text
    // the end of that line.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    // The size is in bytes, without the line feed, and equals the columns as long as the text is
    // plain ASCII.
    EXPECT_LE(line.size(), 80u) << line;
    // Steps over the line feed. After a last line without one, start becomes size + 1 and the loop
    // ends: "ab\ncd" gives starts 0, 3 and 6.
    start = end + 1;
  }
}

}  // namespace
}  // namespace vexo::test
