// A plain transcription of the collapse option search over the board's own move rules
// (coordinates and MovePlan throughout). Tests hold the fast search to it.
#pragma once
#include <climits>
#include <unordered_map>
#include <vector>

#include "board/board.h"

// Searches depth first for the set of inward moves that best refills the emptied cells. Start
// resets the public result fields and enters Recurse, which settles forced choices, branches on
// the first cell left, and at a leaf adds the followers and scores the plan. Callers read the
// results from those fields afterwards; the board is held by reference and must outlive the
// object.
class ReferenceCollapseCalculator {
 public:
  explicit ReferenceCollapseCalculator(const Board& b) : board(b) {}

  void Start(std::vector<CellTransform> elementsLeft, MovePlan transforms,
             std::unordered_map<CellTransform, std::vector<CellTransform>> table) {
    iterationCount = checkedOptions = 0;
    bestBoardOffset.clear();
    breakBestShiftSearch = false;
    bestBoardOffsetRadiusChange = INT_MIN;
    neighboursOnNextRadius = std::move(table);
    Recurse(std::move(elementsLeft), std::move(transforms));
  }

  const Board& board;
  bool breakBestShiftSearch = false;
  int iterationCount = 0;
  int checkedOptions = 0;
  MovePlan bestBoardOffset;
  int bestBoardOffsetRadiusChange = INT_MIN;
  std::unordered_map<CellTransform, std::vector<CellTransform>> neighboursOnNextRadius;

 private:
  // Keeps the table's order, which sets the branching order and so which of two equal plans wins.
  std::vector<CellTransform> Candidates(CellTransform e, const MovePlan& t) const {
    std::vector<CellTransform> out;
    auto it = neighboursOnNextRadius.find(e);
    if (it == neighboursOnNextRadius.end()) return out;
    for (const auto& c : it->second)
      if (board.CanMoveCell(c, t) && !t.Contains(c)) out.push_back(c);
    return out;
  }
  void Choose(CellTransform e, CellTransform c, MovePlan& t) const {
    const CellTransform d = e - c;
    const bool possible = board.IsOffsetPossible(c, d, t, 0, false);
    // An impossible move is stored as a zero offset: it still bars c from later choices, but is
    // dropped at the leaf.
    t.InsertOrReplace(c, possible ? OffsetInfo(d, 0) : OffsetInfo::Zero());
  }
  void Recurse(std::vector<CellTransform> e, MovePlan t) {
    // Counted before the stop test, so branches still pending after a stop add one each.
    ++iterationCount;
    if (breakBestShiftSearch) return;
    std::vector<size_t> decided;
    // A single pass: a forced choice can narrow later cells, but earlier ones are not looked at
    // again.
    for (size_t i = 0; i < e.size(); ++i) {
      const auto k = Candidates(e[i], t);
      if (k.size() == 1) Choose(e[i], k[0], t);
      if (k.size() <= 1) decided.push_back(i);
    }
    // Back to front, so the remaining indices stay valid.
    for (auto it = decided.rbegin(); it != decided.rend(); ++it) e.erase(e.begin() + static_cast<std::ptrdiff_t>(*it));
    if (!e.empty()) {
      const CellTransform first = e.front();
      // Later forced choices may have taken these candidates; with none left, the call ends
      // without evaluating an option.
      const auto k = Candidates(first, t);
      e.erase(e.begin());
      for (const auto& c : k) {
        MovePlan branch = t;
        Choose(first, c, branch);
        Recurse(e, std::move(branch));
      }
      return;
    }
    MovePlan p;
    for (const auto& [k, info] : t)
      if (info.Transform != CellTransform::Zero()) p.InsertOrReplace(k, info);
    // A copy, since DepthOffset adds followers to p during the loop.
    const auto leaders = p.Entries();
    for (const auto& [k, info] : leaders) board.DepthOffset(k, info.Transform, p, 0, true);
    int score = 0;
    std::unordered_map<int, int> byRadius;
    for (const auto& [k, info] : p) {
      const CellTransform d = k + info.Transform;
      // Three elements each moving one ring inward score 3.
      score += k.GetCircleRadius() - d.GetCircleRadius();
      ++byRadius[d.GetCircleRadius()];
    }
    bool whole = false;
    for (const auto& [r, n] : byRadius)
      if (r > 0 && n == static_cast<int>(CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(r).size())) whole = true;
    ++checkedOptions;
    // A whole ring wins whatever its score; otherwise a tie keeps the earlier plan.
    if (whole) {
      breakBestShiftSearch = true;
      bestBoardOffset = p;
      bestBoardOffsetRadiusChange = score;
    } else if (score > bestBoardOffsetRadiusChange) {
      bestBoardOffset = p;
      bestBoardOffsetRadiusChange = score;
    }
    // Tested after scoring, so option 350 still counts. The literal must match the fast search's
    // maxOptionsCheck.
    if (checkedOptions >= 350) breakBestShiftSearch = true;
  }
};

// The emptied cells of a collapse and their outer-neighbour table, as the compression builds them.
inline std::unordered_map<CellTransform, std::vector<CellTransform>> OuterTable(const std::vector<CellTransform>& emptied) {
  std::unordered_map<CellTransform, std::vector<CellTransform>> out;
  for (const auto& e : emptied) out[e] = e.GetNeighboursOnNextRadius();
  return out;
}
