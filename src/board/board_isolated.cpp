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

// A search of the cells a piece could pass through from `element`: isolated when none of them
// leaves the game zone. Kept on a list of its own, not the call stack, so that no board size
// can exhaust the stack; outer cells are tried first, as they reach the edge soonest.
bool Board::WillBeIsolated(CellTransform element, const MovePlan& transforms,
                           std::unordered_set<CellTransform>& visitedCells) const {
  std::vector<CellTransform> open{element};
  visitedCells.insert(element);
  std::vector<CellTransform> passable;
  while (!open.empty()) {
    const CellTransform at = open.back();
    open.pop_back();
    if (at.GetCircleRadius() >= m_gameZoneSize) return false;
    passable.clear();
    for (const auto& n : at.GetNeighbours()) {
      if (visitedCells.count(n)) continue;
      const Cell* cell = GetCell(n);
      bool free = !cell || !cell->Occupied();
      if (!free) {
        const OffsetInfo* o = transforms.Find(n);
        free = o && o->Transform != CellTransform::Zero();
      }
      if (!free || !WillNotBeFilledByNeighbours(n, transforms)) continue;
      passable.push_back(n);
    }
    // The list is worked from its end: the outermost go on last.
    std::stable_sort(passable.begin(), passable.end(),
                     [](const CellTransform& a, const CellTransform& b) { return a.GetCircleRadius() < b.GetCircleRadius(); });
    for (const auto& n : passable) {
      visitedCells.insert(n);
      open.push_back(n);
    }
  }
  return true;
}

bool Board::NeedsFilling(CellTransform cell) const {
  const Cell* c = GetCell(cell);
  if (!c || c->Occupied()) return false;
  std::unordered_set<CellTransform> visited;
  return !CanBeFilledDirectly(cell) || WillBeIsolated(cell, MovePlan(), visited);
}
