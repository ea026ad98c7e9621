#include "search/pattern_matcher.h"

#include <array>
#include <cstring>

#include "search/cp437_upper.h"

namespace vexo {

namespace {

constexpr char kEscape = '/';

// The escapable characters in the order of their codes 250..255.
constexpr char kEscaped[] = {'|', '?', '*', '{', '}', '/'};

// The code an escaped character is held as; others stay as they are.
std::uint8_t EscapeCode(std::uint8_t c) {
  for (std::size_t i = 0; i < std::size(kEscaped); ++i) {
    if (static_cast<std::uint8_t>(kEscaped[i]) == c) {
      return static_cast<std::uint8_t>(kEscapeFirst + i);
    }
  }
  return c;
}

// What a pattern byte compares as.
std::uint8_t Literal(std::uint8_t c) {
  return c >= kEscapeFirst ? static_cast<std::uint8_t>(EscapedChar(c)) : c;
}

// Braces balance, and a `|` never stands at depth 0 (it would close a group
// that was never opened).
bool IsProper(std::string_view codes) {
  int depth = 0;
  for (char ch : codes) {
    if (ch == '{') {
      ++depth;
    } else if (ch == '}') {
      if (--depth < 0) return false;
    } else if (ch == '|' && depth == 0) {
      return false;
    }
  }
  return depth == 0;
}

// One call of the matcher: the recursive procedure over positions p (pattern)
// and t (text), 0-based here, optionally memoised. Every recursive call starts
// at a later pattern position than its caller, so the depth is at most the
// pattern's length plus one.
class Matcher {
 public:
  Matcher(const PreparedPattern& pattern, std::string_view text, bool memoise)
      : p_(reinterpret_cast<const std::uint8_t*>(pattern.codes.data())),
        t_(reinterpret_cast<const std::uint8_t*>(text.data())),
        m_(pattern.codes.size()),
        n_(text.size()),
        ignoreCase_(pattern.ignoreCase),
        memoise_(memoise && pattern.branches) {
    if (memoise_) std::memset(memo_.data(), kUnknown, (m_ + 1) * (n_ + 1));
  }

  bool From(std::size_t p, std::size_t t) {
    if (!memoise_) return Decide(p, t);
    std::uint8_t& slot = memo_[p * (n_ + 1) + t];
    if (slot == kUnknown) slot = Decide(p, t) ? kYes : kNo;
    return slot == kYes;
  }

 private:
  static constexpr std::uint8_t kUnknown = 0, kNo = 1, kYes = 2;

  bool Equal(std::uint8_t pc, std::uint8_t tc) const {
    const std::uint8_t lit = Literal(pc);
    return lit == tc || (ignoreCase_ && UpperCase437(lit) == UpperCase437(tc));
  }

  bool Decide(std::size_t p, std::size_t t) {
    // A literal run is never given back: a literal matches only one way.
    const std::size_t p0 = p;
    while (p < m_ && t < n_ && !IsMeta(p_[p]) && Equal(p_[p], t_[t])) {
      ++p;
      ++t;
    }
    if (p != p0) return From(p, t);

    if (p < m_ && p_[p] == '}') return From(p + 1, t);
    if (p < m_ && p_[p] == '|') return AfterGroup(p, t);
    if (p == m_ && t == n_) return true;
    if (p + 1 == m_ && p_[p] == '*') return true;  // a final star takes the rest
    if (p >= m_ || t >= n_) return false;
    switch (p_[p]) {
      case '?': return From(p + 1, t + 1);
      case '*':
        // Zero characters first; the whole rest is only for a final star.
        for (std::size_t k = t; k < n_; ++k) {
          if (From(p + 1, k)) return true;
        }
        return false;
      case '{': return Alternatives(p, t);
      default: return false;  // a literal that differs
    }
  }

  // The current alternative has matched: go on after the group's `}`.
  bool AfterGroup(std::size_t p, std::size_t t) {
    int depth = 1;
    for (std::size_t q = p; q < m_; ++q) {
      if (p_[q] == '{') {
        ++depth;
      } else if (p_[q] == '}' && --depth == 0) {
        return From(q + 1, t);
      }
    }
    return false;  // no closing brace: only an improper pattern gets here
  }

  bool Alternatives(std::size_t p, std::size_t t) {
    std::size_t start = p + 1;
    for (;;) {
      if (From(start, t)) return true;
      int depth = 0;
      std::size_t q = start;
      for (; q < m_; ++q) {
        const std::uint8_t c = p_[q];
        if (c == '{') {
          ++depth;
        } else if (c == '}') {
          if (depth == 0) return false;  // that was the last alternative
          --depth;
        } else if (c == '|' && depth == 0) {
          break;
        }
      }
      if (q >= m_) return false;
      start = q + 1;
    }
  }

  const std::uint8_t* p_;
  const std::uint8_t* t_;
  std::size_t m_, n_;
  bool ignoreCase_;
  bool memoise_;
  // At most 256 x 256 states (positions 0..255 of each side).
  std::array<std::uint8_t, (Str255::kMax + 1) * (Str255::kMax + 1)> memo_;
};

bool Run(const PreparedPattern& pattern, std::string_view text, bool memoise) {
  if (!pattern.proper) return false;
  if (text.size() > Str255::kMax) text = text.substr(0, Str255::kMax);
  Matcher matcher(pattern, text, memoise);
  return matcher.From(0, 0);
}

}  // namespace

char EscapedChar(std::uint8_t code) {
  return code >= kEscapeFirst ? kEscaped[code - kEscapeFirst] : static_cast<char>(code);
}

PreparedPattern PreparePattern(std::string_view raw) {
  PreparedPattern out;
  if (raw.size() > Str255::kMax) raw = raw.substr(0, Str255::kMax);
  if (raw.size() >= 2 && (raw.back() == 'U' || raw.back() == 'u') &&
      raw[raw.size() - 2] == kEscape) {
    raw.remove_suffix(2);
    out.ignoreCase = true;
  }
  // Each slash before another character is dropped and that character held as
  // its code; a slash that ends the pattern stays a literal slash.
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(raw[i]);
    if (c == kEscape && i + 1 < raw.size()) {
      out.codes.Append(static_cast<char>(EscapeCode(static_cast<std::uint8_t>(raw[++i]))));
    } else {
      out.codes.Append(static_cast<char>(c));
    }
  }
  out.proper = IsProper(out.codes.view());
  for (char c : out.codes.view()) {
    if (c == '*' || c == '{') out.branches = true;
  }
  return out;
}

bool MatchPrepared(const PreparedPattern& pattern, std::string_view text) {
  return Run(pattern, text, /*memoise=*/true);
}

bool MatchPreparedPlain(const PreparedPattern& pattern, std::string_view text) {
  return Run(pattern, text, /*memoise=*/false);
}

bool MatchPattern(std::string_view pattern, std::string_view text, MatcherOutput* out) {
  const PreparedPattern prepared = PreparePattern(pattern);
  if (!prepared.proper) {
    if (out != nullptr) out->WriteLine(kImproperPatternLine);
    return false;
  }
  return MatchPrepared(prepared, text);
}

}  // namespace vexo
