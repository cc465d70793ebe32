// Automatic rotation: the chooser's preferences and the controller's use of it.
#include <gtest/gtest.h>

#include "play/best_rotation_identifier.h"
#include "play/game_scene_testing.h"
#include "services/settings_controller.h"

namespace {

using Assets::Scripts::BestRotationIdentifier;
using Cells = GameTestScene::Cells;
using Step = GameTestScene::Step;

struct RotationTest : ::testing::Test, GameTestScene {
  void Begin() {
    Start({.id = 5, .zone = 7, .steps = {Step{}, Step{500, {}}}});
    controller->m_disableAutoRotation = true;
  }
  int Best(const Cells* differ = nullptr) {
    return BestRotationIdentifier::IdentifyBestRotationAngle(*controller->m_activeShape, *board, {0, 1}, differ);
  }
  Cells Deltas() const {
    Cells out;
    for (const Element* e : controller->m_activeShape->Elements()) out.emplace_back(e->Xdelta, e->Ydelta);
    return out;
  }
};

// A pair that can only turn onto the cells of a gap in ring 1 completes the circle: it wins over
// the present orientation, which touches more of the board.
TEST_F(RotationTest, CompletingACircleWins) {
  Begin();
  PlaceShapes(Ring(1, {{0, -1}, {1, -1}}));
  SetFalling({0, -10}, {{0, 0}, {0, 1}});
  engine::Ctx().log.Clear();
  EXPECT_EQ(Best(), 300);
  EXPECT_TRUE(engine::Ctx().log.Contains("Best completing circle!"));
}

TEST_F(RotationTest, SymmetricShapeKeepsItsOrientation) {
  Begin();
  SetFalling({0, -10}, {{0, 0}});
  EXPECT_EQ(Best(), 0);
}

TEST_F(RotationTest, OnlyThePresentOrientationAllowed) {
  Begin();
  const CellTransform at{2, -12};
  Cells blockers;
  for (const auto& n : at.GetNeighbours())
    if (n != at + CellTransform(0, 1)) blockers.push_back(n);
  PlaceShapes(blockers);
  SetFalling(at, {{0, 0}, {0, 1}});
  EXPECT_EQ(Best(), 0);
}

// Every orientation would put the piece back where it came from: none is possible.
TEST_F(RotationTest, AllSkippedGivesMinusOne) {
  Begin();
  SetFalling({0, -10}, {{0, 0}});
  const Cells same{{0, -10}};
  EXPECT_EQ(Best(&same), -1);
  // After a move the orientation that covers exactly the cells just left is never chosen.
  PlaceShapes(Ring(1, {{0, -1}, {1, -1}}));
  SetFalling({0, -10}, {{0, 0}, {1, 0}});
  const Cells left{{0, -10}, {1, -10}};
  const int angle = Best(&left);
  EXPECT_NE(angle, 0);
  EXPECT_NE(angle, -1);
}

TEST_F(RotationTest, ControllerTurnsNewShapesUnlessSwitchedOff) {
  Begin();
  PlaceShapes(Ring(1, {{0, -1}, {1, -1}}));
  SetFalling({0, -10}, {{0, 0}, {0, 1}});
  controller->m_disableAutoRotation = false;
  controller->BestRotationForFallingShape(std::nullopt);
  EXPECT_EQ(Deltas(), (Cells{{0, 0}, {1, 0}}));
  // After the player's own turn the chooser leaves the piece alone.
  controller->UserRotateShape();
  const Cells turned = Deltas();
  controller->BestRotationForFallingShape(std::nullopt);
  EXPECT_EQ(Deltas(), turned);
  // The landing gives the settings value back.
  EXPECT_TRUE(controller->m_disableAutoRotation);
}

TEST(RotationSettings, SwitchedOffInSettingsMovesKeepTheOrientation) {
  GameTestScene scene;
  Assets::Scripts::SettingsController::SetAutoRotation(false);
  scene.Start({.id = 5, .zone = 7, .steps = {Step{}, Step{500, {}}}});
  EXPECT_TRUE(scene.controller->m_autoRotationDisabledInSettings);
  EXPECT_TRUE(scene.controller->m_disableAutoRotation);
  scene.PlaceShapes(GameTestScene::Ring(1, {{0, -1}, {1, -1}}));
  scene.SetFalling({1, -10}, {{0, 0}, {0, 1}});
  scene.controller->MoveLeft();
  const auto es = scene.controller->m_activeShape->Elements();
  EXPECT_EQ(CellTransform(es[1]->Xdelta, es[1]->Ydelta), CellTransform(0, 1));
}

}  // namespace
