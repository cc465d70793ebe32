// Complete rings: what counts as a circle, the clockwise order of a ring's elements, and what a
// collapse removes.
#include <gtest/gtest.h>

#include "board/board_fixture_testing.h"
#include "board/collapse_signal.h"

namespace {

using Cells = BoardTestScene::Cells;

// Walks the cells at distance r from the core, so a test can fill a whole ring: 6 cells for ring
// 1, 12 for ring 2.
Cells Ring(int r) { return CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(r); }

// The list is taken by value, so the caller's copy stays whole. The cell must be in it, because
// erasing at end() is undefined.
Cells Without(Cells cells, CellTransform c) {
  cells.erase(std::find(cells.begin(), cells.end(), c));
  return cells;
}

struct CirclesTest : BoardFixture {
  void SetUp() override { SetLevel(7); }
};

TEST_F(CirclesTest, EmptyBoardHasNoCircle) { EXPECT_TRUE(board->CirclesToCollapse().empty()); }

// Six extensions pass the count of filled cells, but the ring's flag is set by a shape element
// alone.
TEST_F(CirclesTest, RingOfExtensionsIsNoCircleUntilOneShapeJoinsIt) {
  PlaceExtensions(Without(Ring(1), {0, -1}));
  PlaceExtensions({{0, -1}});
  EXPECT_TRUE(board->CirclesToCollapse().empty());
  // The cell is emptied first, so the shape takes the extension's place and the ring still counts
  // 6 filled cells of 6.
  board->DestroyElement({0, -1});
  PlaceShapes({{0, -1}});
  EXPECT_EQ(board->CirclesToCollapse(), std::vector<int>{1});
}

// With 11 of ring 2's 12 cells filled the counts differ; the lump brings them level, and the
// shapes have already set the flag.
TEST_F(CirclesTest, LumpCountsAsFilledButAnEmptyCellDoesNot) {
  PlaceShapes(Without(Ring(2), {2, -1}));
  EXPECT_TRUE(board->CirclesToCollapse().empty());
  PlaceLumps({{2, -1}});
  EXPECT_EQ(board->CirclesToCollapse(), std::vector<int>{2});
}

// Ring 3 is placed before ring 2 to show that the result follows the radius and not the order of
// placing. Ring 5 drops out for its one empty cell.
TEST_F(CirclesTest, SeveralCirclesAscending) {
  PlaceShapes(Ring(3));
  PlaceShapes(Ring(2));
  PlaceShapes(Without(Ring(5), {0, 5}));
  EXPECT_EQ(board->CirclesToCollapse(), (std::vector<int>{2, 3}));
}

TEST_F(CirclesTest, OuterCircleFirstThenTheInnerOneStillComplete) {
  // As the landing handles them: 3 first; ring 4 falls into ring 3, and ring 2 stays complete.
  PlaceShapes(Ring(2));
  PlaceShapes(Ring(3));
  PlaceShapes({{0, -4}});
  ASSERT_EQ(board->CirclesToCollapse(), (std::vector<int>{2, 3}));
  CollapseSignal signal;
  signal.Set();
  engine::StartSequence(parts.object, board->CompressHigher(3, signal));
  EXPECT_EQ(At({0, -3}), 'S');
  EXPECT_EQ(At({0, -4}), '.');
  EXPECT_EQ(board->CirclesToCollapse(), std::vector<int>{2});
  // The wait in the first collapse used the signal up, so the second needs it set again.
  signal.Set();
  engine::StartSequence(parts.object, board->CompressHigher(2, signal));
  EXPECT_EQ(At({0, -2}), 'S');  // the lone element keeps falling in
  EXPECT_EQ(Occupied('S'), (Cells{{0, -2}}));
  EXPECT_TRUE(board->CirclesToCollapse().empty());
}

TEST_F(CirclesTest, RingElementsRunClockwiseFromStraightUp) {
  PlaceShapes(Ring(1));
  std::vector<CellTransform> order;
  for (Element* e : board->GetElementsOnRadius(1)) {
    for (const auto& [c, cell] : board->Cells())
      if (cell.GetElement() == e) order.push_back(c);
  }
  // Store order would begin at (-1, 0), the lowest X, so this list can only come from the sort by
  // bearing.
  EXPECT_EQ(order, (Cells{{0, -1}, {1, -1}, {1, 0}, {0, 1}, {-1, 1}, {-1, 0}}));
}

TEST_F(CirclesTest, RingElementsSkipExtensionsAndLumps) {
  PlaceShapes({{0, -2}, {2, 0}});
  PlaceExtensions({{2, -2}});
  PlaceLumps({{1, -2}});
  EXPECT_EQ(board->GetElementsOnRadius(2).size(), 2u);
}

// The expected list is gathered by walking Cells(), which gives it store order: 12 cells less the
// extension and the lump. The shape at (0, -3) lies on ring 3 and must survive.
TEST_F(CirclesTest, CollapseRemovesOnlyShapesAndReportsCellsInStoreOrder) {
  PlaceShapes(Without(Without(Ring(2), {2, -1}), {-1, 2}));
  PlaceExtensions({{2, -1}});
  PlaceLumps({{-1, 2}});
  PlaceShapes({{0, -3}});
  const Cells emptied = board->CollapseCircle(2);
  Cells expected;
  for (const auto& [c, cell] : board->Cells())
    if (c.GetCircleRadius() == 2 && c != CellTransform(2, -1) && c != CellTransform(-1, 2)) expected.push_back(c);
  EXPECT_EQ(emptied, expected);
  EXPECT_EQ(At({2, -1}), 'E');
  EXPECT_EQ(At({-1, 2}), 'L');
  EXPECT_EQ(At({0, -3}), 'S');
  EXPECT_EQ(Occupied('S').size(), 1u);
}

}  // namespace
