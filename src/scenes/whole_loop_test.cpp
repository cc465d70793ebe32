// The game's whole loop on its real scenes: main screen, map, a level, the level-end popup and the
// map again, with energy switched on after the first run of level 3 and charged from level 4.
#include <gtest/gtest.h>

#include "engine/context.h"
#include "engine/engine.h"
#include "levels/level_provider.h"
#include "levels/shipped_levels_testing.h"
#include "play/game_controller.h"
#include "presentation/art_map.h"
#include "presentation/picture_names.h"
#include "services/scene_navigator.h"
#include "presentation/sound_catalog.h"
#include "scenes/game_scene.h"
#include "scenes/ui_tap_testing.h"
#include "scenes/level_map_scene.h"
#include "scenes/scenes.h"
#include "services/energy_manager.h"
#include "services/game_settings.h"
#include "services/game_time_controller.h"

namespace {

using Assets::Scripts::Energy::EnergyManager;
using Assets::Scripts::Level::LevelProvider;

struct WholeLoop : ::testing::Test {
  engine::ScopedTestContext ctx;
  void SetUp() override {
    ctx->resources.AddText("levels", ShippedLevelFileText());
    RegisterPictureNames(ctx->resources);
    art::RegisterMapArt(ctx->resources);
    sound::RegisterSounds(ctx->resources, false);
    ctx->scenes.Register(SceneNavigator::MainScreenScene, BuildMainScreen);
    ctx->scenes.Register(SceneNavigator::SettingsScene, BuildSettingsScreen);
    ctx->scenes.Register(SceneNavigator::LevelSelectScene, scenes::BuildLevelMapScene);
    ctx->scenes.Register(SceneNavigator::GameScene, [](engine::Scene& s) { scenes::BuildGameScene(s); });
  }
  engine::GameObject* Find(const std::string& path) const {
    engine::GameObject* o = ctx->scenes.Current()->Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  void Tap(engine::GameObject* o) {
    ASSERT_NE(o, nullptr);
    TapCentreOf(*o);
  }
  GameController* Controller() const { return Find("GameController")->GetComponent<GameController>(); }
};

TEST_F(WholeLoop, MainScreenMapLevelPopupAndBackWithEnergy) {
  ctx->store->SetString("completedLevels",
                        R"({"Items":[{"LevelId":0,"PointsCollected":10,"HexesCleaned":40,"Completed":true},)"
                        R"({"LevelId":1,"PointsCollected":10,"HexesCleaned":40,"Completed":true},)"
                        R"({"LevelId":2,"PointsCollected":10,"HexesCleaned":40,"Completed":true}]})");
  ctx->scenes.LoadSceneNow(SceneNavigator::MainScreenScene);
  engine::Engine::RunFrame();
  Tap(Find("Canvas/Frame/PlayButton"));
  ASSERT_EQ(ctx->scenes.CurrentName(), SceneNavigator::LevelSelectScene);
  engine::Engine::RunFrame();
  EXPECT_FALSE(Find("Canvas/Frame/TopBar/EnergyIndicator")->activeSelf());

  // Level 3 is the newest open entry, so it is in view: tap it.
  Tap(Find("Canvas/Frame/Viewport/Map/Entries/Level 3/Header"));
  ASSERT_EQ(ctx->scenes.CurrentName(), SceneNavigator::GameScene);
  engine::Engine::RunFrame();
  GameController* c = Controller();
  ASSERT_FALSE(c->blocked());
  EXPECT_EQ(c->m_progressInfo->Level().LevelId, 3);
  EXPECT_EQ(EnergyManager::EnergyLeft(), -1);
  // The play screen readied the ads service with the game's id, in test mode in debug builds.
  const auto& ads = static_cast<engine::LocalAds&>(*ctx->services.ads);
  EXPECT_TRUE(ads.initialized);
  EXPECT_EQ(ads.gameId, Assets::Scripts::GameSettings::DefaultAndroidAdsGameId);
#ifdef NDEBUG
  EXPECT_FALSE(ads.testMode);
#else
  EXPECT_TRUE(ads.testMode);
#endif

  // Fifteen minutes of earlier play, and this run's own minute, make the rate-us popup due.
  Assets::Scripts::GameTimeController::TimeSpentInGame(Assets::Scripts::TimeSpan::FromMinutes(int64_t{15}));
  ctx.wallClock().AdvanceSeconds(60);
  c->GameOver(false);
  EXPECT_EQ(EnergyManager::EnergyLeft(), 9);
  engine::Engine::RunFrames(60 * 12);
  engine::GameObject* popup = Find("Canvas/Frame/LevelCompletePopup");
  ASSERT_TRUE(popup->activeSelf());
  EXPECT_GT(Assets::Scripts::GameTimeController::InGameSinceLastRateUsPopup(),
            Assets::Scripts::TimeSpan::FromMinutes(int64_t{15}));
  Tap(Find("Canvas/Frame/LevelCompletePopup/PopupElements/Buttons/MapButton"));
  ASSERT_EQ(ctx->scenes.CurrentName(), SceneNavigator::GameScene);
  ASSERT_TRUE(Find("Canvas/Frame/RateUsPopup")->activeSelf());
  EXPECT_EQ(Assets::Scripts::GameTimeController::InGameSinceLastRateUsPopup(), Assets::Scripts::TimeSpan::Zero());
  Tap(Find("Canvas/Frame/RateUsPopup/Panel/LaterButton"));
  ASSERT_EQ(ctx->scenes.CurrentName(), SceneNavigator::LevelSelectScene);
  engine::Engine::RunFrame();
  EXPECT_TRUE(Find("Canvas/Frame/EnergyIntroPopup")->activeSelf());
  EXPECT_EQ(Find("Canvas/Frame/TopBar/EnergyIndicator/Value")->GetComponent<engine::UiText>()->text, "9");
  EXPECT_FALSE(EnergyManager::ShowEnergyPopup());

  // Level 4 costs its start; with too little left it shows the energy popup instead.
  LevelProvider::SetActiveLevel(4);
  ctx->scenes.LoadSceneNow(SceneNavigator::GameScene);
  engine::Engine::RunFrame();
  EXPECT_FALSE(Controller()->blocked());
  EXPECT_FLOAT_EQ(EnergyManager::EnergyLeft(), 6);
  ctx->store->SetFloat(EnergyManager::energyLeftKey, 2.5f);
  ctx->scenes.LoadSceneNow(SceneNavigator::GameScene);
  engine::Engine::RunFrame();
  EXPECT_TRUE(Controller()->blocked());
  EXPECT_TRUE(Find("Canvas/Frame/EnergyPopup")->activeSelf());
  EXPECT_FLOAT_EQ(EnergyManager::EnergyLeft(), 2.5f);

  // A finished video adds 10 and starts the level again, charged.
  static_cast<engine::LocalAds&>(*ctx->services.ads).outcome = engine::ShowResult::Finished;
  Find("Canvas/Frame/EnergyPopup/Panel/VideoButton")->GetComponent<engine::UiButton>()->Click();
  engine::Engine::RunFrames(2);
  ASSERT_EQ(ctx->scenes.CurrentName(), SceneNavigator::GameScene);
  EXPECT_FALSE(Controller()->blocked());
  EXPECT_NEAR(EnergyManager::EnergyLeft(), 9.5f, 1e-3);
}

}  // namespace
