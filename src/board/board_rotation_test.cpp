// Board rotation: the angle, the contents carried along their orbits, the final orientation per
// kind, the animation's log and two rotations at once.
#include <gtest/gtest.h>

#include "board/board_fixture_testing.h"

namespace {

using C = CellTransform;

struct BoardRotationTest : BoardFixture {
  void SetUp() override { SetLevel(5); }
  engine::GameObject* Occupant(C c) { return board->GetCell(c)->CellObject(); }
  engine::SequenceHandle Rotate(bool clockwise, float duration) {
    return engine::StartSequence(parts.object, board->RotateBoard(clockwise, duration));
  }
  void ExpectOnItsCell(C c) {
    const engine::Vector3 want = c.ToWorldCoordinates(parts.object->transform().position());
    const engine::Vector3 got = Occupant(c)->transform().position();
    EXPECT_FLOAT_EQ(got.x, want.x) << c.ToString();
    EXPECT_FLOAT_EQ(got.y, want.y) << c.ToString();
  }
};

TEST_F(BoardRotationTest, ClockwiseCarriesContentsOneStep) {
  PlaceShapes({{0, -2}, {1, -3}});
  PlaceExtensions({{-1, 0}});
  engine::GameObject* shape = Occupant({0, -2});
  auto h = Rotate(true, 0.2f);
  EXPECT_EQ(board->Angle(), 60);  // recorded at once
  Frames(20);
  ASSERT_TRUE(h.Done());
  EXPECT_EQ(Occupied('S'), (Cells{{2, -2}, {3, -2}}));
  EXPECT_EQ(Occupied('E'), (Cells{{0, -1}}));
  EXPECT_EQ(Occupant({2, -2}), shape);
  ExpectOnItsCell({2, -2});
  ExpectOnItsCell({0, -1});
  EXPECT_NEAR(shape->transform().EulerZ(), 300.0f, 1e-3);  // exactly one clockwise step
  EXPECT_EQ(board->GetNormalizedAngle(), 60);
  EXPECT_TRUE(engine::Ctx().log.Contains("TotalRotationAngle - 0"));
}

// The turn moves what the cells hold when it runs, however it got there: here a piece set into a
// cell directly after the board last listed its occupied cells, and a cell emptied the same way.
TEST_F(BoardRotationTest, CarriesWhatTheCellsHoldNowHoweverItGotThere) {
  PlaceShapes({{0, -2}, {0, -3}});
  Rotate(true, 0);  // lists the occupied cells
  Frames(2);
  engine::GameObject* moved = Occupant({2, -2});
  engine::GameObject* gone = Occupant({3, -3});
  ASSERT_TRUE(moved && gone);
  board->GetCell(C{3, -3})->Clear();
  board->GetCell(C{-1, -1})->SetCellObject(gone);
  auto h = Rotate(true, 0.2f);
  Frames(20);
  ASSERT_TRUE(h.Done());
  EXPECT_EQ(Occupant({2, 0}), moved);
  EXPECT_EQ(Occupant({1, -2}), gone);
  EXPECT_EQ(At({3, 0}), '.');
  ExpectOnItsCell({2, 0});
  ExpectOnItsCell({1, -2});
}

TEST_F(BoardRotationTest, CoreStaysInFrontAtTheCentre) {
  engine::GameObject* core = Occupant({0, 0});
  Rotate(false, 0.2f);
  Frames(20);
  EXPECT_EQ(Occupant({0, 0}), core);
  EXPECT_FLOAT_EQ(core->transform().position().z, -5.0f);
  EXPECT_NEAR(core->transform().position().x, 0, 1e-6);
  EXPECT_NEAR(core->transform().EulerZ(), 60.0f, 1e-3);
  EXPECT_EQ(board->Angle(), -60);
  EXPECT_EQ(board->GetNormalizedAngle(), -60);
}

TEST_F(BoardRotationTest, SixTurnsComeBackToTheStart) {
  PlaceShapes({{1, -4}});
  for (int i = 0; i < 6; ++i) {
    Rotate(true, 0.2f);
    Frames(15);
  }
  EXPECT_EQ(board->Angle(), 360);
  EXPECT_EQ(board->GetNormalizedAngle(), 0);
  EXPECT_EQ(Occupied('S'), (Cells{{1, -4}}));
  ExpectOnItsCell({1, -4});
  const float z = Occupant({1, -4})->transform().EulerZ();
  EXPECT_TRUE(z < 1e-2f || z > 360 - 1e-2f) << z;
}

TEST_F(BoardRotationTest, LumpsKeepOnlyTheAnimatedTurn) {
  PlaceLumps({{0, -4}});
  PlaceShapes({{0, -3}});
  Rotate(true, 0.2f);
  Frames(20);
  EXPECT_EQ(Occupied('L'), (Cells{{4, -4}}));
  ExpectOnItsCell({4, -4});
  // Only what the animation applied: a step that would reach the full turn is dropped.
  const float lump = Occupant({4, -4})->transform().EulerZ();
  EXPECT_GE(lump, 300.0f - 1e-3f);
  EXPECT_LT(lump, 302.0f);
  EXPECT_NEAR(Occupant({3, -3})->transform().EulerZ(), 300.0f, 1e-3);
}

TEST_F(BoardRotationTest, AnimationTurnsAboutTheCentreAndLogsTheAngle) {
  PlaceShapes({{0, -2}});
  engine::GameObject* shape = Occupant({0, -2});
  Rotate(true, 0.2f);
  Frames(5);
  // Mid-way the shape is on the circle of radius 2, turned clockwise from straight up.
  const engine::Vector3 p = shape->transform().position();
  EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 2.0f, 1e-4);
  EXPECT_GT(p.x, 0.1f);
  EXPECT_EQ(Occupied('S'), (Cells{{0, -2}}));  // not re-keyed before the animation ends
  Frames(15);
  size_t lines = engine::Ctx().log.Count("TotalRotationAngle - ");
  EXPECT_GE(lines, 10u);
  EXPECT_LE(lines, 12u);
}

