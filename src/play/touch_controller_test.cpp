// Touch gestures on a 1080 x 1920 screen, the move parity and the ghost's row limit.
#include <gtest/gtest.h>

#include "play/game_scene_testing.h"
#include "play/touch_controller.h"

namespace {

using engine::Touch;
using engine::TouchPhase;

struct GestureTest : ::testing::Test {
  engine::ScopedTestContext ctx;
  std::string fired;
  TouchController touch;
  void SetUp() override {
    ctx->screen.width = 1080;
    ctx->screen.height = 1920;
    const int m = ctx->screen.width / 5;
    touch = TouchController([this] { fired += "R"; }, [this] { fired += "L"; }, [this] { fired += ">"; },
                            [this] { fired += "<"; }, [this] { fired += "v"; }, m, m);
  }
  void Frame(std::vector<Touch> touches) {
    ctx->input.SetTouches(std::move(touches));
    touch.TouchUpdate();
  }
  // One finger: down at `from`, then moves by each delta in turn, then up.
  std::string Gesture(engine::Vector2 from, const std::vector<engine::Vector2>& moves, int finger = 1) {
    fired.clear();
    engine::Vector2 p = from;
    Frame({{finger, TouchPhase::Began, p, {}}});
    for (const auto& d : moves) {
      p = p + d;
      Frame({{finger, TouchPhase::Moved, p, d}});
    }
    Frame({{finger, TouchPhase::Ended, p, {}}});
    return fired;
  }
};

TEST_F(GestureTest, Table) {
  EXPECT_EQ(touch.rotationGestureMagnitude, 216);
  struct Case {
    const char* name;
    engine::Vector2 from;
    std::vector<engine::Vector2> moves;
    std::string expected;
  };
  const float h = 1920;
  const std::vector<Case> cases{
      {"tap right half", {800, 0.5f * h}, {}, ">"},
      {"tap left half", {200, 0.5f * h}, {}, "<"},
      {"tap at exactly half the width moves right", {540, 0.5f * h}, {}, ">"},
      {"tap drifting 21.6 px is a tap", {800, 0.5f * h}, {{21.6f, 0}}, ">"},
      {"drifting 22 px is no tap", {800, 0.5f * h}, {{22, 0}}, ""},
      {"tap at 20 % of the height", {800, 0.2f * h}, {}, ">"},
      {"tap below 20 %", {800, 0.2f * h - 1}, {}, ""},
      {"tap at 70 %", {800, 0.7f * h}, {}, ">"},
      {"tap above 70 %", {800, 0.7f * h + 1}, {}, ""},
      {"216 px is not a swipe yet", {800, 0.5f * h}, {{-216, 0}}, ""},
      {"swipe left in the upper part turns left", {800, 0.5f * h}, {{-217, 0}}, "L"},
      {"swipe left near the bottom turns right", {800, 0.2f * h}, {{-217, 0}}, "R"},
      {"swipe right in the upper part turns right", {200, 0.5f * h}, {{217, 0}}, "R"},
      {"swipe right near the bottom turns left", {200, 0.1f * h}, {{217, 0}}, "L"},
      {"a long swipe turns once per threshold", {900, 0.5f * h}, {{-217, 0}, {-217, 0}}, "LL"},
      // A vertical swipe that drops nothing is discarded with its accumulated movement and sets
      // no action, so the release that follows counts as a tap.
      {"|dx| = |dy| is vertical and not steep: discarded", {800, 0.5f * h}, {{160, -160}}, ">"},
      {"|dx| = |dy| upwards is vertical too, no board turn", {200, 0.5f * h}, {{-160, 160}}, "<"},
      {"steep downward swipe drops", {800, 0.6f * h}, {{10, -217}}, "v"},
      {"shallow downward swipe is discarded", {800, 0.6f * h}, {{40, -217}}, ">"},
      {"upward swipe is discarded", {800, 0.3f * h}, {{0, 217}}, ">"},
  };
  for (const Case& c : cases) EXPECT_EQ(Gesture(c.from, c.moves), c.expected) << c.name;
}

TEST_F(GestureTest, ShallowSwipeRestartsAccumulation) {
  fired.clear();
  Frame({{1, TouchPhase::Began, {800, 1000}, {}}});
  Frame({{1, TouchPhase::Moved, {840, 783}, {40, -217}}});  // discarded, delta reset
  Frame({{1, TouchPhase::Moved, {840, 773}, {0, -10}}});
  Frame({{1, TouchPhase::Ended, {840, 773}, {}}});
  EXPECT_EQ(fired, ">");  // 10 px since the reset and no action: the release is a tap
}

TEST_F(GestureTest, SecondFingerIsIgnored) {
  fired.clear();
  Frame({{1, TouchPhase::Began, {800, 1000}, {}}});
  Frame({{1, TouchPhase::Moved, {583, 1000}, {-217, 0}}, {2, TouchPhase::Began, {200, 1000}, {}}});
  EXPECT_EQ(fired, "L");
  Frame({{1, TouchPhase::Stationary, {583, 1000}, {}}, {2, TouchPhase::Moved, {500, 1000}, {300, 0}}});
  Frame({{1, TouchPhase::Stationary, {583, 1000}, {}}, {2, TouchPhase::Ended, {500, 1000}, {}}});
  EXPECT_EQ(fired, "L");
  Frame({{1, TouchPhase::Ended, {583, 1000}, {}}});
  EXPECT_EQ(fired, "L");  // after a swipe the release is no tap
  EXPECT_EQ(touch.activeFingerId, -1);
}

struct ActionTest : ::testing::Test, GameTestScene {};

// From column 0 a move right uses (1,-1) and from columns -1 and 1 (1,0); the parity test takes
// |X| for both directions.
TEST_F(ActionTest, MoveParity) {
  Start({.id = 3});
  controller->m_disableAutoRotation = true;
  SetFalling({0, -12}, {{0, 0}});
  controller->MoveRight();
  EXPECT_EQ(controller->m_activeShape->Coords(), CellTransform(1, -13));
  controller->MoveLeft();
  EXPECT_EQ(controller->m_activeShape->Coords(), CellTransform(0, -13));  // right, left: one row higher
  controller->MoveLeft();
  EXPECT_EQ(controller->m_activeShape->Coords(), CellTransform(-1, -12));
  controller->MoveRight();
  EXPECT_EQ(controller->m_activeShape->Coords(), CellTransform(0, -12));
  SetFalling({-1, -12}, {{0, 0}});
  controller->MoveRight();
  EXPECT_EQ(controller->m_activeShape->Coords(), CellTransform(0, -12));
}

TEST_F(ActionTest, RefusedWhilePausedOrWithoutTheirFlag) {
  Start({.id = 3});
  controller->m_disableAutoRotation = true;
  SetFalling({0, -12}, {{0, 0}, {0, 1}});
  int moves = 0;
  controller->OnShapeMoveRight.Subscribe([&] { ++moves; });
  controller->StateSettings = GameStateSettings::All & ~GameStateSettings::AbleToMoveShapeRight;
  controller->MoveRight();
  EXPECT_EQ(moves, 0);
  controller->StateSettings = GameStateSettings::All;
  controller->m_pause = true;
  controller->MoveRight();
  controller->DropDown();
  EXPECT_EQ(moves, 0);
  EXPECT_FALSE(controller->m_dropShape);
  // The rotate button while paused: sound, no more automatic rotation, but no turn.
  controller->m_disableAutoRotation = false;
  int rotations = 0;
  controller->OnShapeManualRotate.Subscribe([&] { ++rotations; });
  controller->UserRotateShape();
  EXPECT_EQ(rotations, 1);
  EXPECT_TRUE(controller->m_disableAutoRotation);
  EXPECT_EQ(controller->m_activeShape->Elements()[1]->Ydelta, 1);
}

// With no automatic rotation to rebuild it, the ghost still follows a turned board: it shows where
// the piece lands now, not where it would have landed before the turn.
TEST_F(ActionTest, TheGhostFollowsATurnedBoard) {
  Start({.id = 3, .zone = 5});
  controller->m_disableAutoRotation = true;
  // No rebuild at the fall steps either, so only the turn's own can move the ghost.
  controller->StateSettings = GameStateSettings::All & ~GameStateSettings::ShowGhost;
  PlaceShapes({{0, -1}});
  SetFalling({0, -12}, {{0, 0}});
  ASSERT_EQ(controller->m_ghostShape->Coords(), CellTransform(0, -2));  // on the shape above the core
  controller->TryRotateBoard(true);
  ASSERT_TRUE(RunUntil([&] { return !controller->BoardRotating(); }, 200));
  ASSERT_NE(controller->m_ghostShape, nullptr);
  EXPECT_EQ(controller->m_ghostShape->Coords(), CellTransform(0, -1)) << "the shape turned away: the piece lands on the core";
}

// A piece passing beside the core: its ghost stops with its origin on row GameZoneSize.
TEST_F(ActionTest, GhostRowLimit) {
  Start({.id = 3, .zone = 5});
  controller->m_disableAutoRotation = true;
  SetFalling({3, -12}, {{0, 0}});
  ASSERT_NE(controller->m_ghostShape, nullptr);
  EXPECT_EQ(controller->m_ghostShape->Coords(), CellTransform(3, 5));
  SetFalling({0, -12}, {{0, 0}});
  EXPECT_EQ(controller->m_ghostShape->Coords(), CellTransform(0, -1));  // on the core
}

TEST_F(ActionTest, BoardTurnWithoutAFallingPieceAlwaysTurns) {
  Start({.id = 3});
  engine::Destroy(controller->m_activeShape->gameObject());
  controller->m_activeShape = nullptr;
  int events = 0;
  controller->OnMapRotateLeft.Subscribe([&] { ++events; });
  controller->TryRotateBoard(false);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(board->Angle(), -60);
}

}  // namespace
