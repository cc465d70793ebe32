// The level-select screen's script and the map's tap area.
#include "scenes/level_select_logic.h"

#include "engine/camera.h"
#include "engine/context.h"
#include "levels/level_provider.h"
#include "services/scene_navigator.h"
#include "services/energy_manager.h"

using Assets::Scripts::Energy::EnergyManager;
using Assets::Scripts::Level::LevelDescription;
using Assets::Scripts::Level::LevelProvider;

// Turns taps and the Escape key into scene changes, and shows the energy popup when EnergyManager
// asks for it. Start calls ExtractEnergy before it asks, then reports the popup as shown even if
// no popup object is assigned. The tutorial's level is made active before the game scene loads.
// OpenLevels tests a new touch against a circle in world space.
void LevelSelectLogic::Start() {
  EnergyManager::ExtractEnergy();
  if (EnergyManager::ShowEnergyPopup()) {
    if (m_showEnergyPopup) m_showEnergyPopup->SetActive(true);
    EnergyManager::EnergyPopupShown();
  }
}

void LevelSelectLogic::Update() {
  if (engine::Ctx().input.GetKeyDown(engine::Key::Escape)) openMainScreen();
}

void LevelSelectLogic::HideEnergyPopup() {
  if (m_showEnergyPopup) m_showEnergyPopup->SetActive(false);
}

void LevelSelectLogic::openTutorialLevel() {
  try {
    LevelProvider::SetActiveLevel(LevelDescription::TutorialLevelId);
  } catch (const std::exception& e) {
    engine::Ctx().log.Error(std::string("Level map: no tutorial level: ") + e.what());
    // Leaving here keeps the player on this screen, so the game scene is not loaded after a failed
    // level choice.
    return;
  }
  engine::Ctx().scenes.LoadScene(SceneNavigator::GameScene);
}

void LevelSelectLogic::openMainScreen() { engine::Ctx().scenes.LoadScene(SceneNavigator::MainScreenScene); }

void OpenLevels::Update() {
  const auto& touches = engine::Ctx().input.touches();
  // Only the first touch counts, and only as it begins, so a held or dragged finger does not
  // trigger the load.
  if (touches.empty() || touches.front().phase != engine::TouchPhase::Began) return;
  engine::Scene* scene = engine::Ctx().scenes.Current();
  if (!scene || !scene->mainCamera) return;
  const engine::Vector2 p = touches.front().position;
  const engine::Vector3 world = scene->mainCamera->ScreenToWorldPoint({p.x, p.y, 0});
  const engine::Vector3 c = transform().position();
  const float dx = world.x - (c.x + boxCollider.offset.x), dy = world.y - (c.y + boxCollider.offset.y);
  // Squared lengths avoid a square root: with radius 1, a touch 0.6 off on both axes gives 0.72
  // and hits.
  if (dx * dx + dy * dy <= boxCollider.radius * boxCollider.radius)
    engine::Ctx().scenes.LoadScene(SceneNavigator::LevelSelectScene);
}
