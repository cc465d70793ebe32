// Thresholds from winning scores: the shares that beat them, ties and round numbers.
#include "levels/star_thresholds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

using Assets::Scripts::Level::SuggestedThresholds;
using Assets::Scripts::Level::ThresholdBeatenBy;

double ShareAbove(const std::vector<int>& scores, int threshold) {
  return static_cast<double>(std::count_if(scores.begin(), scores.end(), [&](int s) { return s > threshold; })) /
         static_cast<double>(scores.size());
}

TEST(StarThresholdsTest, HalfAndATenthOfSpreadScoresBeatThem) {
  std::vector<int> scores(100);
  std::iota(scores.begin(), scores.end(), 0);
  for (int& s : scores) s = 10'000 + s * 37;  // 10000 .. 13663, no round numbers
  const auto t = SuggestedThresholds(scores);
  EXPECT_DOUBLE_EQ(ShareAbove(scores, t.TwoStarsPoints), 0.5);
  EXPECT_DOUBLE_EQ(ShareAbove(scores, t.ThreeStarsPoints), 0.1);
  // Rounded as far as the shares allow: 11813 < two <= 11849 and 13300 < three <= 13329.
  EXPECT_EQ(t.TwoStarsPoints, 11'840);
  EXPECT_EQ(t.ThreeStarsPoints, 13'300);
}

TEST(StarThresholdsTest, EqualScoresAndEdgeCases) {
  // A threshold lets all equal scores through or none: a quarter or all of these, never half.
  const std::vector<int> tied{500, 500, 500, 900};
  EXPECT_EQ(ShareAbove(tied, ThresholdBeatenBy(tied, 0.5)), 0.25);
  // Of two shares equally close to the aim, the one with fewer stars wins.
  EXPECT_EQ(ShareAbove({500, 900}, ThresholdBeatenBy({500, 900}, 0.75)), 0.5);
  // All scores equal: nobody gets two stars for the usual result, and three stay above two.
  const auto same = SuggestedThresholds({2128, 2128, 2128});
  EXPECT_EQ(same.TwoStarsPoints, 2128);
  EXPECT_GT(same.ThreeStarsPoints, same.TwoStarsPoints);
  EXPECT_EQ(ThresholdBeatenBy({}, 0.5), 0);
  EXPECT_EQ(ShareAbove({7}, ThresholdBeatenBy({7}, 1.0)), 1.0);
}

}  // namespace
