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
  LetterMask mask = 0;
  for (char c : text) mask |= kLetterBits[static_cast<std::uint8_t>(c)];
  return mask;
}

std::uint16_t CommonLetterWeight(LetterMask a, LetterMask b) {
  LetterMask both = a & b & ((LetterMask{1} << 26) - 1);
  std::uint16_t sum = 0;
  while (both != 0) {
    sum = static_cast<std::uint16_t>(sum + kLetterWeight[static_cast<std::size_t>(std::countr_zero(both))]);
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
  if (search.weight == 0) return 0.0;
  const std::uint16_t common = CommonLetterWeight(search.mask, MakeLetterMask(word));
  const double n = search.weight;
  return std::fabs((n - common) / n);
}

void SimilarityIndex::Set(double index) {
  index_ = index;
  threshold_ = ThresholdOf(index);
}

}  // namespace vexo
