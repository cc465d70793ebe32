// Level records: copies and derived values.
#include "board/level_description.h"

#include <algorithm>

// Copies level records member by member and derives progress figures from their change steps.
// Cloning a level clones each step in turn, which is how the run-time applied marks are dropped at
// every depth.
LevelChangeStep LevelChangeStep::Clone() const {
  LevelChangeStep copy;
  copy.ElementsToClean = ElementsToClean;
  copy.Changes.reserve(Changes.size());
  for (const auto& c : Changes) copy.Changes.push_back(c.Clone());
  return copy;  // ChangeApplied stays false: every run starts unapplied
}

namespace Assets::Scripts::Level {

// Steps need not be sorted: 10, 30, 20 gives 30, and an empty list gives 0.
int LevelDescription::TotalElementsRequired() const {
  int most = 0;
  for (const auto& s : ChangeSteps) most = std::max(most, s.ElementsToClean);
  return most;
}

float LevelDescription::GetNormalizedLevelCompleteness(const LevelPlayResults& results) const {
  const float last = ChangeSteps.empty() ? 0.0f : static_cast<float>(ChangeSteps.back().ElementsToClean);
  // Converted before dividing, so 15 of 30 gives 0.5 instead of an integer 0.
  return static_cast<float>(results.HexesCleaned) / last;
}

LevelDescription LevelDescription::Clone() const {
  LevelDescription copy;
  copy.LevelId = LevelId;
  copy.LeaderboardId = LeaderboardId;
  copy.Name = Name;
  copy.Type = Type;
  copy.GameZoneSize = GameZoneSize;
  copy.Core = Core;
  copy.Skin = Skin;
  copy.InitialDownTimeInterval = InitialDownTimeInterval;
  copy.ChangeSteps.reserve(ChangeSteps.size());
  // Assigning the vector whole would carry ChangeApplied into the copy.
  for (const auto& s : ChangeSteps) copy.ChangeSteps.push_back(s.Clone());
  copy.ElementPriceAtRadius = ElementPriceAtRadius;
  copy.GoldStarsInfo = GoldStarsInfo.Clone();
  return copy;
}

}  // namespace Assets::Scripts::Level
