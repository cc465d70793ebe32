// The shared pool's cost per job: a frame's bands or turned pictures are many small parts, and a
// job's wall time is its parts' work plus what handing them out and waking threads adds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "app/workers.h"

namespace {

// Parts of about a microsecond each (a small turned picture's worth), `parts` of them a job.
void BM_WorkersFor(benchmark::State& state) {
  static app::Workers pool(4);
  app::Workers single(1);
  app::Workers& workers = state.range(0) > 1 ? pool : single;
  const int parts = static_cast<int>(state.range(1));
  std::vector<uint64_t> sums(static_cast<size_t>(parts));
  for (auto _ : state) {
    workers.For(parts, [&](int i) {
      uint64_t h = static_cast<uint64_t>(i) + 1;
      for (int k = 0; k < 600; ++k) h = h * 6364136223846793005ull + 1442695040888963407ull;
      sums[static_cast<size_t>(i)] = h;
    });
    benchmark::DoNotOptimize(sums.data());
  }
  state.SetItemsProcessed(state.iterations() * parts);
}
BENCHMARK(BM_WorkersFor)->ArgsProduct({{1, 4}, {3, 60, 200}})->UseRealTime();

}  // namespace
