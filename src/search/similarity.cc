/*
 * Scores a word by the letters of the search word that it lacks. Texts are reduced to 26-bit
 * letter masks through a table built at compile time, the shared letters are summed by weight, and
 * the missing share is what SimilarityIndex compares with its threshold.
 */
#include "search/similarity.h"

#include <bit>
#include <cmath>

#include "search/cp437_upper.h"

namespace vexo {

namespace {

// The letter bit of each code after upper-casing (0 for a code that is no letter).
constexpr std::array<LetterMask, 256> BuildLetterBits() {
  std::array<LetterMask, 256> bits{};
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t up = kUpperCase437[static_cast<std::size_t>(c)];
    if (up >= 'A' && up <= 'Z') bits[static_cast<std::size_t>(c)] = LetterMask{1} << (up - 'A');
  }
  return bits;
}
constexpr std::array<LetterMask, 256> kLetterBits = BuildLetterBits();

}  // namespace

LetterMask MakeLetterMask(std::string_view text) {
  // Four masks side by side, so that the lookups need not wait on each other.
  const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  LetterMask m0 = 0, m1 = 0, m2 = 0, m3 = 0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    m0 |= kLetterBits[t[i]];
    m1 |= kLetterBits[t[i + 1]];
    m2 |= kLetterBits[t[i + 2]];
    m3 |= kLetterBits[t[i + 3]];
  }
  for (; i < n; ++i) m0 |= kLetterBits[t[i]];
  return m0 | m1 | m2 | m3;
}

std::uint16_t CommonLetterWeight(LetterMask a, LetterMask b) {
  // Bits above Z are cleared, so `letter` stays within the 26 weights.
  LetterMask both = a & b & ((LetterMask{1} << 26) - 1);
  std::uint16_t sum = 0;
  while (both != 0) {
    const auto letter = static_cast<std::size_t>(std::countr_zero(both));
    sum = static_cast<std::uint16_t>(sum + kLetterWeight[letter]);
    both &= both - 1;
  }
  return sum;
}

SearchWord MakeSearchWord(std::string_view searchText) {
  SearchWord s;
  s.mask = MakeLetterMask(searchText);
  s.weight = CommonLetterWeight(s.mask, s.mask);
  return s;
}

double WordScore(const SearchWord& search, std::string_view word) {
  return MaskScore(search, MakeLetterMask(word));
}

double MaskScore(const SearchWord& search, LetterMask mask) {
  if (search.weight == 0) return 0.0;
  const std::uint16_t common = CommonLetterWeight(search.mask, mask);
  const double n = search.weight;
  // CAB weighs 5 + 3 + 6 = 14 and CAT shares C and A, 8, so the score is 6 / 14, about 0.43.
  return std::fabs((n - common) / n);
}

void SimilarityIndex::Set(double index) {
  index_ = index;
  // The starting index 1.5 gives 0.0075. One missing letter scores at least 3 / 130, about 0.023,
  // so that index accepts only words holding every letter of the search word.
  threshold_ = ThresholdOf(index);
}

}  // namespace vexo
