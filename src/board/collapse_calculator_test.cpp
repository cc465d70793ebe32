// The collapse option search: forced choices, branching order and ties, evaluation and score,
// the whole-ring stop and the option cap; and the fast search held to the plain one.
#include "board/collapse_calculator.h"

#include <gtest/gtest.h>

#include <thread>

#include "board/board_fixture_testing.h"
#include "board/collapse_reference_testing.h"
#include "board/random_board_testing.h"

namespace {

using Assets::Scripts::Collapse_Algorithm::CollapseCalculator;
using Cells = BoardTestScene::Cells;

struct SearchTest : BoardFixture {
  void SetUp() override { SetLevel(7); }
  // Runs the search over the given emptied cells (cleared first when they hold shapes).
  CollapseCalculator Search(const Cells& emptied) {
    for (const auto& e : emptied) board->DestroyElement(e);
    CollapseCalculator calc(*board);
    calc.Start(emptied, MovePlan(), OuterTable(emptied));
    return calc;
  }
};

TEST_F(SearchTest, EmptyOuterRingEvaluatesOneEmptyPlan) {
  const Cells ring = CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(2);
  PlaceShapes(ring);
  PlaceShapes({{0, -4}});  // two rings out: never a candidate
  auto calc = Search(ring);
  EXPECT_EQ(calc.iterationCount, 1);
  EXPECT_EQ(calc.checkedOptions, 1);
  EXPECT_FALSE(calc.breakBestShiftSearch);
  EXPECT_TRUE(calc.bestBoardOffset.empty());
  EXPECT_EQ(calc.bestBoardOffsetRadiusChange, 0);
}

TEST_F(SearchTest, SingleForcedChoiceScoresLeaderAndFollowers) {
  PlaceShapes({{0, -3}, {0, -4}, {1, -4}});
  auto calc = Search({{0, -2}});
  EXPECT_EQ(calc.iterationCount, 1);
  EXPECT_EQ(calc.checkedOptions, 1);
  MovePlan expected;
  // Both outer neighbours of the leader follow it, in neighbour order: (1,-4) before (0,-4).
  expected.InsertOrReplace({0, -3}, OffsetInfo({0, 1}));
  expected.InsertOrReplace({1, -4}, OffsetInfo({0, 1}));
  expected.InsertOrReplace({0, -4}, OffsetInfo({0, 1}));
  EXPECT_EQ(calc.bestBoardOffset, expected);
  EXPECT_EQ(calc.bestBoardOffsetRadiusChange, 3);
}

TEST_F(SearchTest, TwoCandidatesBranchInNeighbourOrderAndTieKeepsFirst) {
  PlaceShapes({{-1, -2}, {1, -3}});
  auto calc = Search({{0, -2}});
  EXPECT_EQ(calc.iterationCount, 3);
  EXPECT_EQ(calc.checkedOptions, 2);
  ASSERT_EQ(calc.bestBoardOffset.size(), 1u);
  EXPECT_EQ(calc.bestBoardOffset.Entries()[0], (MovePlan::Entry{{1, -3}, OffsetInfo({-1, 1})}));
}

TEST_F(SearchTest, BetterSecondBranchWins) {
  // Through (-1,-2) a follower comes along: score 2 against 1.
  PlaceShapes({{-1, -2}, {1, -3}, {-1, -3}});
  auto calc = Search({{0, -2}});
  EXPECT_EQ(calc.checkedOptions, 2);
  EXPECT_EQ(calc.bestBoardOffsetRadiusChange, 2);
  EXPECT_EQ(calc.bestBoardOffset.Entries()[0].first, CellTransform(-1, -2));
}

TEST_F(SearchTest, CandidatesLostToForcedChoicesEndTheFirstCallWithoutPlan) {
  // (0,-2) has two candidates when the pass reaches it; the two cells after it take one each.
  PlaceShapes({{1, -3}, {-1, -2}});
  auto calc = Search({{0, -2}, {1, -2}, {-1, -1}});
  EXPECT_EQ(calc.iterationCount, 1);
  EXPECT_EQ(calc.checkedOptions, 0);
  EXPECT_TRUE(calc.bestBoardOffset.empty());
}

TEST_F(SearchTest, WholeRefilledRingStopsTheSearch) {
  const Cells ring1 = CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(1);
  PlaceShapes(ring1);
  PlaceShapes(CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(2));
  auto calc = Search(ring1);
  EXPECT_TRUE(calc.breakBestShiftSearch);
  EXPECT_LT(calc.checkedOptions, CollapseCalculator::maxOptionsCheck);
  int onRing1 = 0;
  for (const auto& [k, info] : calc.bestBoardOffset) onRing1 += (k + info.Transform).GetCircleRadius() == 1;
  EXPECT_EQ(onRing1, 6);
}

// The first seeds whose search hits the option cap, and the fast search against the plain one.
struct SeededSearch : ::testing::Test {};

struct Outcome {
  MovePlan best;
  int score, iterations, checked;
  bool broke;
};

template <class Calc>
Outcome RunSearch(Calc& calc, const Cells& emptied, const MovePlan& start = MovePlan()) {
  calc.Start(emptied, start, OuterTable(emptied));
  return {calc.bestBoardOffset, calc.bestBoardOffsetRadiusChange, calc.iterationCount, calc.checkedOptions,
          calc.breakBestShiftSearch};
}

// Runs the search a few options at a time, as the compression does between frames.
Outcome RunSliced(CollapseCalculator& calc, const Cells& emptied, int budget) {
  calc.Begin(emptied, MovePlan(), OuterTable(emptied));
  int steps = 1;
  while (!calc.Step(budget)) ++steps;
  EXPECT_TRUE(calc.Done());
  // Every slice but the last one evaluates the whole budget.
  EXPECT_LE(calc.checkedOptions, steps * budget);
  EXPECT_GT(calc.checkedOptions + budget, (steps - 1) * budget);
  return {calc.bestBoardOffset, calc.bestBoardOffsetRadiusChange, calc.iterationCount, calc.checkedOptions,
          calc.breakBestShiftSearch};
}

void ExpectSame(const Outcome& a, const Outcome& b, uint64_t seed) {
  ASSERT_EQ(a.best, b.best) << "seed " << seed;
  ASSERT_EQ(a.score, b.score) << "seed " << seed;
  ASSERT_EQ(a.iterations, b.iterations) << "seed " << seed;
  ASSERT_EQ(a.checked, b.checked) << "seed " << seed;
  ASSERT_EQ(a.broke, b.broke) << "seed " << seed;
}

TEST_F(SeededSearch, FastSearchMatchesPlainSearchAndRespectsTheCap) {
  int capped = 0, whole = 0;
  for (uint64_t seed = 1; seed <= 1000; ++seed) {
    BoardTestScene s;
    const RandomBoard rb = MakeRandomBoard(s, seed, 5 + static_cast<int>(seed % 4));
    const Cells emptied = s.board->CollapseCircle(rb.ring);
    ReferenceCollapseCalculator plain(*s.board);
    CollapseCalculator fast(*s.board);
    const Outcome a = RunSearch(plain, emptied), b = RunSearch(fast, emptied);
    ExpectSame(a, b, seed);
    if (seed % 10 == 0) {
      // The same search in slices of 1 to 10 options ends the same.
      CollapseCalculator sliced(*s.board);
      ExpectSame(a, RunSliced(sliced, emptied, static_cast<int>(seed / 10 % 10) + 1), seed);
    }
    EXPECT_LE(b.checked, CollapseCalculator::maxOptionsCheck);
    if (b.checked == CollapseCalculator::maxOptionsCheck) {
      ++capped;
      EXPECT_TRUE(b.broke);
    } else if (b.broke) {
      ++whole;
    }
  }
  // Both ways of stopping early occur on these boards.
  EXPECT_GT(capped, 0);
  EXPECT_GT(whole, 0);
}

TEST_F(SeededSearch, FastSearchMatchesPlainSearchFromACallersOwnPlan) {
  // A starting plan may hold moves the search itself never makes: a shape element planned deep
  // or shallow (a flood may replace the deep one), and moves of cells that hold no shape element.
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    BoardTestScene s;
    const RandomBoard rb = MakeRandomBoard(s, seed, 5 + static_cast<int>(seed % 4));
    const Cells emptied = s.board->CollapseCircle(rb.ring);
    MovePlan start;
    const auto inward = [](CellTransform c) {
      for (const auto& d : CellTransform::NeighboursShift)
        if ((c + d).GetCircleRadius() < c.GetCircleRadius()) return d;
      return CellTransform::NeighboursShift[0];
    };
    const char kinds[] = {'S', 'S', '.', 'L'};
    const int priorities[] = {3, -2, 0, 40000};
    for (int k = 0; k < 4; ++k) {
      const Cells cells = s.Occupied(kinds[k]);
      for (size_t i = seed % 7; i < cells.size(); i += 7) {
        const CellTransform c = cells[i];
        if (c.GetCircleRadius() <= rb.ring || c.GetCircleRadius() > rb.zone || start.Contains(c)) continue;
        start.InsertOrReplace(c, OffsetInfo(inward(c), priorities[k]));
        break;
      }
    }
    if (seed % 2) {
      // Just off the board's edge, moving onto it.
      CellTransform off{0, 0};
      while (s.board->GetCell(off)) off = off + CellTransform(1, 0);
      start.InsertOrReplace(off, OffsetInfo({-1, 0}));
    }
    ReferenceCollapseCalculator plain(*s.board);
    CollapseCalculator fast(*s.board);
    ExpectSame(RunSearch(plain, emptied, start), RunSearch(fast, emptied, start), seed);
  }
}

