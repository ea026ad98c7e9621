#include "platform/dos/text_file.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "doc_fixture.h"
#include "platform/dos/line_scan.h"

namespace vexo::platform {
namespace {

struct Line {
  std::string text;
  std::int64_t positionAfter;
  bool operator==(const Line&) const = default;
};

void PrintTo(const Line& l, std::ostream* os) {
  *os << "{\"" << l.text << "\" @" << l.positionAfter << "}";
}

// The line rule written as plainly as possible, to check the reader against.
std::vector<Line> ReferenceLines(const std::string& bytes) {
  std::vector<Line> lines;
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n && bytes[i] != '\x1A') {
    std::size_t j = i;
    while (j < n && bytes[j] != '\r' && bytes[j] != '\n' && bytes[j] != '\x1A') ++j;
    std::string text = bytes.substr(i, std::min<std::size_t>(j - i, 255));
    if (j < n && bytes[j] == '\r') {
      ++j;
      if (j < n && bytes[j] == '\n') ++j;
    } else if (j < n && bytes[j] == '\n') {
      ++j;
    }
    lines.push_back({text, static_cast<std::int64_t>(j)});
    i = j;
  }
  return lines;
}

std::vector<Line> ReadAll(TextFile& file) {
  std::vector<Line> lines;
  Str255 line;
  while (file.ReadLine(line)) lines.push_back({line.str(), file.Position()});
  return lines;
}

// The lines that begin with '.', found with the skipping fast path.
std::vector<Line> ReadDirectives(TextFile& file) {
  std::vector<Line> lines;
  Str255 line;
  while (file.SkipToLineStartingWith('.') && file.ReadLine(line)) {
    lines.push_back({line.str(), file.Position()});
  }
  return lines;
}

std::vector<Line> Directives(const std::vector<Line>& lines) {
  std::vector<Line> out;
  for (const Line& l : lines) {
    if (!l.text.empty() && l.text[0] == '.') out.push_back(l);
  }
  return out;
}

class TextFileTest : public test::DocumentTest {
 protected:
  std::vector<Line> Lines(const std::string& content) {
    TextFile file;
    EXPECT_EQ(file.Open(Write("t.txt", content)), DosError::kNone);
    return ReadAll(file);
  }
};

TEST_F(TextFileTest, LineEndsCtrlZAndLongLines) {
  const std::string x300(300, 'x');
  const std::string x255(255, 'x');
  struct Case {
    std::string content;
    std::vector<Line> want;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"", {}},
      {"a\rb\r\nc\nd", {{"a", 2}, {"b", 5}, {"c", 7}, {"d", 8}}},
      {"a\n", {{"a", 2}}},
      {"\n\n", {{"", 1}, {"", 2}}},
      {"\r\n\r\n", {{"", 2}, {"", 4}}},
      {"\n\r", {{"", 1}, {"", 2}}},
      {"\r\r\n", {{"", 1}, {"", 3}}},
      {"a\x1A" "b\nc", {{"a", 1}}},
      {"\x1A" "abc", {}},
      {"a\r\x1A\nb", {{"a", 2}}},
      {"a\n\x1A", {{"a", 2}}},
      {"\ta\x01\xFF b\n", {{"\ta\x01\xFF b", 7}}},
      {x300 + "\nnext", {{x255, 301}, {"next", 305}}},
      {x300 + "\r\n", {{x255, 302}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(Lines(c.content), c.want) << testing::PrintToString(c.content);
  }
}

TEST_F(TextFileTest, AtEndAndUnopenedFile) {
  TextFile file;
  Str255 line("stale");
  EXPECT_TRUE(file.AtEnd());
  EXPECT_FALSE(file.ReadLine(line));
  EXPECT_TRUE(line.empty());
  EXPECT_FALSE(file.Seek(0));

  ASSERT_EQ(file.Open(Write("t.txt",
                            "one\ntwo\x1A"
                            "rest")),
            DosError::kNone);
  EXPECT_FALSE(file.AtEnd());
  EXPECT_TRUE(file.ReadLine(line));
  EXPECT_FALSE(file.AtEnd());
  EXPECT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "two");
  EXPECT_TRUE(file.AtEnd());
  EXPECT_FALSE(file.ReadLine(line));
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(file.AtEnd());
}

TEST_F(TextFileTest, OpenFailures) {
  TextFile file;
  EXPECT_EQ(file.Open(Name("missing.txt")), DosError::kFileNotFound);
  EXPECT_EQ(file.Open(Name("no-such-dir/missing.txt")), DosError::kPathNotFound);
  // A directory cannot be read as a text file.
  EXPECT_EQ(file.Open(dir_.string()), DosError::kAccessDenied);
  EXPECT_FALSE(file.IsOpen());
  // The name is found without regard to case.
  Write("Mixed.Txt", "hello\n");
  ASSERT_EQ(file.Open(Name("MIXED.TXT")), DosError::kNone);
  Str255 line;
  EXPECT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "hello");
}

