// Small value types of the engine: 2- and 3-vectors, colours and a few float helpers.
#pragma once
#include <cmath>
#include <cstdint>

namespace engine {

// Plain value types with component-wise arithmetic, most of it constexpr, and float helpers for
// easing, clamping and rotation. Equality compares components exactly, with no tolerance, so
// computed values that differ by rounding are unequal. Angles are given in degrees and turned into
// radians only inside Turn, which Rotate also uses.
struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  constexpr bool operator==(const Vector2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).Length(); }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  // z may be left out, so a flat position needs only x and y.
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr bool operator==(const Vector3&) const = default;
  constexpr Vector2 xy() const { return {x, y}; }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  static constexpr Vector3 One() { return {1, 1, 1}; }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  // 0xRRGGBB with an optional alpha.
  static constexpr Color Hex(uint32_t rgb, float alpha = 1.0f) {
    // Each byte is scaled from 0..255 to 0..1: 0xFF8000 gives r 1, g 128/255 (about 0.502) and b
    // 0. Bits above the lowest 24 are masked away.
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, alpha};
  }
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

namespace mathf {
constexpr float Pi = 3.14159265358979f;
constexpr float Deg2Rad = Pi / 180.0f;
// t is not clamped, so values outside 0..1 extrapolate: Lerp(0, 10, 1.5) is 15.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float Clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Smooth start and stop, as used by eased animations.
inline float EaseInOut(float t) {
  // Outside 0..1 the cubic would turn back, so t is held to that range first.
  t = Clamp01(t);
  // The slope is zero at both ends: t = 0.25 gives 0.0625 * 2.5 = 0.15625, and 0.5 gives 0.5.
  return t * t * (3.0f - 2.0f * t);
}
// A turn by a fixed angle, its cosine and sine taken once for any number of vectors.
struct Turn {
  explicit Turn(float degrees) : c(std::cos(degrees * Deg2Rad)), s(std::sin(degrees * Deg2Rad)) {}
  // Positive angles turn counterclockwise when y points up: 90 degrees takes (1, 0) to about (0,
  // 1).
  Vector2 operator()(Vector2 v) const { return {v.x * c - v.y * s, v.x * s + v.y * c}; }
  float c, s;
};
// Takes a new sine and cosine on each call; to turn many vectors by one angle, keep a Turn.
inline Vector2 Rotate(Vector2 v, float degrees) { return Turn(degrees)(v); }
}  // namespace mathf

}  // namespace engine
