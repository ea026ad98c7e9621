#include "search/library_scan.h"

#include <emmintrin.h>  // SSE2: part of every x86-64 processor

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "document/document_format.h"
#include "document/topic_index.h"
#include "platform/dos/line_scan.h"
#include "platform/dos/text_encoding.h"
#include "search/cp437_upper.h"
#include "search/literal_filter.h"
#include "support/strings.h"

namespace vexo {

namespace {

using platform::DosError;
using platform::TextChunks;

constexpr char kBlank = ' ';
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The longest run of `text` without blanks.
std::string_view LongestPiece(std::string_view text) {
  std::string_view best;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(kBlank, at), text.size());
    if (end - at > best.size()) best = text.substr(at, end - at);
    at = end + 1;
  }
  return best;
}

bool IsLineEnd(char c) { return c == platform::kCarriageReturn || c == platform::kLineFeed; }

// The start of the line that holds block[at], not before `floor` (a line start).
std::size_t LineStartOf(std::string_view block, std::size_t at, std::size_t floor) {
  while (at > floor && !IsLineEnd(block[at - 1])) --at;
  return at;
}

// Where the line after the one whose line end is at block[end] begins.
std::size_t AfterLineEnd(std::string_view block, std::size_t end) {
  if (end >= block.size()) return block.size();
  if (block[end] == platform::kCarriageReturn && end + 1 < block.size() &&
      block[end + 1] == platform::kLineFeed) {
    return end + 2;
  }
  return end + 1;
}

// The numbers of a block's lines, counted as far as they are asked for.
class LineNumbers {
 public:
  LineNumbers(std::string_view block, std::int64_t before) : block_(block), before_(before) {}
  // The number of the line that starts at `at`; asked in increasing order.
  std::int64_t At(std::size_t at) {
    before_ +=
        static_cast<std::int64_t>(platform::CountLineEnds(block_.data() + counted_, at - counted_));
    counted_ = at;
    return before_ + 1;
  }
  // The lines that end in the block, those before it included.
  std::int64_t Total() { return At(block_.size()) - 1; }

 private:
  std::string_view block_;
  std::int64_t before_;
  std::size_t counted_ = 0;
};

// The sections being read at a point of the document, in the order they
// began, and the names of all topics begun so far.
class SectionTracker {
 public:
  void BeginMain() {
    open_.push_back(Section{Str255(kMainTopicName), Str255(kMainTopicName), false});
    ++wanted_;
  }
  void Begin(std::string_view name) {
    if (EqualUpper(name, kMainTopicName)) return;
    if (keys_.size() == static_cast<std::size_t>(TopicIndex::kMaxTopics)) return;
    const Str255 key = UpperCase(name);
    // A namesake of an earlier topic is never the one a name opens.
    if (!keys_.insert(key.str()).second) return;
    open_.push_back(Section{Str255(name), key, false});
    ++wanted_;
  }
  // An ".END:" line ends every section whose name its argument begins with.
  void End(std::string_view argument) {
    auto ends = [&](const Section& s) { return StartsWithUpper(argument, s.key.view()); };
    for (const Section& s : open_) {
      if (ends(s) && !s.reported) --wanted_;
    }
    open_.erase(std::remove_if(open_.begin(), open_.end(), ends), open_.end());
  }
  bool AnyOpen() const { return !open_.empty(); }
  // Some section being read has had no hit yet.
  bool Wanted() const { return wanted_ > 0; }
  // A hit on the line being read: each section that had none takes it.
  template <typename Give>
  void Hit(Give&& give) {
    for (Section& s : open_) {
      if (s.reported) continue;
      s.reported = true;
      --wanted_;
      give(s.name.view());
    }
  }

 private:
  struct Section {
    Str255 name;
    Str255 key;  // the name in upper case, a to z
    bool reported;
  };
  std::vector<Section> open_;
  std::unordered_set<std::string> keys_;
  int wanted_ = 0;
};

enum class Role : std::uint8_t {
  kDocument,  // directives are obeyed
  kInclude,   // every line is inserted; "." lines are hidden
};

class Scanner {
 public:
  Scanner(const IncludeOpener& includes, const ShownTextFinder& finder,
          const ScanCallbacks& callbacks)
      : includes_(includes), finder_(finder), callbacks_(callbacks) {}

  void Document(TextChunks& document) {
    includeFile_ = std::make_unique<TextChunks>(document.options());
    if (callbacks_.stop) {
      document.SetStopCheck(callbacks_.stop);
      includeFile_->SetStopCheck(callbacks_.stop);
    }
    sections_.BeginMain();
    File(document, Role::kDocument);
  }

 private:
  void File(TextChunks& file, Role role) {
    std::string_view block;
    std::int64_t lines = 0;
    while (file.Next(block)) {
      lines = file.encoding() == platform::TextEncoding::kUtf8
                  ? DecodedBlock(block, lines, role, file.path())
                  : RawBlock(block, lines, role, file.path());
      // An include file matters only while a section wants a hit.
      if (role == Role::kInclude && !sections_.Wanted()) return;
    }
  }

