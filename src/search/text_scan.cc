#include "search/text_scan.h"

#include <algorithm>
#include <cstring>

#include "search/cp437_upper.h"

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

bool IsDroppedLast(char c) { return c == '.' || c == ',' || c == ';' || c == '?' || c == '!'; }

std::uint8_t UpperAscii(char c) {
  const auto u = static_cast<std::uint8_t>(c);
  return u >= 'a' && u <= 'z' ? static_cast<std::uint8_t>(u - 'a' + 'A') : u;
}

}  // namespace

// --- the string scan ---

StringFinder::StringFinder(std::string_view needle) : needle_(needle) {
  const std::size_t m = needle_.size();
  std::array<std::uint8_t, 256> byUpper;
  byUpper.fill(static_cast<std::uint8_t>(m));
  for (std::size_t j = 0; j + 1 < m; ++j) byUpper[needle_.byte(j)] = static_cast<std::uint8_t>(m - 1 - j);
  // A text byte is looked up in its upper-case form.
  for (int c = 0; c < 256; ++c) skip_[static_cast<std::size_t>(c)] = byUpper[kUpperCase437[static_cast<std::size_t>(c)]];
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
  for (char c : stored) {
    if (c == kTab) {
      const std::size_t stop = (n / kTabSize + 1) * kTabSize;
      if (stop > Str255::kMax) break;
      std::memset(wide + n, kBlank, stop - n);
      n = stop;
    } else {
      if (n == Str255::kMax) break;
      wide[n++] = static_cast<char>(UpperAscii(c));
    }
  }
  // Leading blanks, then the code-1 characters.
  std::size_t from = 0;
  while (from < n && wide[from] == kBlank) ++from;
  char clean[Str255::kMax];
  std::size_t len = 0;
  for (std::size_t i = from; i < n; ++i) {
    if (wide[i] != kAltMark) clean[len++] = wide[i];
  }
  // The first button's target, when it is written with TEXT:, and the tildes.
  std::string_view text(clean, len);
  const std::size_t b = text.find(kButtonTag);
  const std::size_t a = text.find(kTextTag);
  std::size_t cutFrom = len, cutTo = len;
  if (b != std::string_view::npos && a != std::string_view::npos && b < a) {
    cutFrom = b;
    cutTo = a + kTextTag.size();
  }
  Str255 copy;
  for (std::size_t i = 0; i < len; ++i) {
    if (i == cutFrom) i = cutTo;
    if (i >= len) break;
    if (clean[i] != kTilde) copy.Append(clean[i]);
  }
  return copy;
}

WordHit ScanForPattern(const TextLine* top, std::string_view pattern, MatcherOutput* out) {
  WordHit hit;
  if (top == nullptr) return hit;
  const PreparedPattern prepared = PreparePattern(pattern);
  for (const TextLine* line = top->next; line != nullptr; line = line->next) {
    const Str255 copy = MakeSearchCopy(line->text());
    bool improperWritten = false;
    const bool found = ForEachWord(copy.view(), [&](std::string_view word) {
      if (!prepared.proper) {
        // The first word examined refuses the pattern: it can match nothing,
        // so the line is written once and the scan ends.
        if (out != nullptr) out->WriteLine(kImproperPatternLine);
        improperWritten = true;
        return true;
      }
      if (IsDroppedLast(word.back())) word.remove_suffix(1);
      if (word.empty() || !MatchPrepared(prepared, word)) return false;
      hit.word = word;
      return true;
    });
    if (improperWritten) return hit;
    if (found) {
      hit.line = line;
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
  for (const TextLine* line = top->next; line != nullptr; line = line->next) {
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