// Chunks of options evaluated out of order, or at once on threads, end as the search does when it
// evaluates them one after another: the same best plan and order, score and counters.
TEST_F(SeededSearch, ChunkedSearchMatchesTheSearch) {
  const CollapseCalculator::Executor backwards = [](int jobs, const std::function<void(int)>& job) {
    for (int i = jobs - 1; i >= 0; --i) job(i);
  };
  const CollapseCalculator::Executor threads = [](int jobs, const std::function<void(int)>& job) {
    std::vector<std::thread> running;
    for (int i = 1; i < jobs; ++i) running.emplace_back(job, i);
    job(0);
    for (auto& t : running) t.join();
  };
  int capped = 0, whole = 0;
  for (uint64_t seed = 1; seed <= 600; ++seed) {
    BoardTestScene s;
    const RandomBoard rb = MakeRandomBoard(s, seed, 5 + static_cast<int>(seed % 4), -1, seed % 3 ? 0.6 : 0.75);
    const Cells emptied = s.board->CollapseCircle(rb.ring);
    CollapseCalculator one(*s.board);
    const Outcome a = RunSearch(one, emptied);
    CollapseCalculator chunked(*s.board);
    const int chunks = 1 + static_cast<int>(seed % 7);
    chunked.StartInChunks(emptied, MovePlan(), OuterTable(emptied), seed % 5 ? backwards : threads, chunks);
    ExpectSame(a, {chunked.bestBoardOffset, chunked.bestBoardOffsetRadiusChange, chunked.iterationCount,
                   chunked.checkedOptions, chunked.breakBestShiftSearch},
               seed);
    EXPECT_TRUE(chunked.Done());
    capped += a.checked == CollapseCalculator::maxOptionsCheck;
    whole += a.broke && a.checked < CollapseCalculator::maxOptionsCheck;
  }
  // Both ways of stopping occur, so the runs after a whole ring are dropped on some boards.
  EXPECT_GT(capped, 0);
  EXPECT_GT(whole, 0);
}

}  // namespace
