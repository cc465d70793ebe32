// One second of background music as the audio thread asks for it: the synthesis that runs all the
// time the game is open, also while it is paused.
#include <benchmark/benchmark.h>

#include <vector>

#include "presentation/music_synth.h"

namespace {

void BM_MusicSecond(benchmark::State& state) {
  const std::string name = music::Tracks().front().name;
  auto stream = music::Stream::Open(name);
  std::vector<float> block(1024);
  size_t made = 0;
  for (auto _ : state) {
    for (size_t done = 0; done < static_cast<size_t>(music::SampleRate);) {
      size_t n = stream->Read(block.data(), block.size());
      if (n == 0) {  // the track ended: from the start again, as the play-list does
        stream = music::Stream::Open(name);
        continue;
      }
      done += n;
      made += n;
    }
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["samples"] = static_cast<double>(made);
}
BENCHMARK(BM_MusicSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