TEST_F(TextFileTest, SeekAndRewind) {
  TextFile file;
  ASSERT_EQ(file.Open(Write("t.txt",
                            "zero\r\none\ntwo\rthree\x1A"
                            "after")),
            DosError::kNone);
  std::vector<Line> lines = ReadAll(file);
  ASSERT_EQ(lines.size(), 4u);
  Str255 line;
  // Back to the start of each line in turn, in the buffer and after a rewind.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    ASSERT_TRUE(file.Seek(lines[i - 1].positionAfter));
    EXPECT_EQ(file.Position(), lines[i - 1].positionAfter);
    ASSERT_TRUE(file.ReadLine(line));
    EXPECT_EQ(line.str(), lines[i].text);
  }
  ASSERT_TRUE(file.Rewind());
  EXPECT_EQ(file.Position(), 0);
  EXPECT_EQ(ReadAll(file), lines);  // reading again after Ctrl-Z was met
  EXPECT_FALSE(file.Seek(-1));
  EXPECT_TRUE(file.Seek(1000));  // past the end: nothing to read
  EXPECT_TRUE(file.AtEnd());
  EXPECT_FALSE(file.ReadLine(line));
  ASSERT_TRUE(file.Seek(2));  // into a line: it is read from there
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "ro");
}

// Every buffer refill falls between the CR and the LF of a line end for one of
// the three shifts, whatever the buffer sizes are.
TEST_F(TextFileTest, CrLfSplitAcrossBufferRefills) {
  const std::size_t kLines = 500000;  // 1.5 MB: many refills
  for (std::size_t shift = 0; shift < 3; ++shift) {
    std::string content(shift, 'p');
    for (std::size_t i = 0; i < kLines; ++i) content += "x\r\n";
    TextFile file;
    ASSERT_EQ(file.Open(Write("crlf.txt", content)), DosError::kNone);
    Str255 line;
    std::size_t count = 0;
    bool allRight = true;
    while (file.ReadLine(line)) {
      std::string want = (count == 0 ? std::string(shift, 'p') : "") + "x";
      auto wantPos = static_cast<std::int64_t>(shift + 3 * (count + 1));
      if (line.str() != want || file.Position() != wantPos) {
        ADD_FAILURE() << "shift " << shift << " line " << count << ": \"" << line.str() << "\" @"
                      << file.Position();
        allRight = false;
        break;
      }
      ++count;
    }
    if (allRight) { EXPECT_EQ(count, kLines) << "shift " << shift; }
  }
}

// Random text with every kind of line end, long enough to cross many buffer
// refills, read line by line and with the skipping fast path.
TEST_F(TextFileTest, MatchesTheLineRuleOnRandomText) {
  std::mt19937 rng(20240);
  const char alphabet[] = {'a', 'b', ' ', '.', '.', '\t', '\r', '\n', '\r', '\n', '\x01'};
  for (int round = 0; round < 3; ++round) {
    std::string content;
    const std::size_t size = 700000 + static_cast<std::size_t>(round) * 131071;
    while (content.size() < size) {
      // Mostly short lines, now and then one of several hundred bytes.
      std::size_t length = rng() % 16 == 0 ? rng() % 600 : rng() % 12;
      for (std::size_t i = 0; i < length; ++i) content += alphabet[rng() % sizeof(alphabet)];
      content += (rng() % 3 == 0) ? "\r\n" : (rng() % 2 == 0 ? "\n" : "\r");
    }
    if (round == 2) content += "\x1A.after the end\n";
    std::vector<Line> want = ReferenceLines(content);
    TextFile file;
    ASSERT_EQ(file.Open(Write("random.txt", content)), DosError::kNone);
    EXPECT_EQ(ReadAll(file), want) << "round " << round;
    ASSERT_TRUE(file.Rewind());
    EXPECT_EQ(ReadDirectives(file), Directives(want)) << "round " << round;
  }
}

