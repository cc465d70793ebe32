// Scene switching through the engine's scene manager.
#include "presentation/scene_navigator.h"

#include "engine/context.h"

// Asks the engine's scene manager for a scene by name; ReloadScene passes the current scene's own
// name, so that scene is built again from its builder.
void SceneNavigator::GoToLevelSelect() { engine::Ctx().scenes.LoadScene(LevelSelectScene); }

void SceneNavigator::ReloadScene() {
  auto& scenes = engine::Ctx().scenes;
  scenes.LoadScene(scenes.CurrentName());
}

void SceneNavigator::ToMainScreen() { engine::Ctx().scenes.LoadScene(MainScreenScene); }

void SceneNavigator::ToSettings() { engine::Ctx().scenes.LoadScene(SettingsScene); }

void SceneNavigator::ToGame() { engine::Ctx().scenes.LoadScene(GameScene); }
