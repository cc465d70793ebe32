// The progress marks, kept in the engine's store and saved after every write.
#include "services/level_progress_manager.h"

#include <algorithm>

#include "engine/context.h"
#include "services/analytics_manager.h"

namespace Assets::Scripts::Level {

void LevelProgressManager::onLevelComplete(int levelId) {
  auto& store = *engine::Ctx().store;
  if (store.GetInt(MaxOpenedLevelKey, 0) >= levelId) return;
  // The higher of the stored and this level: another copy of the game may have opened more.
  store.UpdateInt(MaxOpenedLevelKey, 0, [&](int stored) { return std::max(stored, levelId); });
  // The profile attribute carries the next level to open, as a number.
  AnalyticsManager::SetUserPropertyInt(AnalyticsManager::UserProperties::LastOpenedLvl, levelId + 1);
}

bool LevelProgressManager::GameOverShown() { return engine::Ctx().store->GetInt(GameOverShownKey, 0) > 0; }

void LevelProgressManager::OnGameOverShown() {
  engine::Ctx().store->SetInt(GameOverShownKey, 1);
  engine::Ctx().store->Save();
}

bool LevelProgressManager::NoSkipShown() { return engine::Ctx().store->GetInt(NoSkipShownKey, 0) > 0; }

void LevelProgressManager::OnNoSkipShown() {
  engine::Ctx().store->SetInt(NoSkipShownKey, 1);
  engine::Ctx().store->Save();
}

}  // namespace Assets::Scripts::Level
