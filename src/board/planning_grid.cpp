// The flat planning snapshot of the board.
#include "board/planning_grid.h"

#include <algorithm>
#include <climits>

// Builds the dense window that move planning works on. The geometry holds index steps, ring
// numbers and neighbour lists, while the grid adds the kind of each cell and the store order. Both
// use the index x * height + y, counted from the window's corner, and grids over the same window
// can share one geometry.
GridGeometry::GridGeometry(int minX_, int minY_, int width_, int height_)
    : minX(minX_), minY(minY_), width(width_), height(height_) {
  // A shift becomes one index step: (1,-1) at height 9 is 8. It holds only while the neighbour
  // stays inside the window.
  for (size_t d = 0; d < 6; ++d)
    delta[d] = CellTransform::NeighboursShift[d].X * height + CellTransform::NeighboursShift[d].Y;
  radius.resize(static_cast<size_t>(size()));
  offsetElems.resize(static_cast<size_t>(size()));
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) {
      const CellTransform c{x + minX, y + minY};
      radius[static_cast<size_t>(x * height + y)] = static_cast<int16_t>(c.GetCircleRadius());
    }
  // Neighbour lists only for cells whose neighbours stay inside the window (the margin is 2).
  for (int x = 1; x + 1 < width; ++x)
    for (int y = 1; y + 1 < height; ++y) {
      const int idx = x * height + y;
      const int r = radius[static_cast<size_t>(idx)];
      auto& oe = offsetElems[static_cast<size_t>(idx)];
      // Two passes put own-ring neighbours ahead of next-ring ones; inner neighbours are left out.
      // The centre has none on its own ring, so its list holds just ring 1.
      for (int ring = r; ring <= r + 1; ++ring)
        for (int d = 0; d < 6; ++d) {
          const int n = idx + delta[static_cast<size_t>(d)];
          if (radius[static_cast<size_t>(n)] != ring) continue;
          oe.cell[oe.count] = n;
          oe.dir[oe.count] = static_cast<int8_t>(d);
          ++oe.count;
        }
    }
}

PlanningGrid::PlanningGrid(const std::vector<std::pair<CellTransform, CellKind>>& cells) {
  std::shared_ptr<const GridGeometry> none;
  *this = PlanningGrid(cells, none);
}

PlanningGrid::PlanningGrid(const std::vector<std::pair<CellTransform, CellKind>>& cells,
                           std::shared_ptr<const GridGeometry>& geometry) {
  // Starting from 0 keeps the origin in the window: an empty list gives 5 by 5 from (-2,-2).
  int minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (const auto& [c, k] : cells) {
    minX = std::min(minX, c.X);
    maxX = std::max(maxX, c.X);
    minY = std::min(minY, c.Y);
    maxY = std::max(maxY, c.Y);
  }
  // A margin of two keeps every neighbour of a board cell, and its neighbour list, in the window.
  constexpr int kMargin = 2;
  const int gx = minX - kMargin, gy = minY - kMargin;
  const int w = maxX - minX + 1 + 2 * kMargin, h = maxY - minY + 1 + 2 * kMargin;
  // Reuse needs an exact match. Otherwise the caller's pointer is replaced, and grids holding the
  // old geometry keep it alive.
  if (!geometry || geometry->minX != gx || geometry->minY != gy || geometry->width != w || geometry->height != h)
    geometry = std::make_shared<const GridGeometry>(gx, gy, w, h);
  g_ = geometry;
  kind_.assign(static_cast<size_t>(g_->size()), CellKind::OffBoard);
  storeOrder_.reserve(cells.size());
  for (const auto& [c, k] : cells) {
    const int idx = Index(c);
    // OffBoard is reserved for cells that are not store keys, so a listed cell becomes Empty.
    kind_[static_cast<size_t>(idx)] = k == CellKind::OffBoard ? CellKind::Empty : k;
    storeOrder_.push_back(idx);
  }
}

int PlanningGrid::DirectionBetween(CellTransform from, CellTransform to) {
  // The result indexes the same shift table as delta and the dir lists, so it can be passed to
  // Step.
  const CellTransform d = to - from;
  for (int i = 0; i < 6; ++i)
    if (CellTransform::NeighboursShift[static_cast<size_t>(i)] == d) return i;
  return -1;
}
