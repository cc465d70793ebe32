// What the player feels and sees of a run besides the board: vibrations on landings, collapses
// and the end, none with the switch off; and reduced motion's quicker board turns and calm booms.
#include <gtest/gtest.h>

#include <algorithm>

#include "play/autoplayer.h"
#include "play/game_scene_testing.h"
#include "presentation/effects.h"
#include "presentation/haptic_feedback.h"
#include "services/settings_controller.h"

namespace {

using Assets::Scripts::SettingsController;
using Step = GameTestScene::Step;

// Lets the bot play a whole level and returns the vibrations recorded on the way.
std::vector<std::vector<int>> PlayedWhileTheBotWins(bool hapticsOn) {
  GameTestScene scene(4);
  SettingsController::SetHaptics(hapticsOn);
  scene.Start({.id = 3, .zone = 6, .steps = {Step{}, Step{12, {{2, 0}, {-2, 2}}}}});
  Autoplayer bot(*scene.controller, scene.parts.bombs);
  // The cap is 36000 frames, ten minutes at 60 frames a second. A run that gets stuck leaves the
  // loop there and fails the levelWon check below.
  for (int f = 0; f < 60 * 60 * 10 && !scene.controller->gameOver(); ++f) {
    bot.Step();
    scene.Frames(1);
  }
  EXPECT_TRUE(scene.controller->levelWon());
  // The list is copied out, because the recorder belongs to the scene's context and the scene ends
  // with this function. The cast relies on the test scene installing a RecordingHaptics.
  return static_cast<engine::RecordingHaptics&>(*engine::Ctx().services.haptics).played;
}

TEST(FeedbackTest, VibratesOnLandingsCollapsesAndTheWinUnlessSwitchedOff) {
  const auto played = PlayedWhileTheBotWins(true);
  ASSERT_FALSE(played.empty());
  EXPECT_GT(std::count(played.begin(), played.end(), haptics::Landing), 3);
  EXPECT_GE(std::count(played.begin(), played.end(), haptics::RingCollapse), 1);
  // GameOver lets a run end once, so the win pattern is expected exactly once, and as the last
  // vibration.
  EXPECT_EQ(std::count(played.begin(), played.end(), haptics::LevelWon), 1);
  EXPECT_EQ(played.back(), haptics::LevelWon);
  // A collapse is felt longer than a landing, and the end is a pattern.
  EXPECT_GT(haptics::RingCollapse[0], haptics::Landing[0]);
  EXPECT_GT(haptics::LevelWon.size(), 1u);
  // The same level and scene seed with the switch off must leave the record empty.
  EXPECT_TRUE(PlayedWhileTheBotWins(false).empty());
}

// Frames one clockwise board turn takes.
int TurnFrames(bool reduced) {
  GameTestScene scene;
  SettingsController::SetReducedMotion(reduced);
  scene.Start({.id = 3, .zone = 6, .steps = {Step{}, Step{500, {}}}});
  scene.controller->TryRotateBoard(true);
  int frames = 0;
  // The cap of 600 frames keeps a turn that never finishes from hanging the test.
  while (scene.controller->BoardRotating() && frames < 600) {
    scene.Frames(1);
    ++frames;
  }
  return frames;
}

TEST(FeedbackTest, ReducedMotionTurnsTheBoardQuicklyAndCalmsTheBooms) {
  const int normal = TurnFrames(false), calm = TurnFrames(true);
  // A normal turn lasts 0.2 s, about 12 frames, and the bound of 11 allows for one frame of
  // rounding. A calm turn lasts 0.1 s, about 6 frames, against a limit of 12 / 2 + 1 = 7.
  EXPECT_GE(normal, 11);
  EXPECT_LE(calm, normal / 2 + 1);
  // Zero frames would mean that the turn never started, which the upper bound alone would accept.
  EXPECT_GT(calm, 0);

  GameTestScene scene;
  scene.Start({.id = 3, .zone = 6, .steps = {Step{}, Step{500, {}}}});
  scene.PlaceShapes(GameTestScene::Ring(1, {}));
  const auto ring = CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(1);
  // Reduces the prepared booms to their animation paths, so that the full and the calm launch can
  // be compared.
  auto controllersOf = [&](const std::vector<Effects::PreparedBoom>& booms) {
    std::vector<std::string> paths;
    for (const auto& [cell, animator, timer] : booms) paths.push_back(animator->runtimeAnimatorController->path);
    return paths;
  };
  const auto full = controllersOf(Effects::LaunchBoomAnimation(ring, *scene.controller->m_board,
                                                               scene.controller->m_boomTemplate, true));
  ASSERT_EQ(full.size(), ring.size());
  EXPECT_EQ(full[0], Effects::BoomControllerPath(1, false));
  // The setting is switched between two launches in one scene: the choice of animation must follow
  // it at launch, not at scene start.
  SettingsController::SetReducedMotion(true);
  for (const std::string& path : controllersOf(Effects::LaunchBoomAnimation(ring, *scene.controller->m_board,
                                                                            scene.controller->m_boomTemplate, true)))
    EXPECT_EQ(path, Effects::CalmBoomControllerPath(1));
  EXPECT_EQ(Effects::BombExplosionPath(), Effects::BombExplosionCalmController);
}

}  // namespace
