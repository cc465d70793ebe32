// The automatic-rotation choice: six simulated landings scored on the board.
#include "play/best_rotation_identifier.h"

#include <algorithm>
#include <climits>

#include "board/board.h"
#include "engine/context.h"

namespace Assets::Scripts {

namespace {
using Type = Element::TypeEnum;

bool Contains(const std::vector<CellTransform>& v, CellTransform c) { return std::find(v.begin(), v.end(), c) != v.end(); }

// An empty cell, or an element of any type not listed here, counts as not solid. The core counts
// only when the caller asks for it.
bool Solid(const Board& board, CellTransform c, bool withCore) {
  const Element* e = board.GetCellElement(c);
  if (!e) return false;
  return e->ElementType == Type::shape || e->ElementType == Type::extension || (withCore && e->ElementType == Type::core);
}
}  // namespace

// Tries each 60-degree turn on copied cell lists, so neither the piece nor the board changes.
// Returns 0 to 300, or -1 when every angle is blocked or excluded, so callers must handle -1
// before turning.
int BestRotationIdentifier::IdentifyBestRotationAngle(const ElementContainer& activeShape, const Board& board,
                                                      CellTransform fallingDirection,
                                                      const std::vector<CellTransform>* shouldDifferFrom) {
  std::vector<CellTransform> deltas;
  activeShape.ForEachElement([&](const Element& e) {
    deltas.emplace_back(e.Xdelta, e.Ydelta);
    return true;
  });
  const CellTransform at = activeShape.Coords();
  const int zone = board.GameZoneSize();

  int bestAngle = -1;
  int bestFree = INT_MAX;
  int bestRingSum = INT_MAX;
  bool bestCompletes = false;
  std::vector<CellTransform> cells, neighbours, rings;
  for (int i = 0; i < 6; ++i) {
    const int angle = 60 * i;
    if (!board.CanRotateShape(activeShape, angle)) continue;
    cells.clear();
    for (const CellTransform& d : deltas) cells.push_back(at + d.GetRotated(angle));
    // Compares the cells before the fall, in any order; a null list excludes nothing.
    if (shouldDifferFrom && shouldDifferFrom->size() == cells.size() &&
        std::all_of(cells.begin(), cells.end(), [&](CellTransform c) { return Contains(*shouldDifferFrom, c); }))
      continue;

    for (;;) {
      // All cells are tested before any moves, so the piece falls as one body. The zone limit also
      // ends a downward fall that meets nothing.
      const bool canFall = std::all_of(cells.begin(), cells.end(), [&](CellTransform c) {
        return board.CanMove(c, fallingDirection) && (c + fallingDirection).Y < zone;
      });
      if (!canFall) break;
      for (CellTransform& c : cells) c = c + fallingDirection;
    }

    // An open cell touching several piece cells is counted once; fewer open neighbours means a
    // snugger landing.
    neighbours.clear();
    for (const CellTransform& c : cells)
      for (const CellTransform& n : c.GetNeighbours())
        if (!Contains(cells, n) && !Solid(board, n, true) && !Contains(neighbours, n)) neighbours.push_back(n);
    const int freeNeighbours = static_cast<int>(neighbours.size());
    int ringSum = 0;
    rings.clear();
    for (const CellTransform& c : cells) {
      ringSum += c.GetCircleRadius();
      // The radius is stored in X so that Contains can keep the list free of duplicates.
      const CellTransform r(c.GetCircleRadius(), 0);
      if (!Contains(rings, r)) rings.push_back(r);
    }
    bool completes = false;
    for (const CellTransform& r : rings) {
      const auto& ring = CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(r.X);
      if (std::all_of(ring.begin(), ring.end(), [&](CellTransform c) { return Solid(board, c, false) || Contains(cells, c); })) {
        completes = true;
        break;
      }
    }

    // Completing a ring outranks fit: a completing landing with 7 free neighbours replaces a plain
    // one with 3, and a later plain one with 2 is skipped. Equal free counts go to the smaller
    // ring sum, and a full tie keeps the earlier angle.
    if (bestCompletes && !completes) continue;
    if (freeNeighbours < bestFree || (completes && !bestCompletes) ||
        (freeNeighbours == bestFree && ringSum < bestRingSum)) {
      bestAngle = angle;
      bestFree = freeNeighbours;
      bestRingSum = ringSum;
      bestCompletes = completes;
      if (completes) engine::Ctx().log.Info("Best completing circle!");
    }
  }
  return bestAngle;
}

}  // namespace Assets::Scripts
