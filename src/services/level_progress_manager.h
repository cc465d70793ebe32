// Three small progress marks in the store: the highest completed level and two one-time popups.
#pragma once

namespace Assets::Scripts::Level {

class LevelProgressManager {
 public:
  static constexpr const char* MaxOpenedLevelKey = "MaxOpenedLevel";
  static constexpr const char* GameOverShownKey = "gameOverShown";
  static constexpr const char* NoSkipShownKey = "noSkipShownKey";

  // Once per completed run. Raises "MaxOpenedLevel" only, and reports the new mark to analytics.
  static void onLevelComplete(int levelId);
  static bool GameOverShown();
  static void OnGameOverShown();
  static bool NoSkipShown();
  static void OnNoSkipShown();
};

}  // namespace Assets::Scripts::Level
