// The pattern language word by word, the memoised matcher and the automaton
// against the plain procedure, and the code page 437 upper case the searches
// share.

#include "search/pattern_matcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "search/cp437_upper.h"
#include "search/pattern_automaton.h"

namespace vexo {
namespace {

// Each row gives its strings in the order MatchPattern takes them, pattern first and then the word
// it is tried on.
struct Case {
  std::string pattern;
  std::string text;
  bool match;
};

// Collects what the matcher writes. Each view is copied into an owned string, so the lines can
// still be compared after the matcher has returned.
class LineRecorder final : public MatcherOutput {
 public:
  void WriteLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// The language's own examples, and a few more around escapes and groups.
// clang-format off
const std::vector<Case> kCases = {
    {"A*", "A", true},        {"A*", "ABC", true},      {"A*C", "AC", true},
    {"A*C", "ABC", true},     {"A*C", "ABBC", true},    {"A*C", "A", false},
    {"A*C", "ACD", false},    {"A**", "A", false},      {"A**", "AB", true},
    {"{A*}", "A", false},     {"{A*}", "AB", false},    {"?", "X", true},
    {"?", "XY", false},       {"?", "", false},         {"???", "ABC", true},
    {"???", "AB", false},     {"???", "ABCD", false},   {"{CAT|DOG}S", "CATS", true},
    {"{CAT|DOG}S", "DOGS", true}, {"{CAT|DOG}S", "COWS", false}, {"{CAT|DOG}S", "CAT", false},
    {"{A|}B", "AB", true},    {"{A|}B", "B", true},     {"B{A|}", "BA", true},
    {"B{A|}", "B", false},    {"{X{A|B}|Y}Z", "XAZ", true}, {"{X{A|B}|Y}Z", "XBZ", true},
    {"{X{A|B}|Y}Z", "YZ", true}, {"{X{A|B}|Y}Z", "XZ", false}, {"/*", "*", true},
    {"/*", "A", false},       {"A/B", "AB", true},      {"AB/", "AB/", true},
    {"AB/", "AB", false},     {"abc/U", "ABC", true},   {"abc/U", "aBc", true},
    {"abc", "abc", true},     {"abc", "ABC", false},    {"\x90/U", "\x82", true},  // É/U, é
    {"", "", true},           {"", "A", false},         {"*", "", true},
    {"*", "ANY", true},       {"A//U", "a/", true},     {"A//U", "A", false},
    {"/{A/}", "{A}", true},   {"/|", "|", true},        {"//", "/", true},
    {"/?", "?", true},        {"/?", "X", false},       {"\xFA", "|", true},  // typed code 250
    {"?", "\xFA", true},      {"\xFA", "\xFA", false},  {"*ING", "SEARCHING", true},
    {"*ING", "ING", true},   {"{*A|B}C", "XAC", true}, {"{A|B}*", "B", true},
    {"{A|B}*", "BXY", true},  {"Z{A|B}*", "Z", false},
};
// clang-format on

TEST(PatternMatcher, LanguageTable) {
  for (const Case& c : kCases) {
    EXPECT_EQ(MatchPattern(c.pattern, c.text), c.match)
        << "'" << c.pattern << "' against '" << c.text << "'";
    const PreparedPattern p = PreparePattern(c.pattern);
    EXPECT_EQ(MatchPreparedPlain(p, c.text), c.match) << "plain: '" << c.pattern << "'";
    EXPECT_EQ(PatternAutomaton(p, WordRules{}).Matches(c.text), c.match)
        << "automaton: '" << c.pattern << "' against '" << c.text << "'";
  }
}

TEST(PatternMatcher, CaseOptionIsReadFromTheRawPattern) {
  // The closing "/U" comes off first and leaves "A/". The slash now has nothing after it to escape
  // and stands for itself.
  const PreparedPattern p = PreparePattern("A//U");
  EXPECT_TRUE(p.ignoreCase);
  EXPECT_EQ(p.codes.view(), "A/");
  // The option is taken before any escape is read, even after a slash pair.
  const PreparedPattern q = PreparePattern("A///U");
  // Without its "/U" this is "A//", and the remaining pair becomes the single code 0xFF.
  EXPECT_TRUE(q.ignoreCase);
  EXPECT_EQ(q.codes.view(), "A\xFF");
  const PreparedPattern r = PreparePattern("/U");
  EXPECT_TRUE(r.ignoreCase);
  EXPECT_TRUE(r.codes.empty());
}

TEST(PatternMatcher, EscapesBecomeTheirCodes) {
  // The codes run from 0xFA for the bar to 0xFF for the slash, in the order written here. That is
  // why a typed 0xFA matches "|" in the table above.
  EXPECT_EQ(PreparePattern("/|/?/*/{/}//").codes.view(), "\xFA\xFB\xFC\xFD\xFE\xFF");
  // A slash before an ordinary letter drops out and the letter stays.
  EXPECT_EQ(PreparePattern("/B").codes.view(), "B");
  EXPECT_TRUE(PreparePattern("/{").proper);  // an escaped brace does not count
}

TEST(PatternMatcher, ImproperPatternsWriteTheirLineAndMatchNothing) {
  // Unbalanced braces, and a bar outside every group (refused the same way).
  for (const char* pattern : {"AB{C", "}{", "{A}}", "A|B", "{A}|B"}) {
    // A new recorder for each pattern, so the two lines expected below come from this pattern's
    // two calls, one line per call.
    LineRecorder out;
    EXPECT_FALSE(MatchPattern(pattern, "A", &out)) << pattern;
    EXPECT_FALSE(MatchPattern(pattern, "AB", &out)) << pattern;
    EXPECT_EQ(out.lines, (std::vector<std::string>{"Improper use of {} in pattern",
                                                   "Improper use of {} in pattern"}))
        << pattern;
  }
  LineRecorder out;
  EXPECT_TRUE(MatchPattern("{A|B}", "B", &out));
  EXPECT_TRUE(out.lines.empty());
}

TEST(PatternMatcher, AdversarialPatternsFinish) {
  // No B occurs in the word, so the first two patterns can fail only after every placing of their
  // stars is ruled out. Eight stars before eight A's allow more than 10^14 placings in 255
  // letters.
  const std::string word(255, 'A');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(MatchPattern("*A*A*A*A*A*A*A*A*B", word));
  // Each of the six groups offers two equal arms, which multiplies the placings by 2^6 = 64.
  EXPECT_FALSE(MatchPattern("{*A|*A}{*A|*A}{*A|*A}{*A|*A}{*A|*A}{*A|*A}B", word));
  EXPECT_TRUE(MatchPattern("*A*A*A*A*A*A*A*A*A", word));
  // Seconds, not minutes: the plain procedure needs longer than a test run.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Random short patterns over a small alphabet, with escapes, the case option
// and accented letters: the memoised matcher, the automaton and the plain
// procedure give the same answer every time.
TEST(PatternMatcher, MemoisedAndAutomatonAgreeWithPlain) {
  std::mt19937 rng(8);
  const std::string alphabet = "AB*?{|}/u\x82";
  const std::string letters = "ABa\x90\x82*";
  int matches = 0, agreed = 0;
  for (int i = 0; i < 100000; ++i) {
    std::string pattern, text;
    for (unsigned n = rng() % 10; n > 0; --n) pattern += alphabet[rng() % alphabet.size()];
    for (unsigned n = rng() % 8; n > 0; --n) text += letters[rng() % letters.size()];
    const PreparedPattern p = PreparePattern(pattern);
    const bool plain = MatchPreparedPlain(p, text);
    ASSERT_EQ(MatchPrepared(p, text), plain) << "'" << pattern << "' against '" << text << "'";
    ASSERT_EQ(PatternAutomaton(p, WordRules{}).Matches(text), plain)
        << "automaton: '" << pattern << "' against '" << text << "'";
    matches += plain;
    ++agreed;
  }
  RecordProperty("agreed", agreed);
  EXPECT_GT(matches, 1000);  // the sample is not all failures
}

// Patterns that take the plain procedure long on long words: the automaton
// agrees with the memoised matcher on them.
TEST(PatternMatcher, AutomatonAgreesOnLongWords) {
  std::mt19937 rng(9);
  const std::vector<std::string> patterns = {"*A*A*A*A*A*A*A*A*B", "*A*A*A*A*A*A*A*A*A",
                                             "{*A|*B}{*A|A*}?*", "*A??????????", "{?|??}*{A|}B"};
  int matches = 0;
  for (const std::string& pattern : patterns) {
    const PreparedPattern p = PreparePattern(pattern);
    const PatternAutomaton automaton(p, WordRules{});
    for (int i = 0; i < 300; ++i) {
      std::string text;
      for (unsigned n = rng() % 256; n > 0; --n) text += "AAAB"[rng() % 4];
      const bool memo = MatchPrepared(p, text);
      ASSERT_EQ(automaton.Matches(text), memo) << pattern << " against " << text;
      matches += memo;
    }
  }
  EXPECT_GT(matches, 100);
}

TEST(Cp437Upper, Table) {
  struct Row {
    std::uint8_t from, to;
  };
  // clang-format off
  const Row rows[] = {
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'1', '1'},   {0x81, 0x9A}, {0x82, 0x90},
      {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
      {0x83, 'A'},  {0x85, 'A'},  {0xA0, 'A'},  {0xA6, 'A'},  {0x88, 'E'},  {0x89, 'E'},
      {0x8A, 'E'},  {0x8B, 'I'},  {0x8C, 'I'},  {0x8D, 'I'},  {0xA1, 'I'},  {0x93, 'O'},
      {0x95, 'O'},  {0xA2, 'O'},  {0xA7, 'O'},  {0x96, 'U'},  {0x97, 'U'},  {0xA3, 'U'},
      {0x98, 'Y'},  {0x90, 0x90}, {0x9A, 0x9A}, {0x8E, 0x8E}, {0xE1, 0xE1}, {0xFF, 0xFF},
  };
  // clang-format on
  for (const Row& r : rows) EXPECT_EQ(UpperCase437(r.from), r.to) << std::hex << int(r.from);
  int changed = 0;
  // Counting over all 256 codes catches a change to a code that has no row above.
  for (int c = 0; c < 256; ++c) changed += UpperCase437(static_cast<std::uint8_t>(c)) != c;
  EXPECT_EQ(changed, 26 + 27);  // a..z and the 27 accented small letters
}

}  // namespace
}  // namespace vexo
