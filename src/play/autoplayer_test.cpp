// The bot plays a short level to its end through the player's actions, and its search prefers a
// landing that completes a circle.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "play/autoplayer.h"
#include "levels/shipped_levels_testing.h"
#include "play/game_scene_testing.h"

namespace {

using Step = GameTestScene::Step;

TEST(AutoplayerTest, PlaysASimpleLevelToItsWin) {
  GameTestScene scene(4);
  scene.Start({.id = 3, .zone = 6, .steps = {Step{}, Step{12, {{2, 0}, {-2, 2}}}}});
  Autoplayer bot(*scene.controller, scene.parts.bombs);
  int landings = 0;
  scene.controller->OnShapeLanded.Subscribe([&] { ++landings; });
  for (int f = 0; f < 60 * 60 * 10 && !scene.controller->gameOver(); ++f) {
    bot.Step();
    scene.Frames(1);
  }
  EXPECT_TRUE(scene.controller->levelWon()) << landings << " landings";
  EXPECT_GT(scene.controller->m_progressInfo->TotalElementsCleaned(), 12);
}

// The guided first two levels: the bot answers the welcome popup and takes the one action the
// guide allows at each point, the bomb included, until the level is won.
TEST(AutoplayerTest, PlaysTheGuidedLevels) {
  const std::string text = ShippedLevelFileText();
  for (const int level : {0, 1}) {
    GameTestScene scene(2);
    engine::Ctx().resources.AddText("levels", text);
    Assets::Scripts::Level::LevelProvider::SetActiveLevel(level);
    scene.parts = scenes::BuildGameScene(*engine::Ctx().scenes.Current());
    GameController& c = *scene.parts.controller;
    Autoplayer bot(c, scene.parts.bombs);
    int frames = 0;
    for (; frames < 60 * 60 * 10 && !c.gameOver(); ++frames) {
      bot.Step();
      scene.Frames(1);
    }
    EXPECT_TRUE(c.levelWon()) << "level " << level << " after " << frames << " frames";
    if (level == 1) {
      EXPECT_EQ(bot.bombsPressed, 1);
    }
  }
}

TEST(AutoplayerTest, ChoosesTheLandingThatCompletesARing) {
  GameTestScene scene;
  scene.Start({.id = 3, .zone = 6, .steps = {Step{}, Step{500, {}}}});
  scene.PlaceShapes(GameTestScene::Ring(1, {{-1, 1}, {-1, 0}}));
  scene.SetFalling({2, -12}, {{0, 0}, {0, 1}});
  Autoplayer bot(*scene.controller, nullptr);
  const Autoplayer::Plan plan = bot.Choose();
  EXPECT_TRUE(plan.safe);
  EXPECT_EQ(plan.circles, 1);
}

}  // namespace
