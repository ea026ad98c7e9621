// The automaton's reading of lines: cut into words, a last mark dropped, bytes
// read as others; its bounded cache; and the literal sets the scan filters on.

#include "search/pattern_automaton.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "search/literal_filter.h"

namespace vexo {
namespace {

WordRules LineRules() {
  WordRules rules;
  for (char c : std::string_view(" !(),;?[]")) rules.delimiter[static_cast<std::uint8_t>(c)] = true;
  for (char c : std::string_view(".,;?!")) rules.droppedLast[static_cast<std::uint8_t>(c)] = true;
  return rules;
}

// The words cut and judged one by one with the memoised matcher.
std::optional<std::string_view> ReferenceFirstHit(const PreparedPattern& p, std::string_view line,
                                                  const WordRules& rules) {
  std::size_t i = 0;
  auto delimiter = [&](char c) { return rules.delimiter[static_cast<std::uint8_t>(c)]; };
  while (i < line.size()) {
    while (i < line.size() && delimiter(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !delimiter(line[i])) ++i;
    if (i == start) continue;
    std::string_view word = line.substr(start, i - start);
    if (rules.droppedLast[static_cast<std::uint8_t>(word.back())]) word.remove_suffix(1);
    if (!word.empty() && MatchPrepared(p, word)) return word;
  }
  return std::nullopt;
}

TEST(PatternAutomaton, FirstHitOfALine) {
  struct Row {
    std::string pattern, line;
    std::optional<std::string> hit;
  };
  const std::vector<Row> rows = {
      {"END", "the end. END.", "END"},     // the full stop is dropped
      {"END", "END..", std::nullopt},      // only once
      {"END.", "END..", "END."},           //
      {"*", ". , x", "X"},                 // a lone dropped mark is an empty word
      {"*", ". ,", std::nullopt},          //
      {"?", "AB (C) D", "C"},              // the first word that matches
      {"{A*}", "A AB ABC", std::nullopt},  // a group ending the pattern
      {"*ING", "SING, RING", "SING"},      //
      {"", "A  B", std::nullopt},          // the empty pattern: only the empty word
      {"A?C", "A C", std::nullopt},        // a delimiter never stands in a word
      {"A{B|C}", "AC!AB", "AC"},           //
      {"AB{C", "ABC", std::nullopt},       // improper: nothing
  };
  for (const Row& r : rows) {
    PatternAutomaton automaton(PreparePattern(r.pattern), LineRules());
    std::string upper = r.line;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::optional<std::string_view> got = automaton.FirstHit(upper);
    ASSERT_EQ(got.has_value(), r.hit.has_value()) << r.pattern << " in " << r.line;
    if (got) { EXPECT_EQ(std::string(*got), *r.hit) << r.pattern << " in " << r.line; }
  }
}

// Random lines and patterns: the same word as cutting and matching each word.
TEST(PatternAutomaton, FirstHitAgreesWithWordByWord) {
  std::mt19937 rng(18);
  const std::string alphabet = "AB*?{|}/u.";
  const std::string bytes = "ABa. ,(\x82";
  const WordRules rules = LineRules();
  int hits = 0, agreed = 0;
  for (int i = 0; i < 40000; ++i) {
    std::string pattern, line;
    for (unsigned n = rng() % 9; n > 0; --n) pattern += alphabet[rng() % alphabet.size()];
    for (unsigned n = rng() % 16; n > 0; --n) line += bytes[rng() % bytes.size()];
    const PreparedPattern p = PreparePattern(pattern);
    PatternAutomaton automaton(p, rules);
    const std::optional<std::string_view> want = ReferenceFirstHit(p, line, rules);
    // Twice: the second time over the states the first one made.
    for (int pass = 0; pass < 2; ++pass) {
      const std::optional<std::string_view> got = automaton.FirstHit(line);
      ASSERT_EQ(got.has_value(), want.has_value()) << "'" << pattern << "' in '" << line << "'";
      if (got) {
        ASSERT_EQ(got->data(), want->data()) << "'" << pattern << "' in '" << line << "'";
        ASSERT_EQ(got->size(), want->size()) << "'" << pattern << "' in '" << line << "'";
      }
    }
    hits += want.has_value();
    ++agreed;
  }
  RecordProperty("agreed", agreed);
  EXPECT_GT(hits, 1000);
}

// A line is read through readAs: the same hit as in the line translated first.
TEST(PatternAutomaton, BytesAreReadAsTheRulesSay) {
  WordRules folded = LineRules();
  for (int c = 'a'; c <= 'z'; ++c) folded.readAs[c] = static_cast<std::uint8_t>(c - 'a' + 'A');
  folded.readAs['\t'] = ' ';
  std::mt19937 rng(19);
  const std::vector<std::string> patterns = {"*ING", "{*ING|?*IN?S}", "?*A?", "ing", "A*"};
  const std::string bytes = "aAiInNgGsS\t .";
  for (const std::string& pattern : patterns) {
    PatternAutomaton direct(PreparePattern(pattern), folded);
    PatternAutomaton plain(PreparePattern(pattern), LineRules());
    for (int i = 0; i < 3000; ++i) {
      std::string line;
      for (unsigned n = rng() % 14; n > 0; --n) line += bytes[rng() % bytes.size()];
      std::string translated = line;
      for (char& c : translated) c = static_cast<char>(folded.readAs[static_cast<std::uint8_t>(c)]);
      const std::optional<std::string_view> got = direct.FirstHit(line);
      const std::optional<std::string_view> want = plain.FirstHit(translated);
      ASSERT_EQ(got.has_value(), want.has_value()) << pattern << " in '" << line << "'";
      if (got) { EXPECT_EQ(got->data() - line.data(), want->data() - translated.data()); }
    }
  }
}

// A pattern whose automaton has more states than the cache keeps: the cache is
// emptied and built again as needed, and the answers stay right.
TEST(PatternAutomaton, ABoundedCacheKeepsTheAnswers) {
  const PreparedPattern p = PreparePattern("*A????????????????B");
  PatternAutomaton automaton(p, LineRules());
  std::mt19937 rng(20);
  int hits = 0;
  for (int i = 0; i < 200; ++i) {
    std::string word;
    for (int n = 0; n < 255; ++n) word += "AB"[rng() % 2];
    const bool want = MatchPrepared(p, word);
    ASSERT_EQ(automaton.FirstHit(word).has_value(), want) << word;
    ASSERT_EQ(automaton.Matches(word), want) << word;
    hits += want;
  }
  EXPECT_GT(automaton.statesBuilt(), 4096u);  // more than the cache holds at once
  EXPECT_GT(hits, 10);
  EXPECT_LT(hits, 190);
}

TEST(RequiredLiterals, TheSetLeastLikelyInProse) {
  struct Row {
    std::string pattern;
    std::vector<std::string> literals;
  };
  const std::vector<Row> rows = {
      {"*ING", {"ING"}},
      {"{*ING|*INGS}", {"ING"}},       // INGS holds ING
      {"{*ING|?*IN?S}", {"IN"}},       //
      {"{CAT|DOG}S", {"CAT", "DOG"}},  // rarer than the S after them
      {"*A*A*A*A*A*A*A*A*B", {"B"}},
      {"{A|}B", {"B"}},        // an empty alternative requires nothing
      {"{A|*}", {}},           //
      {"{X{A|B}|Y}Z", {"Z"}},  //
      {"{QU{I|O}|ZE}*", {"QU", "ZE"}},
      {"/*X", {"*X"}},  // read through the escape table
      {"A(B", {}},      // a delimiter: no word holds it
      {"?*?", {}},      //
      {"AB{C", {}},     // improper
  };
  for (const Row& r : rows) {
    std::vector<std::string> got;
    for (const Str255& l : RequiredLiterals(PreparePattern(r.pattern))) got.push_back(l.str());
    EXPECT_EQ(got, r.literals) << r.pattern;
  }
}

TEST(LiteralFilter, PassesOnlyOverLinesWithoutTheLiterals) {
  struct Row {
    std::string pattern, stored;
    bool mayHold;
  };
  const std::vector<Row> rows = {
      {"{CAT|DOG}S", "a dog and a cat", true},
      {"{CAT|DOG}S", "a cow and a bird", false},
      {"{CAT|DOG}S", "a d~og", true},  // the tilde goes from the copy
      {"{CAT|DOG}S",
       "a c\x01"
       "at",
       true},                          // so does code 1
      {"{CAT|DOG}S", "a b~t", false},  // no anchor of either: nothing joins
      {"*ing", "singing", false},      // the copy is in capitals
      {"*ing/U", "singing", true},     //
      {"*\x90/U", "caf\x82", true},    // é read as É
  };
  for (const Row& r : rows) {
    const LiteralFilter filter(PreparePattern(r.pattern));
    EXPECT_TRUE(filter.active()) << r.pattern;
    EXPECT_EQ(filter.StoredMayHold(r.stored), r.mayHold) << r.pattern << " in " << r.stored;
  }
}

}  // namespace
}  // namespace vexo
