// Star thresholds from a sample of winning scores: the score a share of the wins beats. The
// balance report suggests the shipped thresholds from the casual bot's wins with it.
#pragma once
#include <vector>

#include "board/level_description.h"

namespace Assets::Scripts::Level {

// The threshold that the share `fraction` of `scores` comes closest to beating (a star needs more
// points than the threshold), rounded down to a round number where that changes no result. 0 for
// no scores.
int ThresholdBeatenBy(std::vector<int> scores, double fraction);

// Two stars for about half the wins and three for about one in ten; three always above two.
// Shares are of the scores given: the balance report passes the casual bot's wins.
::GoldStarsDetail SuggestedThresholds(const std::vector<int>& winScores, double twoShare = 0.5, double threeShare = 0.1);

}  // namespace Assets::Scripts::Level
