// Game time and wall-clock time. Game logic runs in fixed frames of 1/60 s counted as integers;
// the wall clock (ticks of 100 ns since 1 January of year 1, local time) is injectable.
#pragma once
#include <cstdint>
#include <string>

namespace engine {

class FrameClock {
 public:
  static constexpr int FramesPerSecond = 60;
  static constexpr float FrameDelta = 1.0f / FramesPerSecond;
  // Waits compare against the clock with this slack, so that sums of float seconds land on the
  // frame they name instead of one frame late.
  static constexpr double Tolerance = 1e-5;

  int64_t Frame() const { return frame_; }
  // Seconds since the clock started, exact for every frame.
  double Time() const { return static_cast<double>(frame_) / FramesPerSecond; }
  float DeltaTime() const { return FrameDelta; }
  // True once the clock has reached `seconds` (within the tolerance).
  bool Reached(double seconds) const { return Time() + Tolerance >= seconds; }

  void Advance(int64_t frames = 1) {
    frame_ += frames;
    wake_ = -1;
  }
  void Reset() {
    frame_ = 0;
    wake_ = -1;
  }

  // Something drawn changes by itself at `seconds` with no sequence waiting for it (a countdown's
  // next digit, a delayed pop): a loop that sleeps while the screen stands still wakes by then.
  // Asked for again every frame; each frame forgets what the last one asked.
  void WakeBy(double seconds) {
    if (wake_ < 0 || seconds < wake_) wake_ = seconds;
  }
  // The earliest wake asked for in this frame, or -1.
  double NextWake() const { return wake_; }

 private:
  int64_t frame_ = 0;
  double wake_ = -1;
};

// Ticks as in the game's stored dates: 100 ns units since 0001-01-01 00:00, local time.
namespace ticks {
constexpr int64_t PerSecond = 10'000'000;
constexpr int64_t PerMinute = 60 * PerSecond;
constexpr int64_t PerHour = 60 * PerMinute;
constexpr int64_t PerDay = 24 * PerHour;
// Ticks of 1970-01-01 00:00.
constexpr int64_t UnixEpoch = 621355968000000000LL;
// Builds ticks from a calendar date and time.
int64_t FromDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// "yyyy-MM-ddTHH:mm:ss.fffffff", culture-free and round-trippable.
std::string ToIsoText(int64_t t);
bool FromIsoText(const std::string& text, int64_t& out);
}  // namespace ticks

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual int64_t NowTicks() const = 0;
};

class SystemWallClock final : public WallClock {
 public:
  int64_t NowTicks() const override;
};

// A clock that only moves when told to: for tests and the simulator.
class ManualWallClock final : public WallClock {
 public:
  explicit ManualWallClock(int64_t start = ticks::FromDate(2026, 1, 1, 12)) : now_(start) {}
  int64_t NowTicks() const override { return now_; }
  void Set(int64_t t) { now_ = t; }
  void AdvanceSeconds(double s) { now_ += static_cast<int64_t>(s * ticks::PerSecond); }

 private:
  int64_t now_;
};

}  // namespace engine
