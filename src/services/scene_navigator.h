// Switching between the game's four scenes by name.
#pragma once

class SceneNavigator {
 public:
  static constexpr const char* MainScreenScene = "main_screen";
  static constexpr const char* LevelSelectScene = "level_simple_select";
  static constexpr const char* GameScene = "main";
  static constexpr const char* SettingsScene = "settings";

  // Each loads its scene at the end of the frame.
  static void GoToLevelSelect();
  static void ReloadScene();
  static void ToMainScreen();
  static void ToSettings();
  // The game scene, for the level map once it has chosen the active level.
  static void ToGame();
  // Makes the simple level with the next larger id active and reloads the scene; returns false
  // (and does nothing) when there is none.
  static bool NextLevel();
};
