// Compression rules and their application: single moves and pushes, who fills a cell, how a
// move propagates, chains and cycles of moves, and the compression sequence with its signal.
#include <gtest/gtest.h>

#include "board/board_fixture_testing.h"
#include "board/random_board_testing.h"
#include "engine/context.h"

namespace {

using Cells = BoardTestScene::Cells;
// One step towards the core for a cell straight above it: (0, -3) on ring 3 goes to (0, -2) on
// ring 2.
const CellTransform Down{0, 1};

struct CompressTest : BoardFixture {
  void SetUp() override { SetLevel(7); }
  // The cell must be on the board, since GetCell gives null elsewhere and the result is used
  // unchecked. Comparing these pointers tells which occupant moved, where a cell's letter would
  // show only its kind.
  engine::GameObject* ObjectAt(CellTransform c) const { return board->GetCell(c)->CellObject(); }
  // Entries go in one by one in the order written; a repeated cell would replace its earlier
  // entry. One test below reads the front entry, so the order matters.
  MovePlan Plan(std::initializer_list<std::pair<CellTransform, OffsetInfo>> entries) const {
    MovePlan p;
    for (const auto& [k, v] : entries) p.InsertOrReplace(k, v);
    return p;
  }
};

TEST_F(CompressTest, MoveIntoFixedOrMissingCellIsImpossible) {
  PlaceShapes({{0, -3}, {0, -5}, {0, -4}});
  PlaceExtensions({{0, -2}});
  PlaceLumps({{1, -4}});
  MovePlan plan;
  EXPECT_FALSE(board->IsOffsetPossible({0, -3}, Down, plan, 0, false));             // extension
  EXPECT_FALSE(board->IsOffsetPossible({0, -4}, {1, 0}, plan, 0, false));           // lump
  EXPECT_FALSE(board->IsOffsetPossible({0, -5}, Down, plan, 0, false));              // run ends in extension
  EXPECT_FALSE(board->IsOffsetPossible({12, -20}, {1, 0}, plan, 0, false));          // off the board
  // A push is recorded only after the rest of the run has proved possible. The run from (0, -5)
  // fails at its far end, so neither (0, -4) nor (0, -3) was entered.
  EXPECT_TRUE(plan.empty());
}

// The check recurses with priority + 1 and records on the way back, far end first. Called with 2,
// it enters (0, -2) with 3 and then (0, -3) with 2. The starting cell (0, -4) is not entered; that
// is left to the caller.
TEST_F(CompressTest, PushMovesStraightRunWithCallersPriority) {
  PlaceShapes({{0, -4}, {0, -3}, {0, -2}});
  MovePlan plan;
  EXPECT_TRUE(board->IsOffsetPossible({0, -4}, Down, plan, 2, false));
  EXPECT_EQ(plan, Plan({{{0, -2}, OffsetInfo(Down, 3)}, {{0, -3}, OffsetInfo(Down, 2)}}));
}

// The run would end in (0, -1), which is empty now but is the target of a planned move. The
// refusal comes back through the recursion before (0, -2) is entered, so the plan keeps its single
// entry.
TEST_F(CompressTest, PushRefusedWhenSomeoneElseFillsTheEnd) {
  PlaceShapes({{0, -3}, {0, -2}, {1, -2}});
  MovePlan plan = Plan({{{1, -2}, OffsetInfo({-1, 1})}});  // (1,-2) drops into (0,-1)
  EXPECT_FALSE(board->IsOffsetPossible({0, -3}, Down, plan, 0, false));
  EXPECT_EQ(plan.size(), 1u);
}

TEST_F(CompressTest, WillBeFilledByStayingOrIncomingOccupant) {
  PlaceShapes({{0, -2}, {0, -3}});
  const CellTransform c{0, -2};
  EXPECT_TRUE(board->WillBeFilled(c, MovePlan(), true));                              // unplanned occupant
  // Without selfMove the cell's own occupant is ignored and only planned arrivals count.
  EXPECT_FALSE(board->WillBeFilled(c, MovePlan(), false));
  EXPECT_TRUE(board->WillBeFilled(c, Plan({{c, OffsetInfo::Zero()}}), true));         // planned to stay
  EXPECT_FALSE(board->WillBeFilled(c, Plan({{c, OffsetInfo(Down)}}), true));          // moves away
  // The occupant leaves, but the one above steps in, and arrivals are looked at first.
  EXPECT_TRUE(board->WillBeFilled(c, Plan({{c, OffsetInfo(Down)}, {{0, -3}, OffsetInfo(Down)}}), true));
  EXPECT_FALSE(board->WillBeFilled(c, Plan({{{0, -3}, OffsetInfo({1, 0})}}), false)); // passes by
}

// The order matters because DepthOffset sorts its candidates by ring with a stable sort, so cells
// of one ring keep the order given here. The core's six neighbours all lie on ring 1.
TEST_F(CompressTest, OffsetElemsOwnRingThenNextRing) {
  EXPECT_EQ(board->GetOffsetElems({0, -2}), (Cells{{1, -2}, {-1, -1}, {1, -3}, {0, -3}, {-1, -2}}));
  EXPECT_EQ(board->GetOffsetElems({0, 0}).size(), 6u);
}

TEST_F(CompressTest, DepthOffsetPullsColumnWithGrowingPriority) {
  PlaceShapes({{0, -2}, {0, -3}, {0, -4}});
  // The starting cell has to be in the plan already: an unplanned occupant counts as staying, and
  // then nothing could follow into its cell.
  MovePlan plan = Plan({{{0, -2}, OffsetInfo(Down)}});
  board->DepthOffset({0, -2}, Down, plan, 0, true);
  // The direct follower gets the priority passed in, 0, and each further step of the recursion
  // adds one, so (0, -4) gets 1.
  EXPECT_EQ(plan, Plan({{{0, -2}, OffsetInfo(Down, 0)}, {{0, -3}, OffsetInfo(Down, 0)}, {{0, -4}, OffsetInfo(Down, 1)}}));
}

// A planned move gives way only to a lower priority number. At 1 against 1 the sideways move
// stays; at 5 against 1 it is replaced, and the entry keeps its place at the front of the plan.
TEST_F(CompressTest, DepthOffsetLeavesEqualPriorityAndReplacesDeeperInPlace) {
  PlaceShapes({{0, -2}, {0, -3}});
  const OffsetInfo sideways({1, 0}, 1);
  MovePlan same = Plan({{{0, -3}, sideways}, {{0, -2}, OffsetInfo(Down, 1)}});
  board->DepthOffset({0, -2}, Down, same, 1, true);
  EXPECT_EQ(same.at({0, -3}), sideways);

  MovePlan deeper = Plan({{{0, -3}, OffsetInfo({1, 0}, 5)}, {{0, -2}, OffsetInfo(Down, 1)}});
  board->DepthOffset({0, -2}, Down, deeper, 1, true);
  EXPECT_EQ(deeper.Entries().front(), (MovePlan::Entry{{0, -3}, OffsetInfo(Down, 1)}));
}

TEST_F(CompressTest, DepthOffsetAlternativeDropsIntoVacatedCell) {
  // (1,-3) cannot follow down into (1,-2), which holds an extension, so it drops into (0,-2).
  PlaceShapes({{0, -2}, {1, -3}});
  PlaceExtensions({{1, -2}});
  MovePlan plan = Plan({{{0, -2}, OffsetInfo(Down)}});
  board->DepthOffset({0, -2}, Down, plan, 0, true);
  // The step is the vacated cell less the mover's own: (0, -2) - (1, -3) = (-1, 1). This second
  // pass runs only because the last argument is true.
  EXPECT_EQ(plan.at({1, -3}), OffsetInfo({-1, 1}, 0));
}

// The chain is (0, -3), (0, -2), and it ends at (0, -1), which has no plan of its own. Moving the
// near end first would find (0, -2) still occupied, and that mover would stay put.
TEST_F(CompressTest, RecursiveTransformRunsChainFromFarEnd) {
  PlaceShapes({{0, -3}, {0, -2}});
  engine::GameObject* a = ObjectAt({0, -3});
  engine::GameObject* b = ObjectAt({0, -2});
  MovePlan plan = Plan({{{0, -3}, OffsetInfo(Down)}, {{0, -2}, OffsetInfo(Down)}});
  board->RecursiveTransform({0, -3}, plan);
  EXPECT_TRUE(plan.empty());
  EXPECT_EQ(ObjectAt({0, -1}), b);
  EXPECT_EQ(ObjectAt({0, -2}), a);
  EXPECT_FALSE(board->GetCell(CellTransform(0, -3))->Occupied());
  EXPECT_EQ(a->transform().position(), CellTransform(0, -2).ToWorldCoordinates(parts.object->transform().position()));
}

TEST_F(CompressTest, RecursiveTransformCarriesOutCycleAtOnce) {
  const Cells tri{{0, -2}, {1, -2}, {1, -3}};
  PlaceShapes(tri);
  PlaceShapes({{-1, -2}});
  engine::GameObject* o0 = ObjectAt(tri[0]);
  engine::GameObject* o1 = ObjectAt(tri[1]);
  engine::GameObject* o2 = ObjectAt(tri[2]);
  engine::GameObject* tail = ObjectAt({-1, -2});
  // A tail leading into the cycle: its target is taken by the cycle's last mover, so it stays.
  MovePlan plan = Plan({{{-1, -2}, OffsetInfo({1, 0})},
                        {tri[0], OffsetInfo(tri[1] - tri[0])},
                        {tri[1], OffsetInfo(tri[2] - tri[1])},
                        {tri[2], OffsetInfo(tri[0] - tri[2])}});
  // Starting at the tail, the chain runs through all three cells and comes back to tri[0]. The
  // cycle is cut off there and carried out first: o2 is lifted, o1 and o0 each shift one step, and
  // o2 is set down in tri[0]. Only then is the tail tried.
  board->RecursiveTransform({-1, -2}, plan);
  EXPECT_TRUE(plan.empty());
  EXPECT_EQ(ObjectAt(tri[1]), o0);
  EXPECT_EQ(ObjectAt(tri[2]), o1);
  EXPECT_EQ(ObjectAt(tri[0]), o2);
  EXPECT_EQ(ObjectAt({-1, -2}), tail);
  // The lifted object does not pass through Move, so its position is set separately and needs its
  // own check.
  EXPECT_EQ(o2->transform().position(), tri[0].ToWorldCoordinates(parts.object->transform().position()));

  // A swap and a planned stay.
  MovePlan swap = Plan({{tri[0], OffsetInfo(tri[1] - tri[0])}, {tri[1], OffsetInfo(tri[0] - tri[1])},
                        {tri[2], OffsetInfo::Zero()}});
  board->RecursiveTransform(tri[0], swap);
  // A planned stay has itself as destination and so closes a cycle of one cell: it leaves the plan
  // and nothing moves.
  board->RecursiveTransform(tri[2], swap);
  EXPECT_TRUE(swap.empty());
  EXPECT_EQ(ObjectAt(tri[0]), o0);
  EXPECT_EQ(ObjectAt(tri[1]), o2);
  EXPECT_EQ(ObjectAt(tri[2]), o1);
}

struct CompressSequenceTest : CompressTest {
  std::vector<std::string> InfoLines() const {
    std::vector<std::string> out;
    for (const auto& l : engine::Ctx().log.Lines())
      if (l.level == engine::LogLevel::Info) out.push_back(l.text);
    return out;
  }
};

TEST_F(CompressSequenceTest, PlansAtOnceMovesOnlyAfterSignalAndLogsEachStep) {
  SetLevel(3);
  PlaceShapes(CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(1));
  PlaceShapes({{0, -2}});
  engine::GameObject* mover = ObjectAt({0, -2});
  // Clearing the log here leaves only the lines of the compression for the exact comparison below.
  engine::Ctx().log.Clear();
  CollapseSignal signal;
  // The sequence runs up to its first wait inside this call. One option fits in the first slice of
  // the search, so the result is logged before any frame passes.
  auto h = engine::StartSequence(parts.object, board->CompressHigher(1, signal));
  EXPECT_EQ(InfoLines(), (std::vector<std::string>{
                             "CompressHigher started", "Recursive Transforms Calculation starts",
                             "Iteration count = 1, Break Best Shift Search = False, Checked Options 1"}));
  // The plan is ready from the start, but the loop goes on polling, and no occupant moves until
  // the signal is set.
  Frames(30);
  EXPECT_TRUE(h.Running());
  EXPECT_EQ(ObjectAt({0, -2}), mover);
  signal.Set();
  Frames(6);  // the next poll is at most 0.1 s away
  EXPECT_TRUE(h.Done());
  // The wait takes the signal with it, so one Set releases one compression.
  EXPECT_FALSE(signal.IsSet());
  EXPECT_EQ(ObjectAt({0, -1}), mover);
  EXPECT_FALSE(board->GetCell(CellTransform(0, -2))->Occupied());
  EXPECT_EQ(InfoLines().back(), "CompressHigher stopped");
  EXPECT_EQ(Occupied('S'), (Cells{{0, -1}}));  // the rest of ring 1 still reaches the edge
  // The moved element shows the picture chosen for its new cell.
  const auto info = parts.sprites->FindAppropriateSpriteForElement(*board, {0, -1});
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(mover->GetComponent<engine::SpriteRenderer>()->sprite, info->Sprite);
  EXPECT_FALSE(engine::Ctx().log.Contains("Sprite was not identified!"));
}

TEST(CompressSequence, LongSearchRunsASlicePerFrameOrAllAtOnceOnTheSignal) {
  // Seed 81 of the random boards: a search that evaluates the most options it may.
  BoardTestScene s;
  const RandomBoard rb = MakeRandomBoard(s, 81, 8, -1, 0.75);
  engine::Ctx().log.Clear();
  CollapseSignal signal;
  auto h = engine::StartSequence(s.parts.object, s.board->CompressHigher(rb.ring, signal));
  auto planned = [] { return engine::Ctx().log.Contains("Checked Options 350"); };
  EXPECT_FALSE(planned());
  s.Frames(1);
  // Two slices of 24 options have run by now, one at the start and one in this frame, far short of
  // 350.
  EXPECT_FALSE(planned());
  // The signal comes before the search has ended: the rest runs at once, and the moves follow.
  signal.Set();
  // Six more slices would reach only 192 options, so a finished search shows that the rest ran in
  // one go once a poll saw the signal.
  s.Frames(6);
  EXPECT_TRUE(planned());
  EXPECT_TRUE(h.Done());
}

// The first poll succeeds, so the loop with the waits is never entered and the whole body runs
// inside StartSequence.
TEST_F(CompressSequenceTest, SignalAlreadySetFinishesInTheSameFrame) {
  SetLevel(4);
  PlaceShapes(CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(1));
  CollapseSignal signal;
  signal.Set();
  auto h = engine::StartSequence(parts.object, board->CompressHigher(1, signal));
  EXPECT_TRUE(h.Done());
}

TEST_F(CompressSequenceTest, EmptyOuterRingRefillsCellsWithoutStraightLine) {
  // Ring 2 empty, ring 3 full but for (0,-3): only (0,-1) keeps a straight line to the edge.
  SetLevel(4);
  PlaceShapes(CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(1));
  Cells ring3 = CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(3);
  ring3.erase(std::find(ring3.begin(), ring3.end(), CellTransform(0, -3)));
  PlaceShapes(ring3);
  std::vector<engine::GameObject*> before;
  for (const auto& c : CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(1)) before.push_back(ObjectAt(c));
  CollapseSignal signal;
  signal.Set();
  engine::StartSequence(parts.object, board->CompressHigher(1, signal));
  // Ring 2 is empty, so the collapsed cells have no neighbour that could drop in, and the search
  // ends after one option.
  EXPECT_TRUE(engine::Ctx().log.Contains("Iteration count = 1, Break Best Shift Search = False, Checked Options 1"));
  size_t i = 0;
  for (const auto& c : CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(1)) {
    if (c == CellTransform(0, -1)) {
      EXPECT_FALSE(board->GetCell(c)->Occupied());
    } else {
      EXPECT_EQ(At(c), 'S') << c.ToString();
      EXPECT_NE(ObjectAt(c), before[i]) << "a new element, not the collapsed one";
    }
    // The index has to advance for the skipped (0, -1) too, because the list was recorded over the
    // same walk round the ring.
    ++i;
  }
  // Five refilled cells plus the 17 of ring 3 make 22: the outer ring has neither moved nor lost
  // an element.
  EXPECT_EQ(Occupied('S').size(), 5u + ring3.size());
}

}  // namespace
