// The run journal's costs: what a landing adds (the board's hash and the journal encoded for the
// store), an action journalled, and the catch-up of a resumed 500-landing run (its replay at full
// speed through the real scene, and the same in a window's slices).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "levels/shipped_levels_testing.h"
#include "play/run_journal.h"
#include "scenes/journal_replay.h"
#include "scenes/game_scene.h"
#include "scenes/headless_game.h"
#include "scenes/journal_testing.h"

namespace {

const std::string& Levels() {
  static const std::string text = ShippedLevelFileText();
  return text;
}

// An endless level's bot run of 500 landings (about 25 minutes of play), recorded once.
const journal_testing::RecordedRun& LongRun() {
  static const journal_testing::RecordedRun run = journal_testing::Record(Levels(), 26, 4, 500);
  return run;
}

void BM_JournalActionAppend(benchmark::State& state) {
  RunJournal j;
  j.events.reserve(1 << 16);
  int64_t frame = 0;
  for (auto _ : state) {
    if (j.events.size() == j.events.capacity()) j.events.clear();
    j.events.push_back({++frame, JournalAction::MoveLeft, 0});
    benchmark::DoNotOptimize(j.events.back());
  }
}
BENCHMARK(BM_JournalActionAppend);

// A landing's checkpoint: the journal of a long run encoded whole, as the store keeps it.
void BM_JournalEncodeLongRun(benchmark::State& state) {
  const JournalReadResult read = DecodeJournal(LongRun().bytes);
  if (!read.Ok()) state.SkipWithError(read.message.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(read.journal.Encode());
  state.counters["bytes"] = static_cast<double>(LongRun().bytes.size());
  state.counters["events"] = static_cast<double>(read.journal.events.size());
  state.counters["frames"] = static_cast<double>(read.journal.frames);
}
BENCHMARK(BM_JournalEncodeLongRun)->Unit(benchmark::kMicrosecond);

void BM_JournalDecodeLongRun(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DecodeJournal(LongRun().bytes));
}
BENCHMARK(BM_JournalDecodeLongRun)->Unit(benchmark::kMicrosecond);

// The catch-up of a resumed run: its whole replay, headless at full speed.
void BM_JournalCatchUp500Landings(benchmark::State& state) {
  const std::string& bytes = LongRun().bytes;
  int64_t landings = 0, frames = 0;
  for (auto _ : state) {
    const journal::ReplayOutcome out = journal::ReplayJournal(bytes, Levels());
    if (!out.Ok()) state.SkipWithError(out.message.c_str());
    landings = out.landings;
    frames = out.frames;
  }
  state.counters["landings"] = static_cast<double>(landings);
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_JournalCatchUp500Landings)->Unit(benchmark::kMillisecond);

// The same catch-up as a window runs it when a run is continued: in the live scene, in slices of
// about 12 ms, one a shown frame (between them the window draws its plate). Counts the slices.
void BM_JournalCatchUpSliced500Landings(benchmark::State& state) {
  const JournalReadResult read = DecodeJournal(LongRun().bytes);
  if (!read.Ok()) state.SkipWithError(read.message.c_str());
  int slices = 0;
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      scenes::HeadlessGameSetup setup;
      setup.seed = 1;
      const scenes::HeadlessGame game(Levels(), setup);
      Assets::Scripts::Level::LevelProvider::SetActiveLevel(read.journal.levelId);
      scenes::GameSceneParts parts = scenes::BuildGameScene(*game.ctx().scenes.Current());
      journal::PrepareResume(*parts.controller, read.journal);
      state.ResumeTiming();
      journal::CatchUpRun run(*parts.controller, parts.bombs, read.journal);
      for (;;) {
        const auto start = std::chrono::steady_clock::now();
        const bool over = run.Step(0.012);
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (over) break;
      }
      if (!run.Divergence().empty()) state.SkipWithError(run.Divergence().c_str());
      slices = run.Slices();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["slices"] = slices;
  state.counters["longest_slice_ms"] = longest * 1000;
  state.counters["landings"] = static_cast<double>(read.journal.landings);
}
BENCHMARK(BM_JournalCatchUpSliced500Landings)->Unit(benchmark::kMillisecond);

}  // namespace
