// A flat snapshot of the board for move planning: what kind of thing lies in each cell, on a
// dense window of cell indices, with the neighbour steps and ring numbers precomputed so that the
// option search never touches the scene objects.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "board/cell_transform.h"

enum class CellKind : uint8_t {
  OffBoard,  // not a key of the store
  Empty,
  Shape,     // a shape element: the only kind that moves
  Lump,      // blocks moves, lets a straight line through
  Fixed,     // core, extension or any other occupant
};

// The window's geometry, shared by every copy of a grid.
struct GridGeometry {
  int minX = 0, minY = 0, width = 0, height = 0;
  std::array<int, 6> delta{};   // index step of each neighbour shift, in table order
  std::vector<int16_t> radius;  // ring number of every window cell
  // Own-ring neighbours, then next-ring neighbours, each in table order, with the shift index
  // that leads from the cell to the neighbour.
  struct OffsetElems {
    uint8_t count = 0;
    std::array<int, 6> cell{};
    std::array<int8_t, 6> dir{};
  };
  std::vector<OffsetElems> offsetElems;

  GridGeometry(int minX, int minY, int width, int height);
  int size() const { return width * height; }
};

class PlanningGrid {
 public:
  // `cells` are the store's keys in store order with what each one holds.
  explicit PlanningGrid(const std::vector<std::pair<CellTransform, CellKind>>& cells);
  // The same, reusing `geometry` when it covers the same window and leaving the one used there.
  PlanningGrid(const std::vector<std::pair<CellTransform, CellKind>>& cells,
               std::shared_ptr<const GridGeometry>& geometry);

  // -1 for a coordinate outside the window (off the board as well).
  int Index(CellTransform c) const {
    const int x = c.X - g_->minX, y = c.Y - g_->minY;
    if (x < 0 || y < 0 || x >= g_->width || y >= g_->height) return -1;
    return x * g_->height + y;
  }
  CellTransform At(int idx) const { return {idx / g_->height + g_->minX, idx % g_->height + g_->minY}; }
  CellKind Kind(int idx) const { return idx < 0 ? CellKind::OffBoard : kind_[static_cast<size_t>(idx)]; }
  CellKind Kind(CellTransform c) const { return Kind(Index(c)); }
  const CellKind* KindData() const { return kind_.data(); }
  void SetKind(int idx, CellKind k) { kind_[static_cast<size_t>(idx)] = k; }
  int Radius(int idx) const { return g_->radius[static_cast<size_t>(idx)]; }
  int Step(int idx, int dir) const { return idx + g_->delta[static_cast<size_t>(dir)]; }
  const GridGeometry& Geometry() const { return *g_; }
  int size() const { return g_->size(); }
  // Board cells in store order.
  const std::vector<int>& StoreOrder() const { return storeOrder_; }

  // The shift index d with shift[d] == to - from, or -1 when the cells are not neighbours.
  static int DirectionBetween(CellTransform from, CellTransform to);
  static constexpr int Opposite(int dir) { return (dir + 3) % 6; }

 private:
  std::shared_ptr<const GridGeometry> g_;
  std::vector<CellKind> kind_;
  std::vector<int> storeOrder_;
};
