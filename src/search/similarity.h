#pragma once
// The word similarity index: how close a word is to the search word, by the
// letters A to Z the two share, each weighted by a fixed table. Order,
// repetition, length and the word's other letters do not count.
//
// A word W is a close match of the search word S when WordScore is strictly
// less than the threshold, which is the user's index (0 to 100) x 0.5 / 100.

#include <array>
#include <cstdint>
#include <string_view>

namespace vexo {

// The letters A..Z present in a text: bit 0 for A up to bit 25 for Z.
using LetterMask = std::uint32_t;

// The weight of each letter A..Z; together they add up to 130.
inline constexpr std::array<std::uint8_t, 26> kLetterWeight = {
    3, 6, 5, 4, 3, 5, 5, 4, 3, 8, 7, 4, 5,   // A..M
    3, 3, 5, 7, 4, 3, 3, 4, 6, 5, 8, 8, 9};  // N..Z

// The letters of `text` after code page 437 upper-casing: an accented vowel
// that becomes a plain capital counts as that letter, one with a capital of
// its own (é, É) counts as none.
LetterMask MakeLetterMask(std::string_view text);

// The sum of the weights of the letters in both masks.
std::uint16_t CommonLetterWeight(LetterMask a, LetterMask b);

// The search word, as one scan uses it against every candidate.
struct SearchWord {
  LetterMask mask = 0;
  std::uint16_t weight = 0;  // CommonLetterWeight(mask, mask)
};
SearchWord MakeSearchWord(std::string_view searchText);

// The share of the search word's letter weight that `word` lacks, 0 to 1; 0
// when the search word holds no letter at all.
double WordScore(const SearchWord& search, std::string_view word);
// The same for a word whose letter mask is `mask`.
double MaskScore(const SearchWord& search, LetterMask mask);

// The user's index and the threshold derived from it. Both live as long as the
// program: opening another document leaves them.
class SimilarityIndex {
 public:
  static constexpr double kStart = 1.5;
  static constexpr double kLowest = 0.0;
  static constexpr double kHighest = 100.0;

  double index() const { return index_; }
  double threshold() const { return threshold_; }
  // The caller keeps `index` within kLowest..kHighest.
  void Set(double index);
  bool IsCloseMatch(double score) const { return score < threshold_; }

 private:
  static double ThresholdOf(double index) { return index * 0.5 / 100.0; }
  double index_ = kStart;
  double threshold_ = ThresholdOf(kStart);
};

}  // namespace vexo
