#include "platform/dos/line_scan.h"

#include <immintrin.h>  // SSE2 is part of every x86-64 processor; AVX2 is used where present

#include <cstdint>

namespace vexo::platform {

namespace {

constexpr std::size_t kVector = 16;
constexpr std::size_t kBlock = 4 * kVector;

bool EndsLine(char c) { return c == kCarriageReturn || c == kLineFeed; }

// The first index in [from, to) that holds Ctrl-Z or `first` after CR or LF,
// or `to`; `high` gathers the bytes passed over. from is at least 1.
std::size_t FindScalar(const char* p, std::size_t from, std::size_t to, char first,
                       unsigned char& high) {
  for (std::size_t i = from; i < to; ++i) {
    if (p[i] == kEndOfFileMark || (p[i] == first && EndsLine(p[i - 1]))) return i;
    high |= static_cast<unsigned char>(p[i]);
  }
  return to;
}

// The first true candidate among those flagged in `bits` (bit j: index
// at + j), or npos. Looking only at the flagged bytes keeps documents in
// which nearly every line is a candidate (many directive lines) fast.
constexpr std::size_t kNone = ~std::size_t{0};
template <typename Bits>
std::size_t FirstFlagged(const char* p, std::size_t at, Bits bits, char first) {
  while (bits != 0) {
    std::size_t i = at + static_cast<std::size_t>(__builtin_ctzll(bits));
    if (p[i] == kEndOfFileMark || (p[i] == first && EndsLine(p[i - 1]))) return i;
    bits &= bits - 1;
  }
  return kNone;
}

// What every form does with p[0], which has no byte before it in view; true
// when the scan ends there.
bool EndsAtZero(const char* p, std::size_t n, char first, bool lineStartsAtZero) {
  return n == 0 || p[0] == kEndOfFileMark || (p[0] == first && lineStartsAtZero);
}

void Report(bool* beyondAscii, bool high) {
  if (beyondAscii != nullptr) *beyondAscii = high;
}

__m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Zero in each byte of 16 bytes at p that is a candidate of
// FindLineStartingWith (p[-1] must be readable): Ctrl-Z, or `first` after a
// byte of value 13 or less. Zero tests take fewer steps than compares:
// cur ^ first is 0 only for `first`, prev - 13 (saturated) is 0 only for 13 or
// less, and the smaller of two values is 0 when either is. The wide test on
// the byte before lets through a few control characters, which the caller
// rejects. The bytes are gathered into `seen` for the ASCII test.
__m128i NonCandidates(const char* p, __m128i first, __m128i thirteen, __m128i stop, __m128i& seen) {
  __m128i cur = Load(p);
  __m128i prev = Load(p - 1);
  seen = _mm_or_si128(seen, cur);
  __m128i notStart = _mm_or_si128(_mm_xor_si128(cur, first), _mm_subs_epu8(prev, thirteen));
  return _mm_min_epu8(notStart, _mm_xor_si128(cur, stop));
}

}  // namespace

std::size_t FindLineEnd(const char* p, std::size_t n) {
  const __m128i cr = _mm_set1_epi8(kCarriageReturn);
  const __m128i lf = _mm_set1_epi8(kLineFeed);
  const __m128i stop = _mm_set1_epi8(kEndOfFileMark);
  std::size_t i = 0;
  for (; i + kVector <= n; i += kVector) {
    __m128i v = Load(p + i);
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                               _mm_cmpeq_epi8(v, stop));
    int bits = _mm_movemask_epi8(hit);
    if (bits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
  }
  for (; i < n; ++i) {
    if (EndsLine(p[i]) || p[i] == kEndOfFileMark) return i;
  }
  return n;
}

std::size_t FindLineStartingWithSse2(const char* p, std::size_t n, char first,
                                     bool lineStartsAtZero, bool* beyondAscii) {
  if (EndsAtZero(p, n, first, lineStartsAtZero)) {
    Report(beyondAscii, false);
    return 0;
  }
  const __m128i firstV = _mm_set1_epi8(first);
  const __m128i thirteen = _mm_set1_epi8(kCarriageReturn);
  const __m128i stop = _mm_set1_epi8(kEndOfFileMark);
  const __m128i zero = _mm_setzero_si128();
  __m128i seen = zero;
  unsigned char high = static_cast<unsigned char>(p[0]);
  std::size_t i = 1;
  while (i + kBlock <= n) {
    __m128i least = _mm_min_epu8(
        _mm_min_epu8(NonCandidates(p + i, firstV, thirteen, stop, seen),
                     NonCandidates(p + i + kVector, firstV, thirteen, stop, seen)),
        _mm_min_epu8(NonCandidates(p + i + 2 * kVector, firstV, thirteen, stop, seen),
                     NonCandidates(p + i + 3 * kVector, firstV, thirteen, stop, seen)));
    // Something in this block: look at its candidates one by one.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(least, zero)) != 0) {
      __m128i again = zero;
      for (std::size_t k = 0; k < kBlock; k += kVector) {
        auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(NonCandidates(p + i + k, firstV, thirteen, stop, again), zero)));
        std::size_t at = FirstFlagged(p, i + k, bits, first);
        if (at != kNone) {
          Report(beyondAscii, (high & 0x80) != 0 || _mm_movemask_epi8(seen) != 0);
          return at;
        }
      }
    }
    i += kBlock;
  }
  std::size_t at = FindScalar(p, i, n, first, high);
  Report(beyondAscii, (high & 0x80) != 0 || _mm_movemask_epi8(seen) != 0);
  return at;
}