// The skip to lines that begin with a prefix in any case, over random text
// dense with near misses, so that the prefix often straddles a refill.
TEST_F(TextFileTest, SkipToLineStartingWithUpperMatchesTheRule) {
  std::mt19937 rng(77);
  const std::vector<std::string> starts = {".TOPIC:",  ".topic:", ".ToPiC: x", ".TOPIC",
                                           ".TOPICS:", ".TOP",    ".",         ".COMMENT: y",
                                           "a.TOPIC:", " .TOPIC:"};
  for (int round = 0; round < 3; ++round) {
    std::string content;
    while (content.size() < 600000 + static_cast<std::size_t>(round) * 70001) {
      content += starts[rng() % starts.size()];
      content += std::string(rng() % 40, 'w');
      content += (rng() % 3 == 0) ? "\r\n" : "\n";
    }
    std::vector<Line> want;
    for (const Line& l : ReferenceLines(content)) {
      std::string head = l.text.substr(0, 7);
      for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (head == ".TOPIC:") want.push_back(l);
    }
    TextFile file;
    ASSERT_EQ(file.Open(Write("topics.txt", content)), DosError::kNone);
    std::vector<Line> got;
    Str255 line;
    while (file.SkipToLineStartingWithUpper(".TOPIC:") && file.ReadLine(line)) {
      got.push_back({line.str(), file.Position()});
    }
    EXPECT_EQ(got, want) << "round " << round;
  }
}

TEST_F(TextFileTest, SkipToLineStartingWithStopsAtLineStartsOnly) {
  TextFile file;
  ASSERT_EQ(file.Open(Write("t.txt", ".first\na.b\n\t.tab\r.cr\r\n.crlf\n \x1A.gone\n")),
            DosError::kNone);
  EXPECT_EQ(ReadDirectives(file), (std::vector<Line>{{".first", 7}, {".cr", 22}, {".crlf", 28}}));
  EXPECT_TRUE(file.AtEnd());
}

// Every vector form of the scan against the rule itself, at every length and
// alignment, with the control characters that pass their first filter; and
// what each says of the bytes it passed over: never "ASCII" when one of them
// is not.
TEST(LineScan, VectorFormsMatchTheRule) {
  std::mt19937 rng(5);
  const char alphabet[] = {'.', '.', 'a', '\r', '\n', '\t', '\0', '\x0C', '\x0E', '\xAE'};
  std::string buffer(4096, ' ');
  for (int round = 0; round < 3000; ++round) {
    std::size_t n = rng() % 600;
    std::size_t offset = 1 + rng() % 64;
    for (std::size_t i = 0; i < offset + n; ++i) {
      // Mostly blanks so that candidates are sparse, as in real text.
      buffer[i] = rng() % 8 == 0 ? alphabet[rng() % sizeof(alphabet)] : 'x';
    }
    // Some rounds are ASCII throughout.
    if (round % 3 == 0) std::replace(buffer.begin(), buffer.end(), '\xAE', 'y');
    if (round % 7 == 0 && n > 0) buffer[offset + rng() % n] = '\x1A';
    const char* p = buffer.data() + offset;
    bool atZero = rng() % 2 == 0;
    std::size_t want = n;
    std::size_t wantEnd = n;
    for (std::size_t i = 0; i < n; ++i) {
      bool starts = i == 0 ? atZero : (p[i - 1] == '\r' || p[i - 1] == '\n');
      if (p[i] == '\x1A' || (p[i] == '.' && starts)) {
        want = i;
        break;
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i] == '\r' || p[i] == '\n' || p[i] == '\x1A') {
        wantEnd = i;
        break;
      }
    }
    auto ascii = [](const char* from, const char* to) {
      return std::all_of(from, to, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    const bool asciiBefore = ascii(p, p + want);
    const bool asciiThroughout = ascii(p, p + n);
    using Form = std::size_t (*)(const char*, std::size_t, char, bool, bool*);
    std::vector<Form> forms = {FindLineStartingWithSse2, FindLineStartingWith};
    if (HasAvx2()) forms.push_back(FindLineStartingWithAvx2);
    if (HasAvx512()) forms.push_back(FindLineStartingWithAvx512);
    for (Form form : forms) {
      bool beyondAscii = false;
      ASSERT_EQ(form(p, n, '.', atZero, &beyondAscii), want) << round;
      if (!asciiBefore) { ASSERT_TRUE(beyondAscii) << round; }
      if (asciiThroughout) { ASSERT_FALSE(beyondAscii) << round; }
      ASSERT_EQ(form(p, n, '.', atZero, nullptr), want) << round;
    }
    ASSERT_EQ(FindLineEnd(p, n), wantEnd) << round;
  }
}

}  // namespace
}  // namespace vexo::platform
