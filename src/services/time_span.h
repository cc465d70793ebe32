// A span of wall-clock time in ticks of 100 ns, with the parts and the constant text form
// ("[-][d.]hh:mm:ss[.fffffff]") that the stored play time uses.
#pragma once
#include <cstdint>
#include <string>

#include "engine/time.h"

namespace Assets::Scripts {

struct TimeSpan {
  int64_t Ticks = 0;

  static constexpr TimeSpan Zero() { return {}; }
  static constexpr TimeSpan FromTicks(int64_t t) { return {t}; }
  static constexpr TimeSpan FromSeconds(int64_t s) { return {s * engine::ticks::PerSecond}; }
  static constexpr TimeSpan FromMinutes(int64_t m) { return {m * engine::ticks::PerMinute}; }
  static constexpr TimeSpan FromDays(int64_t d) { return {d * engine::ticks::PerDay}; }
  // Fractional minutes, to the nearest tick.
  static TimeSpan FromMinutes(double minutes);

  double TotalMinutes() const { return static_cast<double>(Ticks) / engine::ticks::PerMinute; }
  // The parts of the span, each with the span's sign.
  int64_t Days() const { return Ticks / engine::ticks::PerDay; }
  int Hours() const { return static_cast<int>(Ticks / engine::ticks::PerHour % 24); }
  int Minutes() const { return static_cast<int>(Ticks / engine::ticks::PerMinute % 60); }
  int Seconds() const { return static_cast<int>(Ticks / engine::ticks::PerSecond % 60); }

  friend constexpr TimeSpan operator+(TimeSpan a, TimeSpan b) { return {a.Ticks + b.Ticks}; }
  friend constexpr TimeSpan operator-(TimeSpan a, TimeSpan b) { return {a.Ticks - b.Ticks}; }
  constexpr auto operator<=>(const TimeSpan&) const = default;

  // "00:15:30", "1.02:03:04", "-00:00:01.5000000".
  std::string ToConstantText() const;
  // Reads the same form; false (and `out` unchanged) for anything else.
  static bool TryParseConstant(const std::string& text, TimeSpan& out);
};

}  // namespace Assets::Scripts
