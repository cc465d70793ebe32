// The software renderer's resampler for turned pictures: a board piece's raster (96 px, soft
// hexagon edges, transparent margins) turned and scaled, plain loop beside the fast one, in
// nanoseconds per output pixel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/resampler.h"

namespace {

struct Piece {
  std::vector<uint32_t> argb;
  app::ResampleSource source;
  Piece() {
    constexpr int N = 96;
    argb.assign(static_cast<size_t>(N + 2) * (N + 2), 0);
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        // A hexagon of circumradius 44 px with a pixel of soft edge, shaded across.
        const float px = std::fabs(x + 0.5f - N / 2.0f), py = std::fabs(y + 0.5f - N / 2.0f);
        const float d = std::max(px * 0.8660254f + py * 0.5f, py) - 44 * 0.8660254f;
        const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
        if (cover <= 0) continue;
        const uint32_t a = static_cast<uint32_t>(cover * 255), shade = static_cast<uint32_t>(120 + x);
        argb[static_cast<size_t>(y + 1) * (N + 2) + x + 1] = (a << 24) | (shade << 16) | (90u << 8) | (255 - shade);
      }
    source = {argb.data(), N, N};
    app::FindOpaqueBox(source);
  }
};

template <void (*Resample)(const app::ResampleSource&, const app::ResampleMap&, app::Tint, uint32_t*, int)>
void BM_Resample(benchmark::State& state) {
  static const Piece piece;
  const bool tinted = state.range(0) != 0;
  // Turned by 17 degrees and shown at 1.1 times its raster, as in a board turn's zoom.
  const float rad = 17 * 3.14159265f / 180, c = std::cos(rad), s = std::sin(rad), scale = 1.1f;
  app::ResampleMap map;
  map.width = map.height = 2 * (static_cast<int>(std::ceil((std::fabs(c) + std::fabs(s)) * 48 * scale)) + 1);
  map.cos = c;
  map.sin = s;
  map.texelsX = map.texelsY = 1 / scale;
  const app::Tint tint = tinted ? app::Tint{200, 180, 255, 230} : app::Tint{};
  std::vector<uint32_t> out(static_cast<size_t>(map.width) * map.height);
  for (auto _ : state) {
    Resample(piece.source, map, tint, out.data(), map.width);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // Seconds per output pixel (printed with its prefix: 1.2n is 1.2 ns).
  state.counters["per_pixel"] = benchmark::Counter(static_cast<double>(out.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_Resample, app::ResamplePlain)->Name("BM_ResamplePlain")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_Resample, app::ResampleFast)->Name("BM_ResampleFast")->Arg(0)->Arg(1);

}  // namespace
