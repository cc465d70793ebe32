// What a windowed run measured of its frames, printed on exit with --frame-stats.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct FrameStats {
  int frames = 0;              // render frames run, those slept through while idle included
  int drawn = 0;               // of them, frames drawn and presented
  std::vector<float> drawnMs;  // update, draw and present of each drawn frame after the first
  uint64_t firstTick = 0;      // performance counter at the first frame
  uint64_t lastTick = 0;       // and at the end of the latest one
  double firstCpuSeconds = 0;  // the process's CPU time (every thread) at the first frame
  double lastCpuSeconds = 0;   // and at the end of the latest one

  // {"frames":N,"drawn":D,"skipped":S,"median_ms":..,"p99_ms":..,"fps":..,"cpu_ms_per_s":..}
  std::string Json(uint64_t ticksPerSecond) const;
  // The process's CPU time so far, in seconds.
  static double ProcessCpuSeconds();
};

}  // namespace app
