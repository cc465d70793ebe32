// Complete rings around the core: which rings are circles, their elements in clockwise order,
// and the removal of a circle's shape elements.
#include <algorithm>

#include "board/board.h"

std::vector<int> Board::CirclesToCollapse() {
  m_circleFlags.assign(static_cast<size_t>(std::max(m_boardSizeX, 0)), 0);
  auto ringOf = [this](const CellTransform& c) {
    const int r = c.GetCircleRadius();
    return r >= 1 && r <= m_boardSizeX ? r : 0;
  };
  // A ring is a candidate once it holds a shape element ...
  for (const auto& [coord, cell] : m_board) {
    const int r = ringOf(coord);
    const Element* e = cell.GetElement();
    if (r && e && e->ElementType == Element::TypeEnum::shape) m_circleFlags[static_cast<size_t>(r - 1)] = 1;
  }
  // ... and drops out with any empty cell; extensions, the core and lumps count as filled.
  for (const auto& [coord, cell] : m_board) {
    const int r = ringOf(coord);
    if (r && !cell.Occupied()) m_circleFlags[static_cast<size_t>(r - 1)] = 0;
  }
  std::vector<int> radii;
  for (size_t i = 0; i < m_circleFlags.size(); ++i)
    if (m_circleFlags[i] == 1) radii.push_back(static_cast<int>(i) + 1);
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
