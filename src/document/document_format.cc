#include "document/document_format.h"

#include <emmintrin.h>  // SSE2 is part of every x86-64 processor

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "support/strings.h"

namespace vexo {

namespace {

constexpr char kBlank = ' ';
constexpr char kTab = '\t';

struct Keyword {
  std::string_view text;  // upper case, with its colon
  Directive kind;
};

constexpr std::array<Keyword, 5> kKeywords{{
    {"TOPIC:", Directive::kTopic},
    {"END:", Directive::kEnd},
    {"WINDOW:", Directive::kWindow},
    {"INCLUDE:", Directive::kInclude},
    {"COMMENT:", Directive::kComment},
}};

struct ColourName {
  std::string_view name;
  std::uint8_t value;
};

// Longest names first, so that LIGHTBLUE is replaced before BLUE can be found
// inside it, and likewise for every name that holds another.
constexpr std::array<ColourName, 16> kColourNames{{
    {"LIGHTMAGENTA", 13},
    {"LIGHTGREEN", 10},
    {"LIGHTBLUE", 9},
    {"LIGHTCYAN", 11},
    {"LIGHTGRAY", 7},
    {"DARKGRAY", 8},
    {"LIGHTRED", 12},
    {"MAGENTA", 5},
    {"YELLOW", 14},
    {"BLACK", 0},
    {"GREEN", 2},
    {"BROWN", 6},
    {"WHITE", 15},
    {"BLUE", 1},
    {"CYAN", 3},
    {"RED", 4},
}};

constexpr std::uint8_t kDefaultTextAttr = 0x1E;
constexpr std::uint8_t kDefaultFrameAttr = 0x1B;
constexpr std::uint8_t kDefaultHeaderAttr = 0x1C;
constexpr int kWindowValues = 10;

// Reads the next value from the front of v and removes it with its comma.
// Each value is kept as its low byte, as the settings are bytes.
std::uint8_t TakeWindowValue(Str255& v) {
  if (v.empty()) return 0;
  Str255 word = FirstWord(v.view(), CharSet{','});
  IntParse parsed = TextToInt(word.view());
  std::uint8_t value = parsed.code == 0 ? static_cast<std::uint8_t>(parsed.value) : 0;
  std::size_t taken = std::min(word.size() + 1, v.size());
  v = Str255(v.view().substr(taken));  // a copy: Assign must not read from v itself
  return value;
}

// Whether p[0, n) holds the byte `a` or the byte `b`: sixteen at a time.
bool HoldsEither(const char* p, std::size_t n, char a, char b) {
  if (n < 16) {
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i] == a || p[i] == b) return true;
    }
    return false;
  }
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
  auto holds = [&](const char* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))) != 0;
  };
  for (std::size_t i = 0; i + 16 <= n; i += 16) {
    if (holds(p + i)) return true;
  }
  return holds(p + n - 16);  // the last sixteen, some looked at already
}

// The index after the quoted stretch that opens at text[open].
std::size_t QuotedStretchEnd(std::string_view text, std::size_t open) {
  char quote = text[open];
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == quote && !(quote == '"' && text[i - 1] == '\\')) return i + 1;
  }
  return text.size();
}

}  // namespace

namespace {

// The keyword entry the directive `line` starts with, or nullptr.
const Keyword* KeywordOf(std::string_view line) {
  std::string_view rest = line.substr(1);
  for (const Keyword& keyword : kKeywords) {
    if (StartsWithUpper(rest, keyword.text)) return &keyword;
  }
  return nullptr;
}

}  // namespace

Directive DirectiveKindOf(std::string_view line) {
  if (!IsDirective(line)) return Directive::kText;
  const Keyword* keyword = KeywordOf(line);
  return keyword == nullptr ? Directive::kOther : keyword->kind;
}

DirectiveLine ParseDirective(std::string_view line) {
  DirectiveLine result;
  if (!IsDirective(line)) return result;
  result.kind = Directive::kOther;
  if (const Keyword* keyword = KeywordOf(line)) {
    result.kind = keyword->kind;
    result.argument = Trimmed(line.substr(1 + keyword->text.size()));
  }
  return result;
}

Str255 WindowValueText(std::string_view argument) {
  Str255 v = UpperCase(Trimmed(argument).view());
  for (const ColourName& colour : kColourNames) {
    ReplaceAll(v, colour.name, IntToText(colour.value).view());
  }
  return v;
}

void ApplyWindowLine(std::string_view argument, WindowSettings& settings) {
  Str255 v = WindowValueText(argument);
  if (!v.empty()) {
    std::array<std::uint8_t, kWindowValues> values{};
    for (std::uint8_t& value : values) value = TakeWindowValue(v);
    settings.textAttr = PackAttr(values[0], values[1]);
    settings.frameAttr = PackAttr(values[2], values[3]);
    settings.headerAttr = PackAttr(values[4], values[5]);
    settings.left = values[6];
    settings.top = values[7];
    settings.width = values[8];
    settings.height = values[9];
  }
  if (settings.textAttr == 0) settings.textAttr = kDefaultTextAttr;
  if (settings.frameAttr == 0) settings.frameAttr = kDefaultFrameAttr;
  if (settings.headerAttr == 0) settings.headerAttr = kDefaultHeaderAttr;
}

