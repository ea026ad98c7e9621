#include "search/text_scan.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "search/cp437_upper.h"
#include "search/literal_filter.h"
#include "search/pattern_automaton.h"

namespace vexo {

namespace {

constexpr std::size_t kTabSize = 4;
constexpr char kTab = '\t';
constexpr char kBlank = ' ';
constexpr char kAltMark = 1;
constexpr char kTilde = '~';
constexpr std::string_view kButtonTag = "~BUTTON:";
constexpr std::string_view kTextTag = "TEXT:";

constexpr std::array<bool, 256> BuildDelimiters() {
  std::array<bool, 256> d{};
  for (char c : std::string_view(" !(),;?[]")) d[static_cast<std::uint8_t>(c)] = true;
  return d;
}
constexpr std::array<bool, 256> kDelimiters = BuildDelimiters();

// How the pattern scan cuts a copy into words: a word's last `.` `,` `;` `?`
// or `!` is dropped before it is matched. A stored line without marks is read
// the same way, its letters as the copy's capitals and its tabs as blanks.
constexpr WordRules PatternWordRules() {
  WordRules rules;
  for (int c = 'a'; c <= 'z'; ++c) rules.readAs[c] = static_cast<std::uint8_t>(c - 'a' + 'A');
  rules.readAs[static_cast<std::uint8_t>(kTab)] = kBlank;
  rules.delimiter = kDelimiters;
  for (char c : std::string_view(".,;?!")) rules.droppedLast[static_cast<std::uint8_t>(c)] = true;
  return rules;
}
constexpr WordRules kPatternWordRules = PatternWordRules();

std::uint8_t UpperAscii(char c) {
  const auto u = static_cast<std::uint8_t>(c);
  return u >= 'a' && u <= 'z' ? static_cast<std::uint8_t>(u - 'a' + 'A') : u;
}

// Whether the words of a stored line are those of its search copy, read with
// the lines' rules: no mark to remove, and no tab that could take the line
// past 255 columns (a tab adds at most tabSize - 1 columns).
bool IsPlainLine(std::string_view stored) {
  if (std::memchr(stored.data(), kTilde, stored.size()) != nullptr ||
      std::memchr(stored.data(), kAltMark, stored.size()) != nullptr) {
    return false;
  }
  if (stored.size() * kTabSize <= Str255::kMax) return true;
  const auto tabs = static_cast<std::size_t>(std::count(stored.begin(), stored.end(), kTab));
  return stored.size() + tabs * (kTabSize - 1) <= Str255::kMax;
}

// A letter that every line with a close match holds: one whose absence alone
// leaves a word no close match. Of those the least common; 0 for none.
char RequiredLetter(const SearchWord& search, const SimilarityIndex& similarity) {
  char best = 0;
  std::size_t bestCommon = 0;
  for (int i = 0; i < 26; ++i) {
    const LetterMask bit = LetterMask{1} << i;
    if ((search.mask & bit) == 0) continue;
    if (similarity.IsCloseMatch(MaskScore(search, search.mask & ~bit))) continue;
    const char letter = static_cast<char>('A' + i);
    const std::size_t common = Frequency(static_cast<std::uint8_t>(letter));
    if (best == 0 || common < bestCommon) {
      best = letter;
      bestCommon = common;
    }
  }
  return best;
}

// The letter as a pattern that ignores case: it occurs where any byte that
// upper-cases to it does.
PreparedPattern LetterPattern(char letter) {
  PreparedPattern p;
  p.codes = Str255(std::string_view(&letter, 1));
  p.ignoreCase = true;
  return p;
}

}  // namespace

// --- the string scan ---

StringFinder::StringFinder(std::string_view needle) : needle_(needle) {
  const std::size_t m = needle_.size();
  std::array<std::uint8_t, 256> byUpper;
  byUpper.fill(static_cast<std::uint8_t>(m));
  for (std::size_t j = 0; j + 1 < m; ++j) {
    byUpper[needle_.byte(j)] = static_cast<std::uint8_t>(m - 1 - j);
  }
  // A text byte is looked up in its upper-case form.
  for (int c = 0; c < 256; ++c) {
    skip_[static_cast<std::size_t>(c)] = byUpper[kUpperCase437[static_cast<std::size_t>(c)]];
  }
}

bool StringFinder::FoundIn(std::string_view text) const {
  const std::size_t m = needle_.size();
  if (m == 0 || text.size() < m) return false;
  const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto* p = reinterpret_cast<const std::uint8_t*>(needle_.data());
  const std::uint8_t last = p[m - 1];
  for (std::size_t i = m - 1; i < text.size(); i += skip_[t[i]]) {
    if (kUpperCase437[t[i]] != last) continue;
    std::size_t j = m - 1, k = i;
    while (j > 0 && kUpperCase437[t[k - 1]] == p[j - 1]) {
      --j;
      --k;
    }
    if (j == 0) return true;
  }
  return false;
}

const TextLine* ScanForString(const TextLine* top, std::string_view needle) {
  if (top == nullptr) return nullptr;
  const StringFinder finder(needle);
  for (const TextLine* line = top->next; line != nullptr; line = line->next) {
    if (finder.FoundIn(line->text())) return line;
  }
  return nullptr;
}

// --- the word and pattern scans ---

bool IsSearchDelimiter(char c) { return kDelimiters[static_cast<std::uint8_t>(c)]; }

Str255 MakeSearchCopy(std::string_view stored) {
  // Upper case and tabs expanded in one pass (a stop past 255 ends the text).
  char wide[Str255::kMax];
  std::size_t n = 0;
  bool altMarks = false;
  for (char c : stored) {
    if (c == kTab) {
      const std::size_t stop = (n / kTabSize + 1) * kTabSize;
      if (stop > Str255::kMax) break;
      std::memset(wide + n, kBlank, stop - n);
      n = stop;
    } else {
      if (n == Str255::kMax) break;
      altMarks |= c == kAltMark;
      wide[n++] = static_cast<char>(UpperAscii(c));
    }
  }
  // Leading blanks, then the code-1 characters.
  std::size_t from = 0;
  while (from < n && wide[from] == kBlank) ++from;
  std::string_view text(wide + from, n - from);
  char clean[Str255::kMax];
  if (altMarks) {
    std::size_t len = 0;
    for (char c : text) {
      if (c != kAltMark) clean[len++] = c;
    }
    text = std::string_view(clean, len);
  }
  // The first button's target, when it is written with TEXT:, and the tildes.
  std::size_t cutFrom = text.size(), cutTo = text.size();
  const std::size_t b = text.find(kButtonTag);
  if (b != std::string_view::npos) {
    const std::size_t a = text.find(kTextTag);
    if (a != std::string_view::npos && b < a) {
      cutFrom = b;
      cutTo = a + kTextTag.size();
    }
  }
  char out[Str255::kMax];
  std::size_t len = 0;
  for (std::size_t i = 0; i < cutFrom; ++i) {
    out[len] = text[i];
    len += text[i] != kTilde;
  }
  for (std::size_t i = cutTo; i < text.size(); ++i) {
    out[len] = text[i];
    len += text[i] != kTilde;
  }
  return Str255(std::string_view(out, len));
}

WordHit ScanForPattern(const TextLine* top, std::string_view pattern, MatcherOutput* out) {
  WordHit hit;
  if (top == nullptr) return hit;
  const PreparedPattern prepared = PreparePattern(pattern);
  if (!prepared.proper) {
    // The first word examined refuses the pattern: it can match nothing, so
    // the line is written once and the scan ends.
    for (const TextLine* line = top->next; line != nullptr; line = line->next) {
      const Str255 copy = MakeSearchCopy(line->text());
      if (ForEachWord(copy.view(), [](std::string_view) { return true; })) {
        if (out != nullptr) out->WriteLine(kImproperPatternLine);
        return hit;
      }
    }
    return hit;
  }
  const LiteralFilter filter(prepared);
  PatternAutomaton automaton(prepared, kPatternWordRules);
  for (const TextLine* line = top->next; line != nullptr; line = line->next) {
    const std::string_view stored = line->text();
    if (!filter.StoredMayHold(stored)) continue;
    // A line without marks whose tabs cannot take it past 255 columns has the
    // words of its copy: they are read from it directly.
    if (IsPlainLine(stored) && !automaton.FirstHit(stored)) continue;
    const Str255 copy = MakeSearchCopy(stored);
    if (!filter.CopyMayHold(copy.view())) continue;
    if (const std::optional<std::string_view> word = automaton.FirstHit(copy.view())) {
      hit.line = line;
      hit.word = *word;
      return hit;
    }
  }
  return hit;
}

WordHit ScanForWord(const TextLine* top, std::string_view searchText,
                    const SimilarityIndex& similarity) {
  WordHit hit;
  if (top == nullptr) return hit;
  const SearchWord search = MakeSearchWord(searchText);
  const char required = search.weight != 0 ? RequiredLetter(search, similarity) : 0;
  std::optional<LiteralFilter> letter;
  if (required != 0) letter.emplace(LetterPattern(required));
  for (const TextLine* line = top->next; line != nullptr; line = line->next) {
    if (letter && !letter->Occurs(line->text())) continue;
    // No word of a line has letters the whole line lacks: when all of them
    // together are no close match, no word is.
    if (search.weight != 0 &&
        !similarity.IsCloseMatch(MaskScore(search, MakeLetterMask(line->text())))) {
      continue;
    }
    const Str255 copy = MakeSearchCopy(line->text());
    const bool found = ForEachWord(copy.view(), [&](std::string_view word) {
      if (!similarity.IsCloseMatch(WordScore(search, word))) return false;
      hit.word = word;
      return true;
    });
    if (found) {
      hit.line = line;
      return hit;
    }
  }
  return hit;
}

}  // namespace vexo