TEST_F(BoardRotationTest, FrameLongerThanTheAnimationOnlySnaps) {
  PlaceShapes({{0, -2}});
  PlaceLumps({{0, -4}});
  auto h = Rotate(false, 0.01f);
  Frames(2);
  ASSERT_TRUE(h.Done());
  EXPECT_FALSE(engine::Ctx().log.Contains("TotalRotationAngle"));
  EXPECT_EQ(Occupied('S'), (Cells{{-2, 0}}));
  EXPECT_NEAR(Occupant({-2, 0})->transform().EulerZ(), 60.0f, 1e-3);
  EXPECT_NEAR(Occupant({-4, 0})->transform().EulerZ(), 0.0f, 1e-3);  // a lump gets no turn at all
}

TEST_F(BoardRotationTest, TwoRotationsTogetherBothComplete) {
  PlaceShapes({{0, -2}, {1, -5}});
  Rotate(true, 0.2f);
  Frames(3);
  Rotate(true, 0.2f);
  EXPECT_EQ(board->Angle(), 120);
  Frames(30);
  EXPECT_EQ(Occupied('S'), (Cells{{2, 0}, {4, 1}}));
  ExpectOnItsCell({2, 0});
  ExpectOnItsCell({4, 1});
  EXPECT_NEAR(Occupant({2, 0})->transform().EulerZ(), 240.0f, 1e-3);
}

// While a turn is under way the store still holds the contents where they were: the checks for a
// falling piece must keep it off the cells they are going to as well as the ones they leave.
TEST_F(BoardRotationTest, ChecksDuringATurnSeeWhereTheContentsGo) {
  PlaceShapes({{0, -3}});  // goes to (3,-3) clockwise, then (3,0)
  auto* above = MakeShape({3, -4}, {{0, 0}, {1, 0}});  // cells (3,-4) and (4,-4)
  auto* onOld = MakeShape({0, -4}, {{0, 0}});
  auto* beside = MakeShape({3, 0}, {{0, 0}});
  EXPECT_TRUE(board->CanMoveContainer(*above, {0, 1}));
  EXPECT_TRUE(board->CanRotateShape(*above, 60));  // (1,0) turns to (0,1): cell (3,-3)
  EXPECT_FALSE(board->Turning());

  auto h = Rotate(true, 0.2f);
  Frames(2);
  ASSERT_FALSE(h.Done());
  EXPECT_TRUE(board->Turning());
  EXPECT_FALSE(board->CanMoveContainer(*above, {0, 1}));  // where the shape is going
  EXPECT_FALSE(board->CanRotateShape(*above, 60));
  EXPECT_FALSE(board->CanMoveContainer(*onOld, {0, 1}));  // where it still is
  // A second clockwise turn would carry it on to (3,0); a counter-clockwise one back to (0,-3).
  EXPECT_FALSE(board->CanRotateBoard(*beside, 60));
  EXPECT_TRUE(board->CanRotateBoard(*beside, -60));

  Frames(20);
  ASSERT_TRUE(h.Done());
  EXPECT_FALSE(board->Turning());
  EXPECT_FALSE(board->CanMoveContainer(*above, {0, 1}));
  EXPECT_TRUE(board->CanMoveContainer(*onOld, {0, 1}));
}

TEST_F(BoardRotationTest, CellsBeyondTheZoneTurnButKeepTheirCell) {
  PlaceShapes({{0, -6}});
  engine::GameObject* outside = Occupant({0, -6});
  Rotate(true, 0.2f);
  Frames(20);
  EXPECT_EQ(Occupant({0, -6}), outside);
  EXPECT_EQ(At({6, -6}), '.');
  // Animated about the centre (almost the whole step), never snapped.
  const engine::Vector3 p = outside->transform().position();
  EXPECT_GT(p.x, 4.0f);
}

TEST_F(BoardRotationTest, LevelChangesAfterTurnsLandOnTurnedCells) {
  Rotate(true, 0);
  Rotate(true, 0);
  LevelChangeStep step;
  step.Changes.push_back({{0, -2}, {}});
  step.Changes.push_back({{1, -3}, {}});
  engine::StartSequence(parts.object, board->ApplyLevelChanges({&step}, false));
  EXPECT_EQ(Occupied('E'), (Cells{{2, 0}, {2, 1}}));
}

}  // namespace
