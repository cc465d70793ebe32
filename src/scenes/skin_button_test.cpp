// The pause menu's colour switch on the real game scene with energy on: it never charges for the
// reload it causes, and once a shape has landed it asks before it throws the run away.
#include <gtest/gtest.h>

#include "engine/context.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "levels/level_provider.h"
#include "levels/shipped_levels_testing.h"
#include "play/game_controller.h"
#include "presentation/picture_names.h"
#include "services/scene_navigator.h"
#include "presentation/sound_catalog.h"
#include "scenes/game_scene.h"
#include "services/energy_manager.h"

namespace {

using Assets::Scripts::Energy::EnergyManager;
using Assets::Scripts::Level::LevelProvider;

struct SkinButton : ::testing::Test {
  engine::ScopedTestContext ctx;
  void SetUp() override {
    ctx->resources.AddText("levels", ShippedLevelFileText());
    RegisterPictureNames(ctx->resources);
    sound::RegisterSounds(ctx->resources, false);
    ctx->scenes.Register(SceneNavigator::GameScene, [](engine::Scene& s) { scenes::BuildGameScene(s); });
    ctx->store->SetFloat(EnergyManager::energyLeftKey, 9);
    LevelProvider::SetActiveLevel(5);
    ctx->scenes.LoadSceneNow(SceneNavigator::GameScene);
    engine::Engine::RunFrame();
  }
  GameController* Controller() const {
    return ctx->scenes.Current()->Find("GameController")->GetComponent<GameController>();
  }
  engine::GameObject* Find(const std::string& path) const {
    engine::GameObject* o = Controller()->m_pausePopup->parent()->Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  static void Click(engine::GameObject* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->activeInHierarchy());
    button->GetComponent<engine::UiButton>()->Click();
  }
  // Two frames: the reload at the end of one, the new run's start in the next.
  static void Frames() {
    engine::Engine::RunFrame();
    engine::Engine::RunFrame();
  }
  // Pauses and presses the colour switch.
  void PressColours() {
    Controller()->SwitchPause(true);
    Click(Find("PausePopup/Panel/Skin"));
    Frames();
  }
};

TEST_F(SkinButton, SwitchesAtOnceBeforeAnyLandingAndNeverCharges) {
  EXPECT_NEAR(EnergyManager::EnergyLeft(), 6, 0.01) << "the run itself costs 3";
  const auto skin = LevelProvider::ActiveLevel().Skin;
  GameController* before = Controller();
  EXPECT_NE(Find("PausePopup/Panel/Skin/Label")->GetComponent<engine::UiText>()->text.find("Colours"), std::string::npos);
  PressColours();
  EXPECT_NE(Controller(), before) << "the level restarted";
  EXPECT_NE(LevelProvider::ActiveLevel().Skin, skin);
  EXPECT_NEAR(EnergyManager::EnergyLeft(), 6, 0.01) << "no charge for the reload";
  // An ordinary retry still costs.
  Controller()->RetryLevel();
  Frames();
  EXPECT_NEAR(EnergyManager::EnergyLeft(), 3, 0.01);
}

TEST_F(SkinButton, AsksFirstOnceAShapeHasLanded) {
  GameController* run = Controller();
  run->DropDown();
  for (int i = 0; i < 60 * 10 && run->m_landedShapes == 0; ++i) engine::Engine::RunFrame();
  ASSERT_GT(run->m_landedShapes, 0);
  const auto skin = LevelProvider::ActiveLevel().Skin;
  PressColours();
  ASSERT_EQ(Controller(), run) << "nothing restarts without asking";
  engine::GameObject* ask = Find("ColoursPopup");
  EXPECT_TRUE(ask->activeSelf());
  EXPECT_FALSE(run->m_pausePopup->activeSelf()) << "one popup at a time";
  EXPECT_EQ(Find("ColoursPopup/Panel/Body")->GetComponent<engine::UiText>()->text, "New colours restart this level.\nRestart?");
  // "Keep playing" goes back to the pause menu with the run as it was.
  Click(Find("ColoursPopup/Panel/KeepPlaying"));
  engine::Engine::RunFrame();
  EXPECT_FALSE(ask->activeSelf());
  EXPECT_TRUE(run->m_pausePopup->activeSelf());
  EXPECT_EQ(Controller(), run);
  EXPECT_EQ(LevelProvider::ActiveLevel().Skin, skin);
  // "Restart" switches the colours and restarts, free of charge.
  Click(Find("PausePopup/Panel/Skin"));
  Click(Find("ColoursPopup/Panel/Restart"));
  Frames();
  EXPECT_NE(Controller(), run);
  EXPECT_NE(LevelProvider::ActiveLevel().Skin, skin);
  EXPECT_NEAR(EnergyManager::EnergyLeft(), 6, 0.01);
}

}  // namespace