  // A block read as code page 437: only the directive lines and the lines
  // where the text may stand are looked at.
  std::int64_t RawBlock(std::string_view block, std::int64_t before, Role role,
                        std::string_view path) {
    LineNumbers numbers(block, before);
    const std::size_t n = block.size();
    std::size_t at = 0;
    while (at < n) {
      std::size_t directive = n;
      if (role == Role::kDocument) {
        directive = at + platform::FindLineStartingWith(block.data() + at, n - at, '.', true);
      }
      if (sections_.Wanted()) TextLines(block, at, directive, numbers, path);
      if (directive >= n) break;
      const std::size_t end =
          directive + platform::FindLineEnd(block.data() + directive, n - directive);
      const std::string_view line =
          block.substr(directive, std::min(end - directive, Str255::kMax));
      Directive(line, numbers.At(directive), path);
      at = AfterLineEnd(block, end);
    }
    return numbers.Total();
  }

  // The text lines of block[from, to), from and to line starts.
  void TextLines(std::string_view block, std::size_t from, std::size_t to, LineNumbers& numbers,
                 std::string_view path) {
    const std::string_view part = block.substr(0, to);
    std::size_t at = from;
    while (at < to && sections_.Wanted()) {
      const std::size_t candidate = finder_.NextCandidate(part, at);
      if (candidate == std::string_view::npos) return;
      const std::size_t start = LineStartOf(block, candidate, from);
      const std::size_t end = start + platform::FindLineEnd(block.data() + start, to - start);
      const std::string_view line = block.substr(start, std::min(end - start, Str255::kMax));
      // In an include file a "." line is inserted, and hidden.
      if (!IsDirective(line)) {
        const Str255 shown = ShownLine(line);
        if (finder_.InShown(shown.view())) Hit(path, numbers.At(start), shown.view());
      }
      at = AfterLineEnd(block, end);
    }
  }

  // A block of a UTF-8 file: each line is decoded, as the reader reads it.
  std::int64_t DecodedBlock(std::string_view block, std::int64_t before, Role role,
                            std::string_view path) {
    if (!decoder_) decoder_ = std::make_unique<platform::Utf8ToCp437>();
    std::int64_t number = before;
    Str255 line;
    std::size_t at = 0;
    while (at < block.size()) {
      const std::size_t end = at + platform::FindLineEnd(block.data() + at, block.size() - at);
      std::string_view raw = block.substr(at, std::min(end - at, platform::kMaxUtf8LineBytes));
      if (++number == 1 && raw.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        raw.remove_prefix(kByteOrderMark.size());
      }
      decoder_->Decode(raw, line);
      if (IsDirective(line.view())) {
        if (role == Role::kDocument) Directive(line.view(), number, path);
      } else if (sections_.Wanted()) {
        const Str255 shown = ShownLine(line.view());
        if (finder_.InShown(shown.view())) Hit(path, number, shown.view());
      }
      at = AfterLineEnd(block, end);
    }
    return number;
  }

  void Directive(std::string_view line, std::int64_t number, std::string_view path) {
    switch (DirectiveKindOf(line)) {
      case Directive::kTopic: sections_.Begin(ParseDirective(line).argument.view()); return;
      case Directive::kEnd: sections_.End(ParseDirective(line).argument.view()); return;
      case Directive::kInclude: Include(ParseDirective(line).argument.view(), number, path); return;
      case Directive::kText:
      case Directive::kWindow:
      case Directive::kComment:
      case Directive::kOther: return;
    }
  }

  // An include outside every section is never read by the reader.
  void Include(std::string_view name, std::int64_t number, std::string_view path) {
    if (!sections_.AnyOpen()) return;
    const DosError error = includes_(name, *includeFile_);
    if (error != DosError::kNone) {
      if (callbacks_.includeFailed)
        callbacks_.includeFailed(IncludeFailure{path, number, name, error});
      return;
    }
    if (sections_.Wanted()) File(*includeFile_, Role::kInclude);
  }

  void Hit(std::string_view path, std::int64_t number, std::string_view shown) {
    sections_.Hit([&](std::string_view topic) {
      callbacks_.hit(TopicHit{topic, path, number, shown});
    });
  }

  const IncludeOpener& includes_;
  const ShownTextFinder& finder_;
  const ScanCallbacks& callbacks_;
  SectionTracker sections_;
  std::unique_ptr<TextChunks> includeFile_;
  std::unique_ptr<platform::Utf8ToCp437> decoder_;
};

}  // namespace

Str255 ShownLine(std::string_view line) {
  if (std::memchr(line.data(), '\t', line.size()) == nullptr) return Str255(line);
  return DetabLine(EntabLine(line).view());
}

