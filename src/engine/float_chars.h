// Locale-free float text, shortest form that reads back exactly. std::to_chars and
// std::from_chars for floating point, where the standard library has them; the browser
// toolchain's libc++ lacks them, and there the C functions stand in (its locale is always "C").
#pragma once
#include <charconv>
#include <system_error>

#ifdef __EMSCRIPTEN__
#include <cstdio>
#include <cstdlib>
#include <string>
#endif

namespace engine {

template <typename T>
std::to_chars_result FloatToChars(char* first, char* last, T value) {
#ifndef __EMSCRIPTEN__
  return std::to_chars(first, last, value);
#else
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
  const int most = std::is_same_v<T, float> ? 9 : 17;
  char buf[64];
  int n = 0;
  for (int precision = 1; precision <= most; ++precision) {
    n = std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
    const T back = static_cast<T>(std::is_same_v<T, float> ? std::strtof(buf, nullptr) : std::strtod(buf, nullptr));
    if (back == value || value != value) break;
  }
  if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
  std::copy(buf, buf + n, first);
  return {first + n, std::errc()};
#endif
}

// Parses [first, last) as a decimal float in the general format.
inline std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
#ifndef __EMSCRIPTEN__
  return std::from_chars(first, last, value, std::chars_format::general);
#else
  const std::string text(first, last);
  if (text.empty() || text[0] == ' ' || text[0] == '+' || text[0] == '\t' || text[0] == '\n')
    return {first, std::errc::invalid_argument};
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  const auto used = static_cast<std::ptrdiff_t>(end - text.c_str());
  if (used == 0) return {first, std::errc::invalid_argument};
  value = v;
  return {first + used, std::errc()};
#endif
}

}  // namespace engine
