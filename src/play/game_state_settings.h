// The flag set of actions that the player and the falling piece may take at a moment; the
// tutorials assign combinations of it to allow one action at a time.
#pragma once
#include <cstdint>

enum class GameStateSettings : int32_t {
  None = 0,
  ShapeFalling = 1,
  SwipeMap = 2,
  DropBomb = 4,
  ShapeAutoRotation = 8,
  ShapeManualRotation = 16,
  AbleToDropShape = 32,
  AbleToMoveShapeRight = 64,
  AbleToMoveShapeLeft = 128,
  AbleToRotateMapRight = 256,
  AbleToRotateMapLeft = 512,
  ShowGhost = 1024,
  AbleToCollapseAndCompress = 2048,
  All = -1,
};

constexpr GameStateSettings operator|(GameStateSettings a, GameStateSettings b) {
  return static_cast<GameStateSettings>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr GameStateSettings operator&(GameStateSettings a, GameStateSettings b) {
  return static_cast<GameStateSettings>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
constexpr GameStateSettings operator~(GameStateSettings a) {
  return static_cast<GameStateSettings>(~static_cast<int32_t>(a));
}
inline GameStateSettings& operator|=(GameStateSettings& a, GameStateSettings b) { return a = a | b; }
inline GameStateSettings& operator&=(GameStateSettings& a, GameStateSettings b) { return a = a & b; }
// Does `set` hold every bit of `flag`?
constexpr bool HasFlag(GameStateSettings set, GameStateSettings flag) { return (set & flag) == flag; }