CapitalsFinder::CapitalsFinder(std::string_view capitals) : text_(capitals) {
  // The probes: the characters that the fewest bytes give, and of those the
  // least common in prose, so that few places pass both.
  auto probeAt = [&](std::size_t j) {
    Probe p;
    p.at = j;
    for (std::size_t c = 0; c < 256; ++c) {
      if (kUpperCase437[c] != text_.byte(j)) continue;
      if (p.count == p.bytes.size()) return Probe{};
      p.bytes[p.count++] = static_cast<std::uint8_t>(c);
    }
    return p;
  };
  auto better = [](const Probe& a, std::uint8_t ca, const Probe& b, std::uint8_t cb) {
    if (b.count == 0) return a.count != 0;
    if (a.count == 0) return false;
    return a.count != b.count ? a.count < b.count : Frequency(ca) < Frequency(cb);
  };
  for (std::size_t j = 0; j < text_.size(); ++j) {
    const Probe p = probeAt(j);
    if (better(p, text_.byte(j), rare_, text_.byte(rare_.at))) {
      other_ = rare_;
      rare_ = p;
    } else if (better(p, text_.byte(j), other_, text_.byte(other_.at))) {
      other_ = p;
    }
  }
  if (other_.count == 0) other_ = rare_;  // a text of one character
}

bool CapitalsFinder::StandsAt(const std::uint8_t* t) const {
  for (std::size_t j = 0; j < text_.size(); ++j) {
    if (kUpperCase437[t[j]] != text_.byte(j)) return false;
  }
  return true;
}

std::size_t CapitalsFinder::Find(std::string_view bytes, std::size_t from) const {
  const std::size_t m = text_.size(), n = bytes.size();
  if (m == 0 || rare_.count == 0 || from >= n || n - from < m) return std::string_view::npos;
  const auto* t = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t last = n - m;  // the last place the text can begin
  std::size_t i = from;
  constexpr std::size_t kLanes = 16;
  const std::size_t reach = std::max(rare_.at, other_.at) + kLanes;
  __m128i rare[8], other[8];
  for (std::size_t k = 0; k < rare_.count; ++k)
    rare[k] = _mm_set1_epi8(static_cast<char>(rare_.bytes[k]));
  for (std::size_t k = 0; k < other_.count; ++k)
    other[k] = _mm_set1_epi8(static_cast<char>(other_.bytes[k]));
  auto matches = [](__m128i v, const __m128i* set, std::size_t count) {
    __m128i hit = _mm_cmpeq_epi8(v, set[0]);
    for (std::size_t k = 1; k < count; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, set[k]));
    return hit;
  };
  // Sixteen places at a time: bit k stands for the text beginning at i + k.
  for (; i + reach <= n; i += kLanes) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + rare_.at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + other_.at));
    auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(
        _mm_and_si128(matches(a, rare, rare_.count), matches(b, other, other_.count))));
    for (; bits != 0; bits &= bits - 1) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(bits));
      if (at <= last && StandsAt(t + at)) return at;
    }
  }
  for (; i <= last; ++i) {
    if (StandsAt(t + i)) return i;
  }
  return std::string_view::npos;
}

ShownTextFinder::ShownTextFinder(std::string_view text)
    : text_(Capitals437(text)),
      findable_(!text_.empty() && text_.size() <= Str255::kMax),
      whole_(findable_ ? std::string_view(text_) : std::string_view()),
      piece_(LongestPiece(findable_ ? std::string_view(text_) : std::string_view())) {}

bool ShownTextFinder::InShown(std::string_view shown) const {
  return findable_ && whole_.FoundIn(shown);
}

bool ShownTextFinder::InStored(std::string_view stored) const {
  return findable_ && whole_.FoundIn(DetabLine(stored).view());
}

std::size_t ShownTextFinder::NextCandidate(std::string_view bytes, std::size_t from) const {
  if (!findable_ || from >= bytes.size()) return std::string_view::npos;
  if (piece_.size() == 0) return from;
  return piece_.Find(bytes, from);
}

IncludeOpener IncludesBy(const IncludeRules& rules) {
  return [rules](std::string_view name, TextChunks& file) {
    return OpenInclude(file, rules, name).error;
  };
}

void ScanDocument(TextChunks& document, const IncludeOpener& includes,
                  const ShownTextFinder& finder, const ScanCallbacks& callbacks) {
  Scanner(includes, finder, callbacks).Document(document);
}

DosError ScanDocumentFile(std::string_view path, IncludePolicy policy,
                          const ShownTextFinder& finder, const ScanCallbacks& callbacks,
                          const platform::TextFileOptions& files) {
  TextChunks document(files);
  const DosError error = document.Open(path);
  if (error != DosError::kNone) return error;
  ScanDocument(document, IncludesBy(IncludeRulesFor(path, policy)), finder, callbacks);
  return DosError::kNone;
}

}  // namespace vexo
