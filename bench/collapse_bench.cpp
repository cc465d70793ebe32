// Collapse planning speed: removing the circle, the outer-neighbour table and the option search
// (the synchronous part of a compression) on dense random boards, on the slowest of 1,000, and on
// two fixed slow boards (seeds 673 and 973 of zone 8) for steady instruction counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "board/collapse_calculator.h"
#include "board/random_board_testing.h"

namespace {

using Assets::Scripts::Collapse_Algorithm::CollapseCalculator;

// A board as the planner sees it: every store cell with what it holds, and the ring to collapse.
struct BoardRecord {
  std::vector<std::pair<CellTransform, CellKind>> cells;
  int ring = 0;
  uint64_t seed = 0;
  int zone = 0;
  // Kept between collapses, as the board keeps it.
  mutable std::shared_ptr<const GridGeometry> geometry;
};

BoardRecord Record(uint64_t seed, int zone) {
  BoardTestScene s;
  const RandomBoard rb = MakeRandomBoard(s, seed, zone, -1, 0.75);
  BoardRecord r;
  const PlanningGrid grid = s.board->PlanningSnapshot();
  for (int idx : grid.StoreOrder()) r.cells.emplace_back(grid.At(idx), grid.Kind(idx));
  r.ring = rb.ring;
  r.seed = seed;
  r.zone = zone;
  return r;
}

// Steps 2 to 4 of the compression on a record: collapse, table, search.
int Plan(const BoardRecord& r, int* iterations = nullptr) {
  PlanningGrid grid(r.cells, r.geometry);
  std::vector<CellTransform> emptied;
  for (int idx : grid.StoreOrder())
    if (grid.Radius(idx) == r.ring && grid.Kind(idx) == CellKind::Shape) {
      grid.SetKind(idx, CellKind::Empty);
      emptied.push_back(grid.At(idx));
    }
  std::unordered_map<CellTransform, std::vector<CellTransform>> outer;
  for (const auto& e : emptied) outer[e] = e.GetNeighboursOnNextRadius();
  CollapseCalculator calc(std::move(grid));
  calc.Start(std::move(emptied), MovePlan(), std::move(outer));
  if (iterations) *iterations = calc.iterationCount;
  return calc.checkedOptions;
}

const std::vector<BoardRecord>& Boards(int zone) {
  static std::unordered_map<int, std::vector<BoardRecord>> cache;
  auto& boards = cache[zone];
  if (boards.empty())
    for (uint64_t seed = 1; seed <= 64; ++seed) boards.push_back(Record(seed, zone));
  return boards;
}

void BM_CollapsePlanning(benchmark::State& state) {
  const auto& boards = Boards(static_cast<int>(state.range(0)));
  size_t i = 0;
  int64_t options = 0;
  for (auto _ : state) {
    options += Plan(boards[i]);
    i = (i + 1) % boards.size();
  }
  state.counters["options"] = benchmark::Counter(static_cast<double>(options) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CollapsePlanning)->Arg(7)->Arg(8)->Unit(benchmark::kMicrosecond);

// All 64 boards of a zone per iteration: a steady figure for instruction counts, where the
// per-board benchmark's average depends on how many boards its iterations reached.
void BM_CollapsePlanningSet(benchmark::State& state) {
  const auto& boards = Boards(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (const auto& b : boards) benchmark::DoNotOptimize(Plan(b));
}
BENCHMARK(BM_CollapsePlanningSet)->Arg(8)->Unit(benchmark::kMicrosecond);

// Fixed slow boards (seed, zone), for instruction counts under callgrind, where picking the
// slowest board of a thousand would cost more than the searches themselves.
void BM_CollapsePlanningSeed(benchmark::State& state) {
  const BoardRecord r = Record(static_cast<uint64_t>(state.range(0)), static_cast<int>(state.range(1)));
  int options = 0, iterations = 0;
  for (auto _ : state) options = Plan(r, &iterations);
  state.counters["ring"] = r.ring;
  state.counters["iterations"] = iterations;
  state.counters["options"] = options;
}
BENCHMARK(BM_CollapsePlanningSeed)->Args({673, 8})->Args({973, 8})->Unit(benchmark::kMicrosecond);

// The slowest board of seeds 1 to 1000 (zones 7 and 8 alternating), timed on the live board:
// the circle's cells are emptied and restored around each search.
const BoardRecord& Worst() {
  static const BoardRecord worst = [] {
    // The slow searches are those that evaluate the most options; among them the slowest by
    // the best of five timings, which keeps the pick steady on a busy machine.
    std::vector<BoardRecord> records;
    std::vector<int> options;
    for (uint64_t seed = 1; seed <= 1000; ++seed) {
      records.push_back(Record(seed, 7 + static_cast<int>(seed % 2)));
      options.push_back(Plan(records.back()));
    }
    const int most = *std::max_element(options.begin(), options.end());
    BoardRecord slowest;
    double slowestTime = -1;
    for (size_t i = 0; i < records.size(); ++i) {
      if (options[i] != most) continue;
      double best = 1e9;
      for (int k = 0; k < 5; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Plan(records[i]));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      }
      if (best > slowestTime) {
        slowestTime = best;
        slowest = records[i];
      }
    }
    return slowest;
  }();
  return worst;
}

// The search on a live board, as the compression starts it: the circle's cells are emptied and
// restored around each search, and the calculator takes its own snapshot of the board.
void PlanOnLiveBoard(benchmark::State& state, uint64_t seed, int zone) {
  BoardTestScene s;
  const RandomBoard rb = MakeRandomBoard(s, seed, zone, -1, 0.75);
  std::vector<std::pair<Cell*, engine::GameObject*>> circle;
  std::vector<CellTransform> emptied;
  for (auto& [c, cell] : s.board->Cells()) {
    const Element* e = cell.GetElement();
    if (c.GetCircleRadius() == rb.ring && e && e->ElementType == Element::TypeEnum::shape) {
      circle.emplace_back(&cell, cell.CellObject());
      emptied.push_back(c);
    }
  }
  int options = 0, iterations = 0;
  for (auto _ : state) {
    for (auto& [cell, obj] : circle) cell->Clear();
    std::unordered_map<CellTransform, std::vector<CellTransform>> outer;
    for (const auto& e : emptied) outer[e] = e.GetNeighboursOnNextRadius();
    CollapseCalculator calc(*s.board);
    calc.Start(emptied, MovePlan(), std::move(outer));
    options = calc.checkedOptions;
    iterations = calc.iterationCount;
    for (auto& [cell, obj] : circle) cell->SetCellObject(obj);
  }
  state.counters["seed"] = static_cast<double>(seed);
  state.counters["zone"] = zone;
  state.counters["ring"] = rb.ring;
  state.counters["options"] = options;
  state.counters["iterations"] = iterations;
}

void BM_CollapsePlanningWorst(benchmark::State& state) {
  const BoardRecord& worst = Worst();
  PlanOnLiveBoard(state, worst.seed, worst.zone);
}
BENCHMARK(BM_CollapsePlanningWorst)->Unit(benchmark::kMicrosecond);

// A fixed slow board on the live path, for instruction counts of the whole of what the worst
// benchmark times (the snapshot of the board included).
void BM_CollapsePlanningLive(benchmark::State& state) {
  PlanOnLiveBoard(state, static_cast<uint64_t>(state.range(0)), static_cast<int>(state.range(1)));
}
BENCHMARK(BM_CollapsePlanningLive)->Args({673, 8})->Unit(benchmark::kMicrosecond);

// The same search as the compression runs it, a slice of options per frame: the time is the
// slowest slice (what one frame pays), `slices` how many frames the search takes.
void BM_CollapsePlanningWorstSlice(benchmark::State& state) {
  const BoardRecord& worst = Worst();
  const int budget = static_cast<int>(state.range(0));
  int slices = 0;
  for (auto _ : state) {
    PlanningGrid grid(worst.cells, worst.geometry);
    std::vector<CellTransform> emptied;
    for (int idx : grid.StoreOrder())
      if (grid.Radius(idx) == worst.ring && grid.Kind(idx) == CellKind::Shape) {
        grid.SetKind(idx, CellKind::Empty);
        emptied.push_back(grid.At(idx));
      }
    std::unordered_map<CellTransform, std::vector<CellTransform>> outer;
    for (const auto& e : emptied) outer[e] = e.GetNeighboursOnNextRadius();
    CollapseCalculator calc(std::move(grid));
    calc.Begin(std::move(emptied), MovePlan(), std::move(outer));
    double slowest = 0;
    slices = 0;
    for (bool done = false; !done; ++slices) {
      const auto t0 = std::chrono::steady_clock::now();
      done = calc.Step(budget);
      slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetIterationTime(slowest);
  }
  state.counters["slices"] = slices;
}
BENCHMARK(BM_CollapsePlanningWorstSlice)->Arg(24)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
