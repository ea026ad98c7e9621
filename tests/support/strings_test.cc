#include "support/strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace vexo {
namespace {

TEST(CountCharTest, CountsWithAndWithoutUpperCasing) {
  struct Case {
    bool upper;
    char ch;
    std::string text;
    int want;
  };
  const Case cases[] = {
      {true, '|', "a|b|c", 2},  {false, 'A', "banana", 0}, {true, 'A', "banana", 3},
      {true, 'a', "banana", 0},  // the character itself is not upper-cased
      {false, 'x', "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountChar(c.upper, c.ch, c.text), c.want) << c.text << " " << c.ch;
  }
}

TEST(PadToLengthTest, CutsOrFillsWithBlanks) {
  Str255 a("ab");
  PadToLength(a, 4);
  EXPECT_EQ(a, "ab  ");
  Str255 b("abcdef");
  PadToLength(b, 3);
  EXPECT_EQ(b, "abc");
  Str255 c("abc");
  PadToLength(c, 0);
  EXPECT_TRUE(c.empty());
}

// A position one past the end appends, as 4 does for "abc". Inserting into a full text pushes its
// last character out, so 255 + 1 stays 255.
TEST(InsertDeleteTest, PositionsAreOneBasedAndResultsCutAt255) {
  EXPECT_EQ(InsertText("abc", 2, "XY"), "aXYbc");
  EXPECT_EQ(InsertText("abc", 1, "XY"), "XYabc");
  EXPECT_EQ(InsertText("abc", 4, "XY"), "abcXY");
  EXPECT_EQ(InsertText("abc", 2, ""), "abc");
  Str255 full(std::string(255, 'a'));
  Str255 grown = InsertText(full, 1, "b");
  EXPECT_EQ(grown.size(), 255u);
  EXPECT_EQ(grown[0], 'b');

  EXPECT_EQ(DeleteText("abcdef", 2, 3), "aef");
  // The count is limited to what is there: from position 5 of six characters only two can go. A
  // start past the end removes nothing.
  EXPECT_EQ(DeleteText("abcdef", 5, 10), "abcd");
  EXPECT_EQ(DeleteText("abcdef", 7, 1), "abcdef");
  EXPECT_EQ(DeleteText("", 1, 1), "");
}

TEST(ReplaceAllTest, Table) {
  struct Case {
    std::string text, old, with, want;
  };
  const std::string long255 = std::string(100, '-') + "ab" + std::string(153, '-');
  const std::string long253 = std::string(251, '-') + "ab";
  const Case cases[] = {
      {"RED,BLUE", "BLUE", "1", "RED,1"},
      {"aaa", "a", "bb", "bbbbbb"},
      {"abc", "abc", "", ""},
      {"x", "xy", "z", "x"},
      {"", "a", "b", ""},
      {"a~b~c", "~", "", "abc"},
      {"abab", "ab", "abab", "abababab"},    // inserted text is not searched again
      {"Blue blue", "blue", "1", "Blue 1"},  // case counts
      // 255 characters with an old text of two: the scan reaches the limit.
      {long255, "ab", "XY", long255},
      // Replacements that shrink the text end the scan before the limit.
      {std::string(255, 'a'), "aa", "b", std::string(127, 'b') + "a"},
      // Short enough to scan, but the replacements grow it past 256 - length(old).
      {std::string(200, 'a'), "a", "bb", std::string(200, 'a')},
      // A text of 253 with old of 2 still gets its last occurrence replaced.
      {long253, "ab", "X", std::string(251, '-') + "X"},
  };
  for (const Case& c : cases) {
    Str255 text(c.text);
    ReplaceAll(text, c.old, c.with);
    EXPECT_EQ(text.str(), c.want) << "text '" << c.text.substr(0, 20) << "' old '" << c.old << "'";
  }
}

// An old text of 255 puts the limit at 256 - 255 = 1, yet a text equal to it as a whole is still
// replaced.
TEST(ReplaceAllTest, TextOfExactlyOldBecomesNewEvenWhenLong) {
  std::string old(255, 'z');
  Str255 text(old);
  ReplaceAll(text, old, "short");
  EXPECT_EQ(text, "short");
}

TEST(UpperCaseTest, OnlyAsciiLettersChange) {
  // The characters { and ` are the direct neighbours of z and a in ASCII, so a range check that is
  // off by one fails here.
  EXPECT_EQ(UpperCase("abz{`AZ09"), "ABZ{`AZ09");
  EXPECT_EQ(UpperCase("\x84\x81"), "\x84\x81");  // code page letters stay
  EXPECT_EQ(UpCase('q'), 'Q');
  EXPECT_EQ(UpCase('\xE1'), '\xE1');
}

TEST(TrimTest, BlanksOnlyNotTabs) {
  struct Case {
    std::string text, left, right, both;
  };
  const Case cases[] = {
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"    ", "", "", ""},
      {"", "", "", ""},
      {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},
  };
  for (const Case& c : cases) {
    Str255 l(c.text), r(c.text), b(c.text);
    TrimLeft(l);
    TrimRight(r);
    Trim(b);
    EXPECT_EQ(l.str(), c.left);
    EXPECT_EQ(r.str(), c.right);
    EXPECT_EQ(b.str(), c.both);
    EXPECT_EQ(Trimmed(c.text).str(), c.both);
  }
}

TEST(IntToTextTest, ShortestDecimal) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(42), "42");
  EXPECT_EQ(IntToText(-7), "-7");
  // The magnitude 2147483648 does not fit in an int32_t, so negating the value in that type before
  // conversion would overflow.
  EXPECT_EQ(IntToText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(IntToText(std::numeric_limits<std::int32_t>::max()), "2147483647");
}

