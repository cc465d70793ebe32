// The search for the best compression after a collapse: which outer element drops into which
// emptied cell, each full choice completed into a move plan and scored by how far inwards it
// moves the elements in total.
#pragma once
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "board/cell_transform.h"
#include "board/move_plan.h"
#include "board/planning_grid.h"

class Board;

namespace Assets::Scripts::Collapse_Algorithm {

class CollapseCalculator {
 public:
  // The search reads the board as it stands when Start is called (after the collapse).
  explicit CollapseCalculator(const Board& b);
  // Plans on a snapshot instead of a live board.
  explicit CollapseCalculator(PlanningGrid grid);
  ~CollapseCalculator();
  CollapseCalculator(CollapseCalculator&&) noexcept;
  CollapseCalculator& operator=(CollapseCalculator&&) noexcept;

  // `elementsLeft`: the emptied cells in store order; `transforms`: the choices made so far
  // (empty); the table: each emptied cell's neighbours on the next outer ring.
  void Start(std::vector<CellTransform> elementsLeft, MovePlan transforms,
             std::unordered_map<CellTransform, std::vector<CellTransform>> NeighboursOnNextRadius);
  // The recursive step on the cells still to decide and the choices so far; Start runs it.
  void RecursiveTransformsCalculation(std::vector<CellTransform> elementsLeft, MovePlan transforms);

  // The search is over: a whole-ring plan was found or the option limit was reached.
  bool breakBestShiftSearch = false;
  int iterationCount = 0;
  int checkedOptions = 0;
  static constexpr int maxOptionsCheck = 350;
  MovePlan bestBoardOffset;
  int bestBoardOffsetRadiusChange = INT_MIN;
  std::unordered_map<CellTransform, std::vector<CellTransform>> neighboursOnNextRadius;
  const Board* board = nullptr;

  // One move of a plan on grid indices; dir is a shift index, -1 when the element stays.
  struct PlanEntry {
    int cell;
    int dir;
    int priority;
  };

 private:
  class DensePlan;
  bool IsOffsetPossible(int coords, int dir, DensePlan& plan, int priority, bool selfMove) const;
  bool WillBeFilled(int coord, const DensePlan& plan, bool selfMove) const;
  void DepthOffset(int coord, int dir, DensePlan& plan, int priority, bool calcAlternativeOffset) const;
  int Candidates(int e, int* out) const;
  void Choose(int e, int c);
  void Recurse(std::vector<int> elementsLeft);
  void Evaluate();
  void PrepareGrid();

  std::optional<PlanningGrid> grid_;
  // Raw views of the grid for the inner loops.
  const CellKind* kind_ = nullptr;
  const int16_t* radius_ = nullptr;
  const GridGeometry::OffsetElems* offsetElems_ = nullptr;
  std::array<int, 6> delta_{};
  // Per window cell, where its outer neighbours start in outer_ (or -1): count, then cells.
  std::vector<int> outerStart_;
  std::vector<int> outer_;
  std::vector<int> ringSize_;
  std::vector<int> ringCount_;
  std::unique_ptr<DensePlan> choices_;   // the search's T, undone on backtracking
  std::unique_ptr<DensePlan> evalPlan_;  // the plan being completed, reused for every option
  std::vector<PlanEntry> leaders_;
  std::vector<PlanEntry> best_;
};

}  // namespace Assets::Scripts::Collapse_Algorithm
