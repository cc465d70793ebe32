// Time span arithmetic and its constant text form.
#include "services/time_span.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Assets::Scripts {

using namespace engine::ticks;

// Converts fractional minutes and the constant text form to ticks, and ticks back to text. Minutes
// outside the range of 64-bit ticks are clamped to the lowest or highest span; NaN fails both
// comparisons and gives the highest. Writer and parser both work on an unsigned magnitude and
// handle the sign apart from it.
TimeSpan TimeSpan::FromMinutes(double minutes) {
  const double t = std::round(minutes * static_cast<double>(PerMinute));
  if (!(t > -9.2e18 && t < 9.2e18)) return {t < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max()};
  return {static_cast<int64_t>(t)};
}

std::string TimeSpan::ToConstantText() const {
  // The magnitude as unsigned, so the most negative span still prints.
  const bool negative = Ticks < 0;
  const uint64_t mag = negative ? uint64_t(0) - static_cast<uint64_t>(Ticks) : static_cast<uint64_t>(Ticks);
  const uint64_t days = mag / PerDay;
  const uint64_t rest = mag % PerDay;
  const unsigned hh = static_cast<unsigned>(rest / PerHour);
  // The division gives whole minutes and % 60 drops the full hours: 9305000000 ticks give mm 15,
  // ss 30 and frac 5000000, printed as 00:15:30.5000000.
  const unsigned mm = static_cast<unsigned>(rest / PerMinute % 60);
  const unsigned ss = static_cast<unsigned>(rest / PerSecond % 60);
  const unsigned frac = static_cast<unsigned>(rest % PerSecond);
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%s", negative ? "-" : "");
  if (days > 0) n += std::snprintf(buf + n, sizeof buf - n, "%llu.", static_cast<unsigned long long>(days));
  n += std::snprintf(buf + n, sizeof buf - n, "%02u:%02u:%02u", hh, mm, ss);
  if (frac > 0) std::snprintf(buf + n, sizeof buf - n, ".%07u", frac);
  return buf;
}

bool TimeSpan::TryParseConstant(const std::string& text, TimeSpan& out) {
  size_t i = 0;
  const size_t n = text.size();
  auto digits = [&](size_t maxCount, uint64_t& value) {
    const size_t start = i;
    value = 0;
    while (i < n && i - start < maxCount && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
    return i - start;
  };
  const bool negative = i < n && text[i] == '-';
  if (negative) ++i;
  uint64_t first = 0;
  // Whether these digits are days or hours shows only at the next character: the point in
  // "1.02:03:04" makes 1 the days, the colon in "00:15:30" makes 00 the hours.
  if (digits(8, first) == 0) return false;
  uint64_t days = 0, hh = 0, mm = 0, ss = 0, frac = 0;
  if (i < n && text[i] == '.') {
    days = first;
    ++i;
    if (digits(2, hh) != 2) return false;
  } else {
    // Hours need exactly two digits, the sign not counted: "-5:00:00" leaves i at 2, a width of 1,
    // and is refused.
    if (i - (negative ? 1 : 0) != 2) return false;
    hh = first;
  }
  if (i >= n || text[i++] != ':' || digits(2, mm) != 2) return false;
  if (i >= n || text[i++] != ':' || digits(2, ss) != 2) return false;
  if (i < n) {
    // Seven digits are whole ticks, so frac joins the sum unscaled; a shorter fraction is refused.
    if (text[i++] != '.' || digits(7, frac) != 7) return false;
  }
  if (i != n || hh > 23 || mm > 59 || ss > 59 || days > 10675199) return false;
  const uint64_t mag = days * PerDay + hh * PerHour + mm * PerMinute + ss * PerSecond + frac;
  out.Ticks = negative ? -static_cast<int64_t>(mag) : static_cast<int64_t>(mag);
  return true;
}

}  // namespace Assets::Scripts