namespace {

// EntabLineInto for a text without quotes, four positions at a time. Every
// tab stop ends the pending blanks, so each group of four positions is done on
// its own: when its last character is a blank and more text follows, its
// trailing blanks become one tab; otherwise it is copied. The last group,
// which has no text after it, is copied. No branch depends on the text.
std::size_t EntabUnquoted(const char* in, std::size_t size, char* out) {
  std::size_t n = 0;
  std::size_t i = 0;
  for (; i + tabSize < size; i += tabSize) {
    std::uint32_t group;
    std::memcpy(&group, in + i, sizeof group);
    std::memcpy(out + n, &group, sizeof group);
    // Bytes of `blanks` are 0 where the group holds a blank; its trailing
    // blanks are the zero bytes at the top (4 when all are blanks).
    std::uint32_t blanks = group ^ 0x20202020u;
    auto trailing = static_cast<std::size_t>(
        __builtin_clzll((static_cast<std::uint64_t>(blanks) << 32) | 0xFFFFFFFFu) >> 3);
    out[n + tabSize - trailing] = kTab;  // past the group when there is none
    n += tabSize - trailing + (trailing != 0 ? 1 : 0);
  }
  std::memcpy(out + n, in + i, size - i);
  return n + size - i;
}

// EntabLineInto for a text with quotes: a walk from blank run to blank run.
std::size_t EntabQuoted(const char* in, std::size_t size, char* out) {
  std::size_t n = 0;
  std::size_t i = 0;  // index of the next character to read (position i + 1)
  while (i < size) {
    char c = in[i];
    if (c == kBlank) {
      // A run of blanks [i, j). It is cut before every index k in (i, j] that
      // is a tab stop (k a multiple of tabSize) and has a character to read;
      // each part before such a cut becomes one tab, the rest stays blanks.
      std::size_t j = i + 1;
      while (j < size && in[j] == kBlank) ++j;
      std::size_t partStart = i;
      std::size_t lastCut = std::min(j, size - 1);
      for (std::size_t k = (i / tabSize + 1) * tabSize; k <= lastCut; k += tabSize) {
        out[n++] = kTab;
        partStart = k;
      }
      for (; partStart < j; ++partStart) out[n++] = kBlank;
      i = j;
    } else if (c == '\'' || c == '"') {
      std::size_t end = QuotedStretchEnd(std::string_view(in, size), i);
      std::memcpy(out + n, in + i, end - i);
      n += end - i;
      i = end;
    } else {
      std::size_t j = i + 1;
      while (j < size && in[j] != kBlank && in[j] != '\'' && in[j] != '"') ++j;
      std::memcpy(out + n, in + i, j - i);
      n += j - i;
      i = j;
    }
  }
  return n;
}

}  // namespace

std::size_t EntabLineInto(std::string_view text, char (&out)[Str255::kMax]) {
  const std::size_t size = std::min(text.size(), Str255::kMax);
  const char* in = text.data();
  const bool quoted = HoldsEither(in, size, '\'', '"');
  return quoted ? EntabQuoted(in, size, out) : EntabUnquoted(in, size, out);
}

std::size_t EntabbedLength(std::string_view text) {
  const std::size_t size = std::min(text.size(), Str255::kMax);
  // Only the part of a blank run that ends at a tab stop, with more text
  // after it, becomes a tab, and it is shorter only when it holds two blanks
  // or more: then the last two characters of the group of four that ends
  // at the stop are blanks. Quotes only keep blanks from being turned into
  // tabs. Lines without such a group keep their length; they are most.
  const char* in = text.data();
  bool shorter = false;
  std::size_t i = 0;
  // Sixteen bytes, four groups, at a time, each with more text after it: a
  // group's bytes 2 and 3 blank are bits 4k + 2 and 4k + 3 of the mask.
  const __m128i blank = _mm_set1_epi8(kBlank);
  for (; !shorter && i + 4 * tabSize < size; i += 4 * tabSize) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank)));
    shorter = (blanks & (blanks >> 1) & 0x4444u) != 0;
  }
  // The groups left, each with more text after it.
  for (; !shorter && i + tabSize < size; i += tabSize) {
    shorter = in[i + tabSize - 1] == kBlank && in[i + tabSize - 2] == kBlank;
  }
  if (!shorter) return size;
  char out[Str255::kMax];
  return EntabLineInto(text, out);
}

bool HoldsTab(std::string_view text) { return HoldsEither(text.data(), text.size(), kTab, kTab); }

Str255 EntabLine(std::string_view text) {
  char out[Str255::kMax];
  return Str255(std::string_view(out, EntabLineInto(text, out)));
}

std::size_t DetabLineInto(std::string_view stored, char (&out)[Str255::kMax]) {
  // The text between tabs is copied in runs; copying stops at 255.
  std::size_t n = 0;
  std::size_t at = 0;
  while (at < stored.size()) {
    const std::size_t tab = std::min(stored.find(kTab, at), stored.size());
    const std::size_t run = std::min(tab - at, Str255::kMax - n);
    std::memcpy(out + n, stored.data() + at, run);
    n += run;
    if (tab - at > run || tab == stored.size()) break;
    const std::size_t stop = (n / tabSize + 1) * tabSize;
    if (stop > Str255::kMax) break;
    std::memset(out + n, kBlank, stop - n);
    n = stop;
    at = tab + 1;
  }
  return n;
}

Str255 DetabLine(std::string_view stored) {
  char out[Str255::kMax];
  return Str255(std::string_view(out, DetabLineInto(stored, out)));
}

}  // namespace vexo
