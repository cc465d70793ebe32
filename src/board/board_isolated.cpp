// Isolated cells: empty cells that no falling shape can reach, which the board fills itself.
#include <algorithm>

#include "board/board.h"

bool Board::CanReachEndOfGameZone(CellTransform point, CellTransform direction) const {
  for (CellTransform p = point;; p = p + direction) {
    if (p.GetCircleRadius() >= m_gameZoneSize) return true;
    const Cell* c = GetCell(p);
    if (c && c->Occupied()) {
      const Element* e = c->GetElement();
      if (!e || e->ElementType != Element::TypeEnum::lump) return false;
    }
    // A zero step would walk on the spot for ever.
    if (direction == CellTransform::Zero()) return false;
  }
}

bool Board::CanBeFilledDirectly(CellTransform element) const {
  return std::any_of(CellTransform::NeighboursShift.begin(), CellTransform::NeighboursShift.end(),
                     [&](const CellTransform& d) { return CanReachEndOfGameZone(element, d); });
}

bool Board::WillNotBeFilledByNeighbours(CellTransform element, const MovePlan& transforms) const {
  for (const auto& n : element.GetNeighbours())
    if (n + transforms.GetOrDefault(n, OffsetInfo::Zero()).Transform == element) return false;
  return true;
}

bool Board::WillBeIsolated(CellTransform element, const MovePlan& transforms,
                           std::unordered_set<CellTransform>& visitedCells) const {
  if (element.GetCircleRadius() >= m_gameZoneSize) return false;
  visitedCells.insert(element);
  // Every neighbour is judged before any is entered, so the visited test sees this cell only.
  std::vector<CellTransform> passable;
  for (const auto& n : element.GetNeighbours()) {
    const Cell* cell = GetCell(n);
    bool free = !cell || !cell->Occupied();
    if (!free) {
      const OffsetInfo* o = transforms.Find(n);
      free = o && o->Transform != CellTransform::Zero();
    }
    if (!free || !WillNotBeFilledByNeighbours(n, transforms) || visitedCells.count(n)) continue;
    passable.push_back(n);
  }
  std::stable_sort(passable.begin(), passable.end(),
                   [](const CellTransform& a, const CellTransform& b) { return a.GetCircleRadius() > b.GetCircleRadius(); });
  for (const auto& n : passable)
    if (!WillBeIsolated(n, transforms, visitedCells)) return false;
  return true;
}

bool Board::NeedsFilling(CellTransform cell) const {
  const Cell* c = GetCell(cell);
  if (!c || c->Occupied()) return false;
  std::unordered_set<CellTransform> visited;
  return !CanBeFilledDirectly(cell) || WillBeIsolated(cell, MovePlan(), visited);
}
