// Isolated cells: the straight line to the zone edge, the isolation search, and the fill rule.
#include <gtest/gtest.h>

#include "board/board_fixture_testing.h"

namespace {

using Cells = BoardTestScene::Cells;

struct IsolatedTest : BoardFixture {
  // Shape elements in every cell of radius 1..maxRadius except `holes`.
  void FillAllBut(int maxRadius, const Cells& holes) {
    Cells cells;
    // Starts at radius 1 because the centre cell holds the core, and placing a shape on any
    // occupant but a lump raises.
    for (int r = 1; r <= maxRadius; ++r)
      for (const auto& c : CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(r))
        if (std::find(holes.begin(), holes.end(), c) == holes.end()) cells.push_back(c);
    PlaceShapes(cells);
  }
  bool Isolated(CellTransform c, const MovePlan& plan = {}) const {
    // A fresh set for each call: the search skips cells already in it, so marks left by an earlier
    // search would close paths.
    std::unordered_set<CellTransform> visited;
    return board->WillBeIsolated(c, plan, visited);
  }
};

TEST_F(IsolatedTest, EdgeCellIsNeverIsolatedAndAlwaysReachable) {
  SetLevel(3);
  // The hole has radius 3, equal to the zone size, so both checks succeed on the cell itself,
  // whatever fills ring 4.
  FillAllBut(4, {{0, -3}});
  EXPECT_FALSE(Isolated({0, -3}));
  EXPECT_TRUE(board->CanBeFilledDirectly({0, -3}));
  EXPECT_FALSE(board->NeedsFilling({0, -3}));
}

TEST_F(IsolatedTest, EnclosedCellIsIsolatedAndUnreachable) {
  SetLevel(7);
  FillAllBut(2, {{0, -1}});
  EXPECT_TRUE(Isolated({0, -1}));
  EXPECT_FALSE(board->CanBeFilledDirectly({0, -1}));
  EXPECT_TRUE(board->NeedsFilling({0, -1}));
}

TEST_F(IsolatedTest, LumpLetsTheLineThroughButBlocksTheSearch) {
  SetLevel(5);
  FillAllBut(4, {{0, -1}, {0, -2}, {0, -3}, {0, -4}});
  PlaceLumps({{0, -3}});
  // The line along (0,-1) passes the lump in (0,-3) and arrives at (0,-5), whose radius equals the
  // zone size 5. The search counts the lump as occupied and finds just (0,-1) and (0,-2), so the
  // cell is filled although a straight line reaches it.
  EXPECT_TRUE(board->CanBeFilledDirectly({0, -1}));
  EXPECT_TRUE(Isolated({0, -1}));
  EXPECT_TRUE(board->NeedsFilling({0, -1}));

  board->DestroyElement({0, -3});
  PlaceExtensions({{0, -3}});
  EXPECT_FALSE(board->CanBeFilledDirectly({0, -1}));
  EXPECT_FALSE(board->CanReachEndOfGameZone({0, -1}, {0, -1}));
}

TEST_F(IsolatedTest, EnclosedPocketOfTwoCellsIsIsolated) {
  SetLevel(7);
  FillAllBut(3, {{0, -1}, {0, -2}});
  EXPECT_TRUE(Isolated({0, -1}));
  EXPECT_TRUE(Isolated({0, -2}));
  EXPECT_TRUE(board->NeedsFilling({0, -2}));
}

TEST_F(IsolatedTest, WindingPathToTheEdgeIsNotIsolatedButStillFilled) {
  SetLevel(4);
  // The way out steps through these four holes into the empty ring 4. The straight line along
  // (1,-1) stops at the shape in (2,-3), and having no free line is enough for NeedsFilling.
  FillAllBut(3, {{0, -1}, {1, -2}, {2, -2}, {3, -3}});
  EXPECT_FALSE(Isolated({0, -1}));
  EXPECT_FALSE(board->CanBeFilledDirectly({0, -1}));
  EXPECT_TRUE(board->NeedsFilling({0, -1}));
}

TEST_F(IsolatedTest, PlannedMovesOpenAndCloseThePath) {
  SetLevel(3);
  FillAllBut(2, {{0, -1}});
  EXPECT_TRUE(Isolated({0, -1}));
  MovePlan away;
  away.InsertOrReplace({0, -2}, OffsetInfo({1, 0}));
  EXPECT_FALSE(Isolated({0, -1}, away));  // (0,-2) leaves and opens the way out
  MovePlan refilled = away;
  // (-1,-1) drops into (0,-2) and closes it; the way out now runs through (-1,-1)'s own cell.
  refilled.InsertOrReplace({-1, -1}, OffsetInfo({1, -1}));
  EXPECT_FALSE(board->WillNotBeFilledByNeighbours({0, -2}, refilled));
  EXPECT_FALSE(Isolated({0, -1}, refilled));
  // Nothing lies in (0,-3): the refill check reads just the plan, where (0,-3) + (0,1) lands on
  // (0,-2).
  MovePlan closed;
  closed.InsertOrReplace({0, -2}, OffsetInfo({0, -1}));  // planned away ...
  closed.InsertOrReplace({0, -3}, OffsetInfo({0, 1}));   // ... and taken again from outside
  EXPECT_TRUE(Isolated({0, -1}, closed));
}

TEST_F(IsolatedTest, OccupiedOrOffBoardCellsAreNotFilled) {
  SetLevel(7);
  FillAllBut(2, {});
  EXPECT_FALSE(board->NeedsFilling({0, -1}));
  // x = 100 is outside the store, so there is no cell to fill.
  EXPECT_FALSE(board->NeedsFilling({100, 0}));
  EXPECT_FALSE(board->CanReachEndOfGameZone({0, -3}, {0, 0}));  // a zero step never arrives
}

}  // namespace
