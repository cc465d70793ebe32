// Scoring, stars, the landing's result record and the skip test.
#include <gtest/gtest.h>

#include "board/board_fixture_testing.h"
#include "play/game_progress_info.h"

namespace {

// Checks the run record through its public methods: points per circle, the event raised once a
// landing ends, star thresholds, bomb spending and the skip test. The first four tests build a
// record on a default level description and need no board. The skip test takes its pieces from a
// board fixture, because the method reads elements from a container's object tree.
GameProgressInfo Fresh() { return GameProgressInfo(std::make_shared<Assets::Scripts::Level::LevelDescription>()); }

TEST(GameProgressInfoTest, ScoringTable) {
  struct Case {
    int radius, elements, lumps, points;
  };
  // Expected points are truncated, not rounded: radius 1 with 5 elements is 100 / 1.5 * 5 = 333.3,
  // so 333. A fresh record per case keeps the sums from adding up.
  for (const Case c : {Case{1, 6, 0, 400}, Case{2, 12, 0, 1600}, Case{2, 12, 1, 2000}, Case{1, 5, 0, 333},
                       Case{10, 60, 45, 129999}, Case{3, 18, 0, 3600}}) {
    GameProgressInfo p = Fresh();
    p.CleanedCircle(c.radius, c.elements, c.lumps);
    EXPECT_EQ(p.CleanedCircleSum(), c.points) << c.radius << " " << c.elements << " " << c.lumps;
    EXPECT_EQ(p.TotalElementsCleaned(), c.elements);
  }
}

TEST(GameProgressInfoTest, OneResultPerLandingAndNoneWithoutCircles) {
  GameProgressInfo p = Fresh();
  std::vector<UserActionResult> seen;
  p.OnUserActionResult.Subscribe([&](const GameProgressInfo&, const UserActionResultEventArgs& e) { seen.push_back(e.Result); });
  // A landing that clears no circle is closed silently, so the subscriber must have seen nothing.
  p.NewUserActionResult();
  p.FinishUserActionResult();
  EXPECT_TRUE(seen.empty());
  p.NewUserActionResult();
  p.CleanedCircle(2, 12, 1);
  p.CleanedCircle(1, 6, 0);
  p.FinishUserActionResult();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].CirclesCleared, 2);
  EXPECT_EQ(seen[0].ElementsCleared, 18);
  EXPECT_EQ(seen[0].LumpsCleared, 1);
  // Both circles add to the same record: 2000 for radius 2 with a lump plus 400 for radius 1.
  EXPECT_EQ(seen[0].ActionScore, 2400);
  EXPECT_FALSE(p.CurrentResult().has_value());
}

// Each threshold is tried at its exact value and one point above, since only the latter earns the
// star.
TEST(GameProgressInfoTest, StarsAreStrictAndNeedACompletedRun) {
  const GoldStarsDetail t{1000, 2000};
  EXPECT_EQ(GameProgressInfo::Stars(false, 5000, t), 0);
  EXPECT_EQ(GameProgressInfo::Stars(true, 1000, t), 1);
  EXPECT_EQ(GameProgressInfo::Stars(true, 1001, t), 2);
  EXPECT_EQ(GameProgressInfo::Stars(true, 2000, t), 2);
  EXPECT_EQ(GameProgressInfo::Stars(true, 2001, t), 3);
}

TEST(GameProgressInfoTest, UseBombSpendsAndRefusesWhenNoneLeft) {
  GameProgressInfo p = Fresh();
  int skipped = 0;
  p.OnShapeSkipped.Subscribe([&](const GameProgressInfo&) { ++skipped; });
  EXPECT_EQ(p.BombsCanUse(), 1);
  p.UseBomb();
  EXPECT_EQ(p.BombsCanUse(), 0);
  EXPECT_EQ(skipped, 1);
  // The catch block checks the message text as well as the type; FAIL covers the case where
  // nothing is thrown.
  try {
    p.UseBomb();
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "No elements left to skip!");
  }
  p.AddBombsToUse(1);
  EXPECT_EQ(p.BombsCanUse(), 1);
}

struct SkipTest : BoardFixture {};

TEST_F(SkipTest, FarSideOfAZoneOfSeven) {
  GameProgressInfo p = Fresh();
  struct Case {
    CellTransform cell;
    bool out;
  };
  // Cells (0, 7) and (-7, 7) lie on the Y line and still count as inside. (0, -20) is far away but
  // on the opposite side, which the test does not catch.
  for (const Case c : {Case{{0, 8}, true}, Case{{3, 5}, true}, Case{{-7, 7}, false}, Case{{8, -1}, false},
                       Case{{0, -20}, false}, Case{{0, 7}, false}}) {
    ElementContainer* piece = MakeShape(c.cell, {{0, 0}});
    EXPECT_EQ(p.TryingToSkipElement(*piece, 0, 7), c.out) << c.cell.ToString();
    // Size 0 puts the three lines at 0, where OutOfScope gives no answer, so no piece is skipped.
    EXPECT_FALSE(p.TryingToSkipElement(*piece, 0, 0));
  }
}

}  // namespace
