// The worst collapse search with its options completed in chunks on the game's worker threads,
// beside the same search on one thread: wall time per search, and the process's CPU time.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "app/workers.h"
#include "board/collapse_calculator.h"
#include "board/random_board_testing.h"

namespace {

using Assets::Scripts::Collapse_Algorithm::CollapseCalculator;

// Seed 673 of zone 8: the slowest board the single-thread benchmarks time.
void SearchInChunks(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const int runs = static_cast<int>(state.range(1));
  app::Workers workers(threads);
  const CollapseCalculator::Executor run = [&workers](int jobs, const std::function<void(int)>& job) {
    workers.For(jobs, job);
  };
  BoardTestScene s;
  const RandomBoard rb = MakeRandomBoard(s, 673, 8, -1, 0.75);
  const BoardTestScene::Cells emptied = s.board->CollapseCircle(rb.ring);
  int options = 0;
  for (auto _ : state) {
    std::unordered_map<CellTransform, std::vector<CellTransform>> outer;
    for (const auto& e : emptied) outer[e] = e.GetNeighboursOnNextRadius();
    CollapseCalculator calc(*s.board);
    if (threads == 0)
      calc.Start(emptied, MovePlan(), std::move(outer));
    else
      calc.StartInChunks(emptied, MovePlan(), std::move(outer), run, runs);
    options = calc.checkedOptions;
  }
  state.counters["ring"] = rb.ring;
  state.counters["options"] = options;
}
// (threads, runs of options): (0, 0) is the plain one-thread search; the threads include the
// caller. More runs than threads let the caller work on while the workers wake.
BENCHMARK(SearchInChunks)
    ->Name("BM_CollapsePlanningChunks")
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({2, 2})
    ->Args({4, 4})
    ->Args({4, 16})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
