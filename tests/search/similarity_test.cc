// Letter masks, weights and scores, and the strict threshold test.

#include "search/similarity.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vexo {
namespace {

TEST(Similarity, WeightsAddUpTo130) {
  EXPECT_EQ(std::accumulate(kLetterWeight.begin(), kLetterWeight.end(), 0), 130);
  EXPECT_EQ(CommonLetterWeight(0x3FFFFFF, 0x3FFFFFF), 130);
}

TEST(Similarity, LetterMasks) {
  EXPECT_EQ(MakeLetterMask("CAT"), MakeLetterMask("tac"));
  EXPECT_EQ(MakeLetterMask("LETTER"), MakeLetterMask("TREL"));
  EXPECT_EQ(MakeLetterMask("\x83"), MakeLetterMask("A"));  // â counts as A
  EXPECT_EQ(MakeLetterMask("\x82\x90"), 0u);               // é and É count as none
  EXPECT_EQ(MakeLetterMask("1990-!"), 0u);
  EXPECT_EQ(MakeLetterMask("AZ"), (1u << 0) | (1u << 25));
}

TEST(Similarity, ScoresOfTheExamples) {
  const SearchWord cat = MakeSearchWord("CAT");
  EXPECT_EQ(cat.weight, 11);
  struct Row {
    const char* word;
    double score;
  };
  // clang-format off
  const Row rows[] = {{"CART", 0.0}, {"COAT", 0.0},       {"TACT", 0.0},
                      {"CAP", 3.0 / 11}, {"BAT", 5.0 / 11}, {"DOG", 1.0}, {"1990", 1.0}};
  // clang-format on
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(WordScore(cat, r.word), r.score) << r.word;

  const SearchWord letter = MakeSearchWord("LETTER");
  EXPECT_EQ(letter.weight, 14);
  EXPECT_EQ(WordScore(letter, "TREL"), 0.0);
  EXPECT_EQ(WordScore(letter, "EL"), 0.5);  // lacks R and T: 7 of 14
  // A search word without letters scores 0 against anything.
  EXPECT_EQ(WordScore(MakeSearchWord("1990"), "DOG"), 0.0);
}

TEST(Similarity, ThresholdIsStrict) {
  SimilarityIndex s;
  EXPECT_EQ(s.index(), 1.5);
  EXPECT_DOUBLE_EQ(s.threshold(), 0.0075);
  EXPECT_TRUE(s.IsCloseMatch(0.0));
  EXPECT_FALSE(s.IsCloseMatch(3.0 / 130));  // the smallest score above 0

  struct Row {
    double index, score;
    bool close;
  };
  const SearchWord cat = MakeSearchWord("CAT");
  const SearchWord letter = MakeSearchWord("LETTER");
  const Row rows[] = {
      {0.0, 0.0, false},                        // index 0: nothing is close
      {100.0, WordScore(letter, "EL"), false},  // exactly the threshold 0.5
      {100.0, WordScore(letter, "TEL"), true},  // lacks R: 4/14
      {100.0, WordScore(cat, "CAP"), true},
      {54.0, WordScore(cat, "CAP"), false},  // needs above 600/11
      {55.0, WordScore(cat, "CAP"), true},
      {90.0, WordScore(cat, "BAT"), false},  // needs above about 90.9
      {91.0, WordScore(cat, "BAT"), true},
      {100.0, WordScore(cat, "DOG"), false},
      {0.1, WordScore(MakeSearchWord("1990"), "DOG"), true},
  };
  for (const Row& r : rows) {
    s.Set(r.index);
    EXPECT_EQ(s.IsCloseMatch(r.score), r.close) << "index " << r.index << " score " << r.score;
  }
}

}  // namespace
}  // namespace vexo
