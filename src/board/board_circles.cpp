// Complete rings around the core: which rings are circles, their elements in clockwise order,
// and the removal of a circle's shape elements.
#include <algorithm>

#include "board/board.h"

std::vector<int> Board::CirclesToCollapse() {
  const size_t rings = static_cast<size_t>(std::max(m_boardSizeX, 0));
  auto ringOf = [this](const CellTransform& c) {
    const int r = c.GetCircleRadius();
    return r >= 1 && r <= m_boardSizeX ? r : 0;
  };
  // The store's cells per ring never change; only the occupied ones need looking at.
  if (m_ringCellsFor != m_boardSizeX) {
    m_ringCells.assign(rings, 0);
    for (const auto& [coord, cell] : m_board)
      if (const int r = ringOf(coord)) ++m_ringCells[static_cast<size_t>(r - 1)];
    m_ringCellsFor = m_boardSizeX;
  }
  // A ring is a circle when it holds a shape element and no empty cell; extensions, the core and
  // lumps count as filled.
  m_circleFlags.assign(rings, 0);
  std::vector<int> filled(rings, 0);
  for (const int32_t s : OccupiedSlots()) {
    const auto& [coord, cell] = m_board[static_cast<size_t>(s)];
    const int r = ringOf(coord);
    if (!r || !cell.Occupied()) continue;
    ++filled[static_cast<size_t>(r - 1)];
    const Element* e = cell.GetElement();
    if (e && e->ElementType == Element::TypeEnum::shape) m_circleFlags[static_cast<size_t>(r - 1)] = 1;
  }
  std::vector<int> radii;
  for (size_t i = 0; i < rings; ++i)
    if (m_circleFlags[i] == 1 && filled[i] == m_ringCells[i]) radii.push_back(static_cast<int>(i) + 1);
  return radii;
}

std::vector<Element*> Board::GetElementsOnRadius(int radius) const {
  std::vector<std::pair<double, const Cell*>> ring;
  for (const auto& [coord, cell] : m_board)
    if (cell.Occupied() && coord.GetCircleRadius() == radius) ring.emplace_back(coord.GetAngleClockwiseRotation(), &cell);
  std::stable_sort(ring.begin(), ring.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Element*> out;
  for (const auto& [bearing, cell] : ring) {
    Element* e = cell->GetElement();
    if (e && e->ElementType == Element::TypeEnum::shape) out.push_back(e);
  }
  return out;
}

std::vector<CellTransform> Board::CollapseCircle(int radius) {
  std::vector<CellTransform> emptied;
  for (auto& [coord, cell] : m_board) {
    if (coord.GetCircleRadius() != radius) continue;
    const Element* e = cell.GetElement();
    if (!e || e->ElementType != Element::TypeEnum::shape) continue;
    emptied.push_back(coord);
    DestroyOccupant(cell);
  }
  return emptied;
}
