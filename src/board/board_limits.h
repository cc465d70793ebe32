// The board store's reach, which every level must fit: cells (x, y) with |x| <= BoardStoreRadiusX,
// |y| <= BoardStoreRadiusY and |x + y| <= BoardStoreRadiusY. The game zone's rings must lie
// inside it with room for the falling piece's orbit around them.
#pragma once
#include <cstdlib>

inline constexpr int BoardStoreRadiusX = 12;
inline constexpr int BoardStoreRadiusY = 20;
// Every ring of the zone turns with the board, so each must lie whole in the store.
inline constexpr int MaxGameZoneSize = BoardStoreRadiusX;

inline constexpr bool InBoardStore(long long x, long long y) {
  return x >= -BoardStoreRadiusX && x <= BoardStoreRadiusX && y >= -BoardStoreRadiusY && y <= BoardStoreRadiusY &&
         x + y >= -BoardStoreRadiusY && x + y <= BoardStoreRadiusY;
}
