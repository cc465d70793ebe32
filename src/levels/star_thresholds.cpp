#include "levels/star_thresholds.h"

#include <algorithm>
#include <cmath>

namespace Assets::Scripts::Level {

int ThresholdBeatenBy(std::vector<int> scores, double fraction) {
  if (scores.empty()) return 0;
  std::sort(scores.begin(), scores.end());
  const double n = static_cast<double>(scores.size());
  // A threshold just below a score lets that score and all above it through; above the top, none.
  int bestThreshold = scores.back();
  int bestLow = scores.back();
  double bestError = fraction;
  for (size_t i = 0; i < scores.size(); ++i) {
    if (i > 0 && scores[i] == scores[i - 1]) continue;
    const double share = static_cast<double>(scores.size() - i) / n;
    const double error = std::abs(share - fraction);
    // Ties go to the higher threshold: stars are earned, not given.
    if (error < bestError || (error == bestError && scores[i] - 1 > bestThreshold)) {
      bestError = error;
      bestThreshold = scores[i] - 1;
      bestLow = i > 0 ? scores[i - 1] : std::min(0, scores[i] - 1);
    }
  }
  for (const int round : {1000, 500, 100, 50, 10}) {
    const int rounded = bestThreshold / round * round;
    if (rounded >= bestLow && rounded <= bestThreshold) return rounded;
  }
  return bestThreshold;
}

::GoldStarsDetail SuggestedThresholds(const std::vector<int>& winScores, double twoShare, double threeShare) {
  GoldStarsDetail d;
  d.TwoStarsPoints = ThresholdBeatenBy(winScores, twoShare);
  d.ThreeStarsPoints = ThresholdBeatenBy(winScores, threeShare);
  // Scores that barely spread (a short level) cannot part three stars from two: three then ask for
  // a tenth more than two, rounded up to a hundred.
  if (d.ThreeStarsPoints <= d.TwoStarsPoints) d.ThreeStarsPoints = (d.TwoStarsPoints * 11 / 10 + 99) / 100 * 100;
  return d;
}

}  // namespace Assets::Scripts::Level
