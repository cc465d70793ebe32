// Frame and wall clocks.
#include "engine/time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace engine {

namespace ticks {

namespace {
// Days from 0001-01-01 to the given proleptic Gregorian date.
int64_t DaysFromCivil(int y, int m, int d) {
  // Howard Hinnant's algorithm, shifted to year 1.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted by 399 first to land in the
  // 400-year block below them; yoe then stays within 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of a year that starts on 1 March, which puts the leap day last. 1 January of year 1 has
  // become year 0 here and gives doy 306, then 306 - 719468 + 719162 = 0 in the end.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t daysSince1970 = era * 146097 + doe - 719468;
  return daysSince1970 + UnixEpoch / PerDay;
}

void CivilFromDays(int64_t days, int& y, int& m, int& d) {
  int64_t z = days - UnixEpoch / PerDay + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0: doy 306 gives mp 10, which maps back to month 1, day 1, and the
  // year goes up by one below.
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}
}  // namespace

int64_t FromDate(int year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, month, day) * PerDay + hour * PerHour + minute * PerMinute + second * PerSecond;
}

std::string ToIsoText(int64_t t) {
  const int64_t days = t / PerDay;
  int64_t rest = t % PerDay;
  int y, m, d;
  CivilFromDays(days, y, m, d);
  const int hh = static_cast<int>(rest / PerHour);
  rest %= PerHour;
  const int mm = static_cast<int>(rest / PerMinute);
  rest %= PerMinute;
  const int ss = static_cast<int>(rest / PerSecond);
  const int frac = static_cast<int>(rest % PerSecond);
  char buf[96];  // room for any int, so release builds see no truncation
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07d", y, m, d, hh, mm, ss, frac);
  return buf;
}

bool FromIsoText(const std::string& text, int64_t& out) {
  int y, mo, d, h, mi, s, frac = 0;
  char tail = 0;
  // n is 6 when there is no fraction, which leaves frac at 0, and 7 with one. A character right
  // after the fraction fills tail, makes n 8 and is refused.
  const int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%7d%c", &y, &mo, &d, &h, &mi, &s, &frac, &tail);
  if (n < 6 || n > 7) return false;
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0 ||
      frac < 0)
    return false;
  // out is written only on this path, so a refused text leaves the caller's value untouched.
  out = FromDate(y, mo, d, h, mi, s) + frac;
  return true;
}

}  // namespace ticks

int64_t SystemWallClock::NowTicks() const {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const int64_t unixTicks = duration_cast<nanoseconds>(now.time_since_epoch()).count() / 100;
  const std::time_t secs = system_clock::to_time_t(now);
  std::tm local{};
  // tm_gmtoff is the offset from UTC in seconds at this instant, daylight saving included: one
  // hour east adds 3600 * PerSecond ticks.
  localtime_r(&secs, &local);
  return ticks::UnixEpoch + unixTicks + static_cast<int64_t>(local.tm_gmtoff) * ticks::PerSecond;
}

}  // namespace engine
