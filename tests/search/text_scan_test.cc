// The scans over a line list: the search copy and its words, the string scan
// over stored lines, and the pattern and word scans.

#include "search/text_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/document_format.h"
#include "support/strings.h"

namespace vexo {
namespace {

// A line list on its own heap.
class Lines {
 public:
  // Links the lines in the order given. For the first text prev is null, so the conditional
  // assignment sets first_; later passes set the previous line's next. With no texts first_ stays
  // null.
  explicit Lines(const std::vector<std::string>& texts) {
    TextLine* prev = nullptr;
    for (const std::string& t : texts) {
      TextLine* line = MakeTextLine(t, heap_);
      line->prev = prev;
      line->next = nullptr;
      (prev != nullptr ? prev->next : first_) = line;
      prev = line;
    }
  }
  const TextLine* first() const { return first_; }
  // Counts from 0 at the top line. The walk does not look for the end, so i must name an existing
  // line.
  const TextLine* at(int i) const {
    const TextLine* l = first_;
    while (i-- > 0) l = l->next;
    return l;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const TextLine* l = first_; l != nullptr; l = l->next) out.emplace_back(l->text());
    return out;
  }

 private:
  platform::Heap heap_{1u << 20};
  TextLine* first_ = nullptr;
};

// Copies the words out as strings, since the views must not outlive the local copy they are cut
// from.
std::vector<std::string> WordsOf(std::string_view stored) {
  std::vector<std::string> words;
  const Str255 copy = MakeSearchCopy(stored);
  ForEachWord(copy.view(), [&](std::string_view w) {
    words.emplace_back(w);
    // False asks for the next word; true would end the walk, as the reference scans below use it.
    return false;
  });
  return words;
}

TEST(SearchCopy, StepsInOrder) {
  struct Row {
    std::string stored, copy;
  };
  const std::vector<Row> rows = {
      {"plain words", "PLAIN WORDS"},
      {"   lead", "LEAD"},
      {"\tab", "AB"},     // the tab's blanks are trimmed
      {"a\tb", "A   B"},  // expanded to the next stop
      {"\x01"
       "alt\x01 text",
       "ALT TEXT"},       // code 1 gone
      {" \x01 x", " X"},  // trimmed before the code 1 goes
      {"see ~button:Setup text:Setting up~ now", "SEE SETTING UP NOW"},
      {"~Setup~ and ~BUTTON:Colours TEXT:Colour settings~", "SETUP AND COLOUR SETTINGS"},
      {"TEXT: first ~BUTTON:X TEXT:y~", "TEXT: FIRST BUTTON:X TEXT:Y"},  // b after a: kept
      {"~@EXIT TEXT:Leave~", "@EXIT TEXT:LEAVE"},
      {"caf\x82", "CAF\x82"},  // upper case a..z only
  };
  for (const Row& r : rows) EXPECT_EQ(MakeSearchCopy(r.stored).view(), r.copy) << r.stored;
}

TEST(SearchCopy, SameAsTheStepsOneByOne) {
  // The steps written out with the shared text operations, on lines with
  // tabs near the 255 limit as well.
  std::vector<std::string> lines = {std::string(250, 'x') + "\tend", "\t\t~BUTTON:a TEXT:b~ c",
                                    std::string(60, '\t') + "q", " \x01\x01  ~~~ ~BUTTON: TEXT:"};
  for (const std::string& stored : lines) {
    // Upper case comes first, as the marks are sought in capitals. Tabs are expanded before the
    // trim, so that a leading tab's blanks go too.
    Str255 s = DetabLine(UpperCase(stored).view());
    TrimLeft(s);
    ReplaceAll(s, "\x01", "");
    const std::size_t b = s.view().find("~BUTTON:"), a = s.view().find("TEXT:");
    if (b != std::string_view::npos && a != std::string_view::npos && b < a) {
      // Cuts from the ~ through the end of TEXT:, with positions counted from 1. In "SEE
      // ~BUTTON:SETUP TEXT:SETTING UP~ NOW" b is 4 and a is 18, so 19 characters go from position
      // 5 on, leaving "SEE SETTING UP~ NOW".
      s = DeleteText(s, b + 1, a + 5 - b);
    }
    // The tildes go last, since the search for ~BUTTON: needs them.
    ReplaceAll(s, "~", "");
    EXPECT_EQ(MakeSearchCopy(stored).view(), s.view()) << stored;
  }
}

// Blanks, brackets and the marks ! , ; ? part words and are lost. Full stops, quotes, hyphens and
// colons stay in the word, which is why the pattern scan still has a final full stop to drop.
TEST(SearchCopy, Words) {
  EXPECT_EQ(WordsOf("(ABC) DEF"), (std::vector<std::string>{"ABC", "DEF"}));
  EXPECT_EQ(WordsOf("a!b(c)d,e;f?g[h]i j"),
            (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}));
  EXPECT_EQ(WordsOf("end. it's \"so\" x-y:z"),
            (std::vector<std::string>{"END.", "IT'S", "\"SO\"", "X-Y:Z"}));
  EXPECT_TRUE(WordsOf("  ,;  ").empty());
}