namespace {

// As NonCandidates, for 32 bytes.
__attribute__((target("avx2"))) __m256i NonCandidates32(const char* p, __m256i first,
                                                        __m256i thirteen, __m256i stop,
                                                        __m256i& seen) {
  __m256i cur = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
  seen = _mm256_or_si256(seen, cur);
  __m256i notStart =
      _mm256_or_si256(_mm256_xor_si256(cur, first), _mm256_subs_epu8(prev, thirteen));
  return _mm256_min_epu8(notStart, _mm256_xor_si256(cur, stop));
}

}  // namespace

// As the SSE2 version, 128 bytes a step.
__attribute__((target("avx2"))) std::size_t FindLineStartingWithAvx2(const char* p, std::size_t n,
                                                                     char first,
                                                                     bool lineStartsAtZero,
                                                                     bool* beyondAscii) {
  constexpr std::size_t kWide = 32;
  constexpr std::size_t kWideBlock = 4 * kWide;
  if (EndsAtZero(p, n, first, lineStartsAtZero)) {
    Report(beyondAscii, false);
    return 0;
  }
  const __m256i firstV = _mm256_set1_epi8(first);
  const __m256i thirteen = _mm256_set1_epi8(kCarriageReturn);
  const __m256i stop = _mm256_set1_epi8(kEndOfFileMark);
  const __m256i zero = _mm256_setzero_si256();
  __m256i seen = zero;
  unsigned char high = static_cast<unsigned char>(p[0]);
  std::size_t i = 1;
  while (i + kWideBlock <= n) {
    __m256i least = _mm256_min_epu8(
        _mm256_min_epu8(NonCandidates32(p + i, firstV, thirteen, stop, seen),
                        NonCandidates32(p + i + kWide, firstV, thirteen, stop, seen)),
        _mm256_min_epu8(NonCandidates32(p + i + 2 * kWide, firstV, thirteen, stop, seen),
                        NonCandidates32(p + i + 3 * kWide, firstV, thirteen, stop, seen)));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(least, zero)) != 0) {
      __m256i again = zero;
      for (std::size_t k = 0; k < kWideBlock; k += kWide) {
        auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_cmpeq_epi8(NonCandidates32(p + i + k, firstV, thirteen, stop, again), zero)));
        std::size_t at = FirstFlagged(p, i + k, bits, first);
        if (at != kNone) {
          Report(beyondAscii, (high & 0x80) != 0 || _mm256_movemask_epi8(seen) != 0);
          return at;
        }
      }
    }
    i += kWideBlock;
  }
  std::size_t at = FindScalar(p, i, n, first, high);
  Report(beyondAscii, (high & 0x80) != 0 || _mm256_movemask_epi8(seen) != 0);
  return at;
}

namespace {

// The candidates among the 64 bytes at p (p[-1] must be readable) as a bit
// mask: Ctrl-Z, or `first` after a byte of 13 or less; the compare of the
// byte before masks the compare of the byte itself. The bytes are gathered
// into `seen` for the ASCII test.
__attribute__((target("avx512f,avx512bw"))) inline std::uint64_t Candidates64(
    const char* p, __m512i first, __m512i thirteen, __m512i stop, __m512i& seen) {
  const __m512i cur = _mm512_loadu_si512(p);
  const __m512i prev = _mm512_loadu_si512(p - 1);
  seen = _mm512_or_si512(seen, cur);
  return _mm512_mask_cmpeq_epi8_mask(_mm512_cmple_epu8_mask(prev, thirteen), cur, first) |
         _mm512_cmpeq_epi8_mask(cur, stop);
}

}  // namespace