TEST(RealToTextTest, FixedPointRoundedWithoutBlanks) {
  struct Case {
    double value;
    int decimals;
    std::string want;
  };
  // clang-format off
  const Case cases[] = {
      {1.5, 2, "1.50"},   {2.5, 0, "2"},         {2.6, 0, "3"},
      {-3.14159, 3, "-3.142"}, {123456.0, 1, "123456.0"}, {0.0, 0, "0"},
      {-0.001, 2, "0.00"},  // a negative that rounds to zero
      {12345678901234567890.0, 2, "12345678901234567168.00"},  // wider than 20: not cut
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(RealToText(c.value, c.decimals).str(), c.want) << c.value << " " << c.decimals;
  }
  // The full text would be "1." and 255 decimals, 257 characters.
  EXPECT_EQ(RealToText(1.0, 255).size(), 255u);  // cut at 255
}

TEST(PackAttrTest, ForegroundOrBackgroundTimesSixteen) {
  EXPECT_EQ(PackAttr(14, 1), 0x1E);
  EXPECT_EQ(PackAttr(15, 4), 0x4F);
  EXPECT_EQ(PackAttr(0x1F, 0), 0x1F);  // a large foreground keeps its high bits
  EXPECT_EQ(PackAttr(0x10, 1), 0x10);  // ORed with the background
  EXPECT_EQ(PackAttr(7, 0x12), 0x27);  // only the background's low four bits fit
}

// A delimiter in first place gives an empty word, and a text without one comes back whole.
TEST(FirstWordTest, UpToTheFirstDelimiter) {
  EXPECT_EQ(FirstWord("Guide/GUIDE.DOC", CharSet{'/'}), "Guide");
  EXPECT_EQ(FirstWord(",5", CharSet{','}), "");
  EXPECT_EQ(FirstWord("abc", CharSet{}), "abc");
  EXPECT_EQ(FirstWord("a b,c", CharSet{',', ' '}), "a");
  EXPECT_EQ(FirstWord("abc", CharSet{'/'}), "abc");
}

TEST(TextToIntTest, Table) {
  struct Case {
    std::string text;
    int value;
    int code;
  };
  const Case cases[] = {
      {"  12 ", 12, 0},    {"", 0, -1},           {"    ", 0, -1}, {"12abc", 0, 3},
      {"  12abc", 0, 5},   {"-5", -5, 0},         {"+7", 7, 0},    {"$1F", 31, 0},
      {"$1f", 31, 0},      {"-$10", -16, 0},      {"$", 0, 2},     {"  $ ", 0, 4},
      {"-", 0, 2},         {"$1G", 0, 3},         {"1 2", 0, 2},   {"- 5", 0, 2},
      {"32767", 32767, 0}, {"-32768", -32768, 0}, {"32768", 0, 5}, {"-32769", 0, 6},
      {"999999", 0, 5},    {"$7FFF", 32767, 0},   {"$8000", 0, 5}, {"00012", 12, 0},
      {"\t12", 0, 1},  // a tab is not a blank
  };
  for (const Case& c : cases) {
    IntParse r = TextToInt(c.text);
    EXPECT_EQ(r.value, c.value) << "'" << c.text << "'";
    EXPECT_EQ(r.code, c.code) << "'" << c.text << "'";
  }
}

}  // namespace
}  // namespace vexo
