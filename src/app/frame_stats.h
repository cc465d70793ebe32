// What a windowed run measured of its frames, printed on exit with --frame-stats.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct FrameStats {
  int frames = 0;              // render frames run
  int drawn = 0;               // of them, frames drawn and presented
  std::vector<float> workMs;   // update and draw of each frame after the first
  uint64_t firstTick = 0;      // performance counter at the first frame
  uint64_t lastTick = 0;       // and at the end of the latest one

  // {"frames":N,"drawn":D,"median_ms":..,"p99_ms":..,"fps":..}
  std::string Json(uint64_t ticksPerSecond) const;
};

}  // namespace app
