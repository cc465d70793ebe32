// The frame figures as one JSON line.
#include "app/frame_stats.h"

#include <algorithm>
#include <cstdio>

namespace app {

// Works on a sorted copy of the work times, so the samples keep their order, and takes the frame
// rate from the tick span instead.
std::string FrameStats::Json(uint64_t ticksPerSecond) const {
  std::vector<float> sorted = workMs;
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double q) {
    if (sorted.empty()) return 0.0;
    // Rounds to the nearest rank: ten samples give 0.5 * 9 + 0.5 = 5 for the median and 9.41, cut
    // to 9, for p99.
    const size_t i = std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5));
    return static_cast<double>(sorted[i]);
  };
  const double seconds = lastTick > firstTick && ticksPerSecond > 0
                             ? static_cast<double>(lastTick - firstTick) / static_cast<double>(ticksPerSecond)
                             : 0;
  const double fps = seconds > 0 && frames > 1 ? (frames - 1) / seconds : 0;
  char line[256];
  std::snprintf(line, sizeof line, "{\"frames\":%d,\"drawn\":%d,\"median_ms\":%.3f,\"p99_ms\":%.3f,\"fps\":%.2f}", frames,
                drawn, at(0.5), at(0.99), fps);
  return line;
}

}  // namespace app
