// The bot plays a short level to its end through the player's actions, and its search prefers a
// landing that completes a circle.
#include <gtest/gtest.h>

#include "play/autoplayer.h"
#include "play/game_test_scene.h"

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
