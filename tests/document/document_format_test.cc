/*
 * Checks the line rules of the document format: directives, the values of a window line, and the
 * stored form of text, in which blanks become tabs. Most tests run a table of cases and print the
 * input that fails. The tab rules are also tried on random lines, once against a plain walk kept
 * here as the model and once by expanding the stored form back to the line.
 */
#include "document/document_format.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vexo {
namespace {

TEST(DocumentFormat, RecognisesDirectives) {
  struct Case {
    std::string line;
    Directive kind;
    std::string argument;
  };
  // The full stop must stand in column 1, with the name right after it and the colon right after
  // the name. The argument loses its outer blanks; kText and kOther carry none.
  const std::vector<Case> cases = {
      {".topic:Setup", Directive::kTopic, "Setup"},
      {".TOPIC: Setup", Directive::kTopic, "Setup"},
      {".Topic:   Setup   ", Directive::kTopic, "Setup"},
      {".TOPIC: MAIN MENU", Directive::kTopic, "MAIN MENU"},
      {".TOPIC:", Directive::kTopic, ""},
      {". TOPIC: Setup", Directive::kOther, ""},  // blank after the full stop
      {".TOPIC Setup", Directive::kOther, ""},    // no colon
      {".TOPICS: Setup", Directive::kOther, ""},
      {" .TOPIC: Setup", Directive::kText, ""},  // blank, then "."
      {"", Directive::kText, ""},
      {"text", Directive::kText, ""},
      {".", Directive::kOther, ""},
      {".end:main", Directive::kEnd, "main"},
      {".END:  Setup   ", Directive::kEnd, "Setup"},
      {".ENDING: x", Directive::kOther, ""},
      {".Window: 1, 2 ", Directive::kWindow, "1, 2"},
      {".include:  part.txt ", Directive::kInclude, "part.txt"},
      {".COMMENT: anything at all", Directive::kComment, "anything at all"},
      {".\tTOPIC: x", Directive::kOther, ""},
  };
  for (const Case& c : cases) {
    DirectiveLine d = ParseDirective(c.line);
    EXPECT_EQ(d.kind, c.kind) << c.line;
    EXPECT_EQ(d.argument.str(), c.argument) << c.line;
  }
}

TEST(DocumentFormat, WindowLineValues) {
  struct Want {
    std::uint8_t textAttr, frameAttr, headerAttr, left, top, width, height;
  };
  struct Case {
    std::string argument;
    Want want;
  };
  const Want unchanged{0x71, 0x72, 0x73, 3, 4, 50, 12};  // the settings before each case
  // Two values make one attribute, the background in the high four bits: 15,4 gives 0x4F. A pair
  // that comes to 0, whether absent, unreadable or written 0,0, gives the default 0x1E, 0x1B or
  // 0x1C, while half a pair counts: in 1,2,3 the frame is 0x03. A missing position or size becomes
  // 0; only the empty argument keeps the old settings.
  const std::vector<Case> cases = {
      {"YELLOW,BLUE", {0x1E, 0x1B, 0x1C, 0, 0, 0, 0}},
      {"15,4,14,4,11,4,10,5,40,10", {0x4F, 0x4E, 0x4B, 10, 5, 40, 10}},
      {"lightblue , black", {0x09, 0x1B, 0x1C, 0, 0, 0, 0}},
      {"LIGHTMAGENTA,DARKGRAY,LightRed,LightCyan", {0x8D, 0xBC, 0x1C, 0, 0, 0, 0}},
      {"12abc", {0x1E, 0x1B, 0x1C, 0, 0, 0, 0}},
      {"WHITE,RED,,,,,1,1,78,23", {0x4F, 0x1B, 0x1C, 1, 1, 78, 23}},
      {"1,2,3", {0x21, 0x03, 0x1C, 0, 0, 0, 0}},
      {",,,,,,,,,,,,", {0x1E, 0x1B, 0x1C, 0, 0, 0, 0}},
      {"$1F, $0", {0x1F, 0x1B, 0x1C, 0, 0, 0, 0}},
      {"", unchanged},
      // Out of range: every value keeps its low byte, a background its low four
      // bits, and a number beyond 16 bits counts as 0.
      {"1,17", {0x11, 0x1B, 0x1C, 0, 0, 0, 0}},
      {"-1,0", {0xFF, 0x1B, 0x1C, 0, 0, 0, 0}},
      {"300,0", {0x2C, 0x1B, 0x1C, 0, 0, 0, 0}},
      {"40000,1", {0x10, 0x1B, 0x1C, 0, 0, 0, 0}},
      {"0,0,0,0,0,0,300,-2,65536,32767", {0x1E, 0x1B, 0x1C, 44, 254, 0, 255}},
      {"99999999999999999999,-99999999999999999999", {0x1E, 0x1B, 0x1C, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Filled by position in the order of WindowSettings, which is not the order of Want.
    WindowSettings s{unchanged.left,     unchanged.top,       unchanged.width,     unchanged.height,
                     unchanged.textAttr, unchanged.frameAttr, unchanged.headerAttr};
    ApplyWindowLine(c.argument, s);
    EXPECT_EQ(s.textAttr, c.want.textAttr) << c.argument;
    EXPECT_EQ(s.frameAttr, c.want.frameAttr) << c.argument;
    EXPECT_EQ(s.headerAttr, c.want.headerAttr) << c.argument;
    EXPECT_EQ(s.left, c.want.left) << c.argument;
    EXPECT_EQ(s.top, c.want.top) << c.argument;
    EXPECT_EQ(s.width, c.want.width) << c.argument;
    EXPECT_EQ(s.height, c.want.height) << c.argument;
  }
}

// Every colour name stands for its own value, in any case, also where one
// name holds another.
TEST(DocumentFormat, EveryColourName) {
  // clang-format off
  const std::vector<std::pair<std::string, int>> names = {
      {"BLACK", 0},      {"BLUE", 1},        {"GREEN", 2},       {"CYAN", 3},
      {"RED", 4},        {"MAGENTA", 5},     {"BROWN", 6},       {"LIGHTGRAY", 7},
      {"DARKGRAY", 8},   {"LIGHTBLUE", 9},   {"LIGHTGREEN", 10}, {"LIGHTCYAN", 11},
      {"LIGHTRED", 12},  {"LIGHTMAGENTA", 13}, {"YELLOW", 14},   {"WHITE", 15},
  };
  // clang-format on
  for (const auto& [name, value] : names) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& written : {name, lower}) {
      WindowSettings s;
      // Background 1 keeps the attribute from being 0: BLACK on 0 would be replaced by the
      // default, on 1 it gives 0x10.
      ApplyWindowLine(written + ",1", s);
      EXPECT_EQ(s.textAttr, 0x10 + value) << written;
    }
  }
}

TEST(DocumentFormat, EntabAndDetab) {
  // `shown` is kept apart from `text` because a line that already holds a tab does not come back
  // unchanged.
  struct Case {
    std::string text;
    std::string stored;
    std::string shown;
  };
  const std::string a7b = "a       b";  // seven blanks between
  // Stops lie at columns 5, 9, 13 and so on; blanks that reach one become a single tab. In a7b the
  // blanks of columns 2 to 4 make the first tab and those of 5 to 8 the second. Quoted text is
  // left as it is.
  const std::vector<Case> cases = {
      {"", "", ""},
      {a7b, "a\t\tb", a7b},          // b stays in column 9
      {"a\t  b", "a\t\tb", a7b},     // an old tab counts as one position
      {"abc d", "abc\td", "abc d"},  // one blank at position 4
      {"    x", "\tx", "    x"},
      {"a  bcd", "a  bcd", "a  bcd"},  // the run ends before a tab stop
      {"ab  cd", "ab\tcd", "ab  cd"},
      {"a   ", "a   ", "a   "},  // pending blanks at the end stay
      {"a       ", "a\t    ", "a       "},
      {"'a       b'", "'a       b'", "'a       b'"},
      {"\"a       b\"", "\"a       b\"", "\"a       b\""},
      {"\"a\\\"       b\"  x", "\"a\\\"       b\"  x", "\"a\\\"       b\"  x"},
      {"'a\\'       b", "'a\\'\t   b", "'a\\'       b"},  // \ only matters in "..."
      {"\"open       x", "\"open       x", "\"open       x"},
      {"x = \"ab\"    y", "x =\t\"ab\"\ty", "x = \"ab\"    y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntabLine(c.text).str(), c.stored) << testing::PrintToString(c.text);
    EXPECT_EQ(DetabLine(c.stored).str(), c.shown) << testing::PrintToString(c.stored);
  }
}

TEST(DocumentFormat, DetabLineStopsAt255) {
  struct Case {
    std::string stored;
    std::size_t shownLength;
  };
  // A tab that does not fit ends the line and drops the rest: after 252 characters it would need
  // columns 253 to 256, so the y is lost. After 251 it fills just column 252 and the y is the
  // 253rd.
  const std::vector<Case> cases = {
      {std::string(251, 'x') + "\ty", 253},
      {std::string(252, 'x') + "\ty", 252},  // the tab would reach column 256
      {std::string(253, 'x') + "\t", 253},
      {std::string(200, 'x') + std::string(20, '\t') + "y", 252},
      {std::string(60, '\t') + "xyz", 243},
      {std::string(64, '\t'), 252},
      {std::string(240, 'x') + "\t" + std::string(14, 'y'), 255},  // cut at 255
  };
  for (const Case& c : cases) {
    Str255 shown = DetabLine(c.stored);
    EXPECT_EQ(shown.size(), c.shownLength) << testing::PrintToString(c.stored);
  }
}

// The stored form as a walk over the characters, one at a time.
std::string EntabByTheRule(const std::string& text) {
  std::string out;
  // Blanks at the end of `out` that may still become a tab.
  std::size_t pending = 0;
  // Counts columns from 1 in `text`, not in `out`, so folding blanks does not move the stops.
  std::size_t p = 1;
  while (p <= text.size()) {
    // Tested before the character at p is taken, so a stop just past the end of the text folds
    // nothing: "a" and seven blanks keep their last four.
    if (pending > 0 && (p - 1) % 4 == 0) {
      out.resize(out.size() - pending);
      out += '\t';
      pending = 0;
    }
    char c = text[p - 1];
    if (c == ' ') {
      out += c;
      ++pending;
      ++p;
    } else if (c == '\'' || c == '"') {
      out += c;
      ++p;
      // Without a closing quote this copies the rest of the text.
      while (p <= text.size()) {
        char d = text[p - 1];
        out += d;
        ++p;
        // p has already moved on, so d is text[p - 2] and text[p - 3] the character before it. The
        // opening quote was passed first, so p is at least 3 here.
        if (d == c && !(c == '"' && text[p - 3] == '\\')) break;
      }
      // Blanks before the quote no longer end `out`; if they still counted, the next resize would
      // cut into the quoted text.
      pending = 0;
    } else {
      // A tab already in the text comes here too, taking one position and ending the run of
      // blanks.
      out += c;
      pending = 0;
      ++p;
    }
  }
  return out;
}

TEST(DocumentFormat, EntabLineFollowsTheRule) {
  // The fixed seed gives the same lines on every run, so a failure can be repeated.
  std::mt19937 rng(91);
  const std::vector<std::string> alphabets = {" ab", " a\t", " a'\"\\", "  x.\"'"};
  for (int i = 0; i < 40000; ++i) {
    const std::string& alphabet = alphabets[static_cast<std::size_t>(i) % alphabets.size()];
    std::string line(rng() % 256, ' ');
    for (char& c : line) c = alphabet[rng() % alphabet.size()];
    const std::string stored = EntabByTheRule(line);
    ASSERT_EQ(EntabLine(line).str(), stored) << testing::PrintToString(line);
    ASSERT_EQ(EntabbedLength(line), stored.size()) << testing::PrintToString(line);
    ASSERT_EQ(HoldsTab(line), line.find('\t') != std::string::npos);
  }
}

// For lines without tabs the shown form of the stored form is the line itself.
TEST(DocumentFormat, DetabUndoesEntab) {
  std::mt19937 rng(77);
  const char alphabet[] = {' ', ' ', ' ', ' ', 'a', 'b', '\'', '"', '\\', '.'};
  for (int i = 0; i < 20000; ++i) {
    std::string line(rng() % 256, ' ');
    for (char& c : line) c = alphabet[rng() % sizeof(alphabet)];
    Str255 stored = EntabLine(line);
    ASSERT_LE(stored.size(), line.size());
    // The 255 limit does not interfere: a tab is stored only when a character follows its stop, so
    // the last one ends at column 252 at most.
    ASSERT_EQ(DetabLine(stored).str(), line) << testing::PrintToString(line);
  }
}

}  // namespace
}  // namespace vexo
