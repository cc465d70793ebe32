// Scene switching through the engine's scene manager.
#include "services/scene_navigator.h"

#include <algorithm>

#include "engine/context.h"
#include "levels/level_provider.h"

// Asks the scene manager for the game's scenes by name; the switch comes at the end of the frame,
// so the caller's remaining code still runs in the old scene.
void SceneNavigator::GoToLevelSelect() { engine::Ctx().scenes.LoadScene(LevelSelectScene); }

void SceneNavigator::ReloadScene() {
  auto& scenes = engine::Ctx().scenes;
  scenes.LoadScene(scenes.CurrentName());
}

void SceneNavigator::ToMainScreen() { engine::Ctx().scenes.LoadScene(MainScreenScene); }

void SceneNavigator::ToSettings() { engine::Ctx().scenes.LoadScene(SettingsScene); }

void SceneNavigator::ToGame() { engine::Ctx().scenes.LoadScene(GameScene); }

bool SceneNavigator::NextLevel() {
  using Assets::Scripts::Level::LevelProvider;
  if (!LevelProvider::HasActiveLevel()) return false;
  const int current = LevelProvider::ActiveLevel().LevelId;
  auto levels = LevelProvider::SimpleLevels();
  // The levels may be listed in any order, and the loop takes the first larger id. With 9, 2, 5
  // and level 4 active, sorting gives 2, 5, 9 and so picks 5.
  std::stable_sort(levels.begin(), levels.end(), [](const auto& a, const auto& b) { return a->LevelId < b->LevelId; });
  for (const auto& level : levels)
    if (level->LevelId > current) {
      LevelProvider::SetActiveLevel(level->LevelId);
      ReloadScene();
      return true;
    }
  return false;
}