TEST(StringScan, Lines) {
  const Lines lines({"top HELLO", "ABC\tD", "nothing", "say Hello", "~BUTTON:Target TEXT:x~",
                     ".INCLUDE line caf\x82", "last"});
  EXPECT_EQ(ScanForString(lines.first(), "HELLO"), lines.at(3));  // the top line is skipped
  EXPECT_EQ(ScanForString(lines.first(), "C D"), nullptr);        // a stored tab
  EXPECT_EQ(ScanForString(lines.first(), "C\tD"), lines.at(1));
  EXPECT_EQ(ScanForString(lines.first(), "TARGET"), lines.at(4));
  EXPECT_EQ(ScanForString(lines.first(), "INCLUDE"), lines.at(5));
  EXPECT_EQ(ScanForString(lines.first(), "CAF\x90"), lines.at(5));  // é read as É
  EXPECT_EQ(ScanForString(lines.first(), "CAF\x82"), nullptr);      // the needle is not upper-cased
  EXPECT_EQ(ScanForString(lines.first(), ""), nullptr);
  EXPECT_EQ(ScanForString(lines.at(6), "LAST"), nullptr);
  EXPECT_EQ(ScanForString(lines.first(), "LASTX"), nullptr);
}

TEST(StringScan, FinderAgreesWithAPlainSearch) {
  const std::string hay = "abracadabra ABRA cadabra xyzzy AAB aab";
  for (std::string needle :
       {"ABRA", "CAD", "AAB", "A", "ZZY", "XYZZYQ", "RA C", "B AAB", "BRA ", "DABRA X"}) {
    const Str255 upper = UpperCase(hay);
    const bool plain = upper.view().find(needle) != std::string_view::npos;
    for (std::size_t cut = 0; cut <= hay.size(); ++cut) {
      const std::string_view part(hay.data(), cut);
      EXPECT_EQ(StringFinder(needle).FoundIn(part),
                UpperCase(part).view().find(needle) != std::string_view::npos)
          << needle << " in " << part;
    }
    EXPECT_EQ(StringFinder(needle).FoundIn(hay), plain) << needle;
  }
}

