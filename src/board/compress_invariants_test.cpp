// Compression on many seeded random boards: nothing is lost or duplicated but the collapsed
// ring's shapes, fixed pieces stay, every element moves exactly as planned, and every cell of the
// ring that the fill rule picks is filled.
#include <gtest/gtest.h>

#include <map>
#include <unordered_set>

#include "board/board_fixture_testing.h"
#include "board/collapse_calculator.h"
#include "board/collapse_reference_testing.h"
#include "board/random_board_testing.h"

namespace {

using Assets::Scripts::Collapse_Algorithm::CollapseCalculator;

struct Occupant {
  CellTransform cell;
  Element::TypeEnum type;
};

std::map<engine::GameObject*, Occupant> Occupants(const Board& b) {
  std::map<engine::GameObject*, Occupant> out;
  for (const auto& [c, cell] : b.Cells())
    if (cell.Occupied()) {
      const Element* e = cell.GetElement();
      out[cell.CellObject()] = {c, e ? e->ElementType : Element::TypeEnum::plume};
    }
  return out;
}

// The plan the compression will choose, worked out on a snapshot taken before the collapse.
MovePlan ExpectedPlan(const Board& b, int ring) {
  PlanningGrid grid = b.PlanningSnapshot();
  std::vector<CellTransform> emptied;
  for (int idx : grid.StoreOrder())
    if (grid.Radius(idx) == ring && grid.Kind(idx) == CellKind::Shape) {
      grid.SetKind(idx, CellKind::Empty);
      emptied.push_back(grid.At(idx));
    }
  CollapseCalculator calc(std::move(grid));
  calc.Start(emptied, MovePlan(), OuterTable(emptied));
  return calc.bestBoardOffset;
}

bool HasCycle(const MovePlan& plan) {
  for (const auto& [start, info] : plan) {
    CellTransform c = start;
    for (size_t steps = 0; steps <= plan.size() && plan.Contains(c); ++steps) {
      c = plan.Destination(c);
      if (c == start) return true;
    }
  }
  return false;
}

TEST(CompressInvariants, RandomBoardsKeepEveryElementAndMoveAsPlanned) {
  int plansWithCycle = 0, collapses = 0, refilled = 0;
  for (uint64_t seed = 1; seed <= 240; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    BoardTestScene s;
    const RandomBoard rb = MakeRandomBoard(s, seed, 5 + static_cast<int>(seed % 4), -1, 0.4);
    const auto before = Occupants(*s.board);
    const MovePlan plan = ExpectedPlan(*s.board, rb.ring);
    plansWithCycle += HasCycle(plan);
    ++collapses;

    CollapseSignal signal;
    signal.Set();
    auto h = engine::StartSequence(s.parts.object, s.board->CompressHigher(rb.ring, signal));
    ASSERT_TRUE(h.Done());
    const auto after = Occupants(*s.board);

    for (const auto& [obj, was] : before) {
      const bool collapsed = was.type == Element::TypeEnum::shape && was.cell.GetCircleRadius() == rb.ring;
      auto it = after.find(obj);
      if (collapsed) {
        EXPECT_EQ(it, after.end()) << "collapsed element still on the board at " << was.cell.ToString();
        continue;
      }
      ASSERT_NE(it, after.end()) << "element lost from " << was.cell.ToString();
      if (was.type != Element::TypeEnum::shape) {
        EXPECT_EQ(it->second.cell, was.cell) << "fixed piece moved";
        continue;
      }
      const OffsetInfo* o = plan.Find(was.cell);
      const CellTransform expected = o ? was.cell + o->Transform : was.cell;
      EXPECT_EQ(it->second.cell, expected) << "moved off plan from " << was.cell.ToString();
      if (o) {
        EXPECT_NE(std::find(CellTransform::NeighboursShift.begin(), CellTransform::NeighboursShift.end(), o->Transform),
                  CellTransform::NeighboursShift.end());
      }
    }
    // One cell per occupant holds by construction; one occupant per cell is checked here.
    std::unordered_set<CellTransform> cells;
    std::vector<CellTransform> added;
    for (const auto& [obj, now] : after) {
      EXPECT_TRUE(cells.insert(now.cell).second) << "two occupants in " << now.cell.ToString();
      if (!before.count(obj)) added.push_back(now.cell);
    }

    // The new elements are exactly the ring cells the fill rule picks once the moves are done.
    std::vector<std::pair<Cell*, engine::GameObject*>> lifted;
    for (const auto& c : added) {
      EXPECT_EQ(c.GetCircleRadius(), rb.ring);
      Cell* cell = s.board->GetCell(c);
      lifted.emplace_back(cell, cell->CellObject());
      cell->Clear();
    }
    std::vector<CellTransform> picked;
    for (const auto& [c, cell] : s.board->Cells())
      if (c.GetCircleRadius() == rb.ring && s.board->NeedsFilling(c)) picked.push_back(c);
    for (auto& [cell, obj] : lifted) cell->SetCellObject(obj);
    std::sort(added.begin(), added.end(), [](auto a, auto b) { return std::pair(a.X, a.Y) < std::pair(b.X, b.Y); });
    EXPECT_EQ(added, picked);
    refilled += !added.empty();
  }
  // The boards exercise the cycle rule and the refill, not just plain chains.
  EXPECT_GT(plansWithCycle, 0) << "of " << collapses;
  EXPECT_GT(refilled, 0);
  std::cout << "cycles in " << plansWithCycle << " of " << collapses << " plans, refills in " << refilled << "\n";
}

// What lies where, by kind (objects are compared by place: frames free and reuse them).
std::map<std::pair<int, int>, Element::TypeEnum> Layout(const Board& b) {
  std::map<std::pair<int, int>, Element::TypeEnum> out;
  for (const auto& [c, cell] : b.Cells())
    if (cell.Occupied()) {
      const Element* e = cell.GetElement();
      out[{c.X, c.Y}] = e ? e->ElementType : Element::TypeEnum::plume;
    }
  return out;
}

TEST(CompressInvariants, SearchSpreadOverFramesEndsAsTheSearchAtOnce) {
  int long_searches = 0;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::map<std::pair<int, int>, Element::TypeEnum> layouts[2];
    for (int sliced = 0; sliced < 2; ++sliced) {
      BoardTestScene s;
      const RandomBoard rb = MakeRandomBoard(s, seed, 5 + static_cast<int>(seed % 4), -1, 0.4);
      engine::Ctx().log.Clear();
      CollapseSignal signal;
      if (!sliced) signal.Set();
      auto h = engine::StartSequence(s.parts.object, s.board->CompressHigher(rb.ring, signal));
      if (sliced) {
        // As in the game: a slice per frame until the explosion has played 0.6 s later.
        long_searches += !engine::Ctx().log.Contains("Checked Options");
        s.Frames(36);
        ASSERT_TRUE(engine::Ctx().log.Contains("Checked Options")) << "the search did not end in 0.6 s";
        signal.Set();
        s.Frames(7);
      }
      ASSERT_TRUE(h.Done());
      layouts[sliced] = Layout(*s.board);
    }
    EXPECT_EQ(layouts[0], layouts[1]);
  }
  EXPECT_GT(long_searches, 0);
}

}  // namespace