// As the SSE2 version, 128 bytes a step in two 64-byte vectors, with the
// candidates as bit masks straight from the compares.
__attribute__((target("avx512f,avx512bw"))) std::size_t FindLineStartingWithAvx512(
    const char* p, std::size_t n, char first, bool lineStartsAtZero, bool* beyondAscii) {
  constexpr std::size_t kWide = 64;
  constexpr std::size_t kWideBlock = 2 * kWide;
  if (EndsAtZero(p, n, first, lineStartsAtZero)) {
    Report(beyondAscii, false);
    return 0;
  }
  const __m512i firstV = _mm512_set1_epi8(first);
  const __m512i thirteen = _mm512_set1_epi8(kCarriageReturn);
  const __m512i stop = _mm512_set1_epi8(kEndOfFileMark);
  __m512i seen = _mm512_setzero_si512();
  unsigned char high = static_cast<unsigned char>(p[0]);
  std::size_t i = 1;
  while (i + kWideBlock <= n) {
    const std::uint64_t low = Candidates64(p + i, firstV, thirteen, stop, seen);
    const std::uint64_t upper = Candidates64(p + i + kWide, firstV, thirteen, stop, seen);
    if ((low | upper) != 0) {
      std::size_t at = FirstFlagged(p, i, low, first);
      if (at == kNone) at = FirstFlagged(p, i + kWide, upper, first);
      if (at != kNone) {
        Report(beyondAscii, (high & 0x80) != 0 || _mm512_movepi8_mask(seen) != 0);
        return at;
      }
    }
    i += kWideBlock;
  }
  std::size_t at = FindScalar(p, i, n, first, high);
  Report(beyondAscii, (high & 0x80) != 0 || _mm512_movepi8_mask(seen) != 0);
  return at;
}

namespace {

using LineStartFinder = std::size_t (*)(const char*, std::size_t, char, bool, bool*);

LineStartFinder ChooseLineStartFinder() {
  if (HasAvx512()) return FindLineStartingWithAvx512;
  return HasAvx2() ? FindLineStartingWithAvx2 : FindLineStartingWithSse2;
}

}  // namespace

bool HasAvx2() { return __builtin_cpu_supports("avx2"); }
bool HasAvx512() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"); }

std::size_t FindLineStartingWith(const char* p, std::size_t n, char first, bool lineStartsAtZero,
                                 bool* beyondAscii) {
  static const LineStartFinder finder = ChooseLineStartFinder();
  return finder(p, n, first, lineStartsAtZero, beyondAscii);
}

namespace {

// Each LF counts one, and each CR that no LF follows (a CR LF counts at its
// LF), for the bytes the vector steps leave.
std::size_t CountLineEndsScalar(const char* p, std::size_t from, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = from; i < n; ++i) {
    if (p[i] == kLineFeed || (p[i] == kCarriageReturn && (i + 1 == n || p[i + 1] != kLineFeed))) {
      ++count;
    }
  }
  return count;
}

// A compare gives -1 in every byte that matches, so the counts pile up in
// byte-wide lanes, which take 255 steps of at most one before they are summed.
constexpr std::size_t kStepsPerSum = 255;

}  // namespace

std::size_t CountLineEndsSse2(const char* p, std::size_t n) {
  const __m128i cr = _mm_set1_epi8(kCarriageReturn);
  const __m128i lf = _mm_set1_epi8(kLineFeed);
  const __m128i zero = _mm_setzero_si128();
  std::size_t count = 0;
  std::size_t i = 0;
  while (i + kVector + 1 <= n) {
    __m128i lanes = zero;
    for (std::size_t step = 0; step < kStepsPerSum && i + kVector + 1 <= n; ++step, i += kVector) {
      const __m128i v = Load(p + i);
      const __m128i lone =
          _mm_andnot_si128(_mm_cmpeq_epi8(Load(p + i + 1), lf), _mm_cmpeq_epi8(v, cr));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, lf));
      lanes = _mm_sub_epi8(lanes, lone);
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
  return count + CountLineEndsScalar(p, i, n);
}

__attribute__((target("avx2"))) std::size_t CountLineEndsAvx2(const char* p, std::size_t n) {
  constexpr std::size_t kWide = 32;
  const __m256i cr = _mm256_set1_epi8(kCarriageReturn);
  const __m256i lf = _mm256_set1_epi8(kLineFeed);
  const __m256i zero = _mm256_setzero_si256();
  std::size_t count = 0;
  std::size_t i = 0;
  while (i + kWide + 1 <= n) {
    __m256i lanes = zero;
    for (std::size_t step = 0; step < kStepsPerSum && i + kWide + 1 <= n; ++step, i += kWide) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      const __m256i lone = _mm256_andnot_si256(
          _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1)), lf),
          _mm256_cmpeq_epi8(v, cr));
      lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(v, lf));
      lanes = _mm256_sub_epi8(lanes, lone);
    }
    alignas(32) std::uint64_t sums[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(sums), _mm256_sad_epu8(lanes, zero));
    count += static_cast<std::size_t>(sums[0] + sums[1] + sums[2] + sums[3]);
  }
  return count + CountLineEndsScalar(p, i, n);
}

std::size_t CountLineEnds(const char* p, std::size_t n) {
  static const auto count = HasAvx2() ? CountLineEndsAvx2 : CountLineEndsSse2;
  return count(p, n);
}

std::size_t FindByteAbove127(const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 * kVector <= n; i += 4 * kVector) {
    const __m128i any =
        _mm_or_si128(_mm_or_si128(Load(p + i), Load(p + i + kVector)),
                     _mm_or_si128(Load(p + i + 2 * kVector), Load(p + i + 3 * kVector)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) > 127) return i;
  }
  return n;
}

}  // namespace vexo::platform