// Keeps the matcher's messages, so that a test can check both their text and how often they come.
class Recorder final : public MatcherOutput {
 public:
  void WriteLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

TEST(PatternScan, DropsTheLastMarkAndFindsTheFirstWord) {
  const Lines lines({"top end.", "the end.", "weekend", "ending"});
  Recorder out;
  WordHit hit = ScanForPattern(lines.first(), "END", &out);
  EXPECT_EQ(hit.line, lines.at(1));
  EXPECT_EQ(hit.word.view(), "END");
  hit = ScanForPattern(lines.at(1), "*END", &out);
  EXPECT_EQ(hit.line, lines.at(2));
  EXPECT_EQ(hit.word.view(), "WEEKEND");
  EXPECT_EQ(ScanForPattern(lines.first(), "{A*}", &out).line, nullptr);
  EXPECT_EQ(ScanForPattern(lines.first(), "", &out).line, nullptr);
  EXPECT_TRUE(out.lines.empty());
  // An improper pattern: its line once for the whole scan, and no hit.
  EXPECT_EQ(ScanForPattern(lines.first(), "E{ND", &out).line, nullptr);
  // The three lines below the top hold four words, yet the message comes once, not once a word or
  // line.
  EXPECT_EQ(out.lines, std::vector<std::string>{"Improper use of {} in pattern"});
  EXPECT_EQ(lines.Texts(), (std::vector<std::string>{"top end.", "the end.", "weekend", "ending"}));
}

// Words past the 255th column of the copy are not examined: the tabs that
// take a line there expand before the copy is cut.
TEST(PatternScan, AWordBeyondTheCopysEndIsNotFound) {
  // 60 columns, then tabs to column 252 (48 of them) or 248 (47).
  const std::string x(60, 'x');
  const Lines lines(
      {"top", x + std::string(48, '\t') + "king", x + std::string(47, '\t') + "king"});
  EXPECT_EQ(MakeSearchCopy(lines.at(1)->text()).view().substr(250), "  KIN");
  const WordHit hit = ScanForPattern(lines.first(), "*ING", nullptr);
  EXPECT_EQ(hit.line, lines.at(2));
  EXPECT_EQ(hit.word.view(), "KING");
  EXPECT_EQ(ScanForPattern(lines.first(), "KIN", nullptr).line, lines.at(1));
}

// At the default index only a score of 0 is close, so a word must hold C, A and T. COAT does, with
// its extra O costing nothing; the top line's own "cat" is not looked at.
TEST(WordScan, FirstCloseWord) {
  const Lines lines({"cat", "a dog barks", "the coat, tact", "cart"});
  SimilarityIndex s;
  WordHit hit = ScanForWord(lines.first(), "CAT", s);
  EXPECT_EQ(hit.line, lines.at(2));
  EXPECT_EQ(hit.word.view(), "COAT");
  // A search text without letters takes the first word below the top line.
  hit = ScanForWord(lines.first(), "1990", s);
  EXPECT_EQ(hit.line, lines.at(1));
  EXPECT_EQ(hit.word.view(), "A");
}

// The scans pass over lines they can tell hold no hit; what they find must be
// what cutting and testing every word finds.
WordHit ReferencePatternScan(const TextLine* top, std::string_view pattern) {
  for (const TextLine* line = top->next; line != nullptr; line = line->next) {
    WordHit hit;
    const Str255 copy = MakeSearchCopy(line->text());
    if (ForEachWord(copy.view(), [&](std::string_view w) {
          // Drops one mark at most. Of these marks only the full stop can still end a word here,
          // as the others already part words. The view is the callback's own, so the copy stays as
          // it was.
          if (std::string_view(".,;?!").find(w.back()) != std::string_view::npos) {
            w.remove_suffix(1);
          }
          // A word that was only a full stop is empty by now and is passed over, so that * cannot
          // match it.
          if (w.empty() || !MatchPattern(pattern, w)) return false;
          hit.word = w;
          return true;
        })) {
      hit.line = line;
      return hit;
    }
  }
  return {};
}

// Unlike the pattern scan this drops no final mark: a mark has no letter weight, so the score is
// the same, but the word found keeps its full stop.
WordHit ReferenceWordScan(const TextLine* top, std::string_view text, const SimilarityIndex& s) {
  const SearchWord search = MakeSearchWord(text);
  for (const TextLine* line = top->next; line != nullptr; line = line->next) {
    WordHit hit;
    const Str255 copy = MakeSearchCopy(line->text());
    if (ForEachWord(copy.view(), [&](std::string_view w) {
          if (!s.IsCloseMatch(WordScore(search, w))) return false;
          hit.word = w;
          return true;
        })) {
      hit.line = line;
      return hit;
    }
  }
  return {};
}

TEST(Scans, SkippingLinesChangesNoAnswer) {
  std::mt19937 rng(88);
  // Pieces that the copy treats specially, letters in both cases, accents.
  const std::vector<std::string> pieces = {
      "ing", "ING", "In",   "g",    "~", "\x01", "\t", " ", ".", ",", "~BUTTON:", "TEXT:", "text:",
      "q",   "Qu",  "\x8b", "\xa1", "N", "e",    "ab", "z", "(", "!", "  ",       "cat",   "tac"};
  const std::vector<std::string> patterns = {
      "*ING",    "*ing/U",        "IN?",    "{AB|ING}*",    "*G",   "Q*",
      "*E.",     "\x8bNG/U",      "TEXT:*", "*N~G",         "ING",  "*",
      "?",       "{Q|Z}*",        "{ING}",  "{*ING|*INGS}", "?*A?", "{CAT|TAC}*",
      "*{IN|G}", "{*ING|?*IN?S}", "*A*B",   "{QU|ZE}{*|?}"};
  const std::vector<std::string> words = {"QUIZ", "CAT", "ING", "ABZ", "E", "1990"};
  int late = 0, none = 0;  // hits after the first two lines, and no hit at all
  for (int doc = 0; doc < 200; ++doc) {
    std::vector<std::string> texts;
    for (int l = 0; l < 40; ++l) {
      std::string line;
      // Now and then a long line, whose tabs may take its copy past 255
      // columns, where the copy ends.
      const unsigned count = rng() % 8 == 0 ? 40 + rng() % 60 : rng() % 6;
      for (unsigned k = count; k > 0; --k) line += pieces[rng() % pieces.size()];
      texts.push_back(line.substr(0, 255));
    }
    const Lines lines(texts);
    for (const std::string& p : patterns) {
      const WordHit want = ReferencePatternScan(lines.first(), p);
      const WordHit got = ScanForPattern(lines.first(), p, nullptr);
      ASSERT_EQ(got.line, want.line) << p << " in document " << doc;
      ASSERT_EQ(got.word.view(), want.word.view()) << p;
      late += got.line != nullptr && got.line != lines.at(1) && got.line != lines.at(2);
      none += got.line == nullptr;
    }
    for (double index : {1.5, 30.0, 60.0, 100.0}) {
      SimilarityIndex s;
      s.Set(index);
      for (const std::string& w : words) {
        const WordHit want = ReferenceWordScan(lines.first(), w, s);
        const WordHit got = ScanForWord(lines.first(), w, s);
        ASSERT_EQ(got.line, want.line) << w << " at index " << index << " in document " << doc;
        ASSERT_EQ(got.word.view(), want.word.view()) << w;
        late += got.line != nullptr && got.line != lines.at(1) && got.line != lines.at(2);
        none += got.line == nullptr;
      }
    }
  }
  // Both kinds of answer come up often, so that skipped lines were tested.
  EXPECT_GT(late, 1000);
  EXPECT_GT(none, 500);
}

}  // namespace
}  // namespace vexo
