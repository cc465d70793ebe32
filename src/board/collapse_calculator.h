// The search for the best compression after a collapse: which outer element drops into which
// emptied cell, each full choice completed into a move plan and scored by how far inwards it
// moves the elements in total.
#pragma once
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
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
  // The search reads the board as it stands when Start or Begin is called (after the collapse).
  explicit CollapseCalculator(const Board& b);
  // Plans on a snapshot instead of a live board.
  explicit CollapseCalculator(PlanningGrid grid);
  ~CollapseCalculator();
  CollapseCalculator(CollapseCalculator&&) noexcept;
  CollapseCalculator& operator=(CollapseCalculator&&) noexcept;

  // `elementsLeft`: the emptied cells in store order; `transforms`: the choices made so far
  // (empty); the table: each emptied cell's neighbours on the next outer ring. Runs the whole
  // search.
  void Start(std::vector<CellTransform> elementsLeft, MovePlan transforms,
             std::unordered_map<CellTransform, std::vector<CellTransform>> NeighboursOnNextRadius);
  // The same search in slices: Begin takes the snapshot, each Step evaluates at most
  // `optionBudget` options and returns true once the search is over (the results are then set,
  // and are those of Start whatever the slicing).
  void Begin(std::vector<CellTransform> elementsLeft, MovePlan transforms,
             std::unordered_map<CellTransform, std::vector<CellTransform>> NeighboursOnNextRadius);
  bool Step(int optionBudget);
  bool Done() const { return done_; }
  // Runs job(0) .. job(jobs - 1), at once on other threads or one after another, and returns when
  // every call has returned. The board layer has no threads of its own: a caller that has some
  // brings them.
  using Executor = std::function<void(int jobs, const std::function<void(int)>& job)>;
  // The whole search, with the options' plans completed and scored in up to `chunks` runs of
  // consecutive options through `run`. The results are those of Start.
  void StartInChunks(std::vector<CellTransform> elementsLeft, MovePlan transforms,
                     std::unordered_map<CellTransform, std::vector<CellTransform>> NeighboursOnNextRadius,
                     const Executor& run, int chunks);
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
    bool operator==(const PlanEntry&) const = default;
  };

 private:
  class DensePlan;
  class FloodPlan;
  // One call of the recursion, kept on an explicit stack so that the search can pause.
  struct Frame {
    int depth;        // its cells still to decide are levels_[depth]
    int cell = -1;    // the cell it branches on
    int n = 0, next = 0;
    int cand[6] = {};
    size_t entry = 0, branch = 0;  // undo marks of its own choices and of the current branch
  };
  bool IsOffsetPossible(int coords, int dir, DensePlan& plan, int priority, bool selfMove) const;
  // The completion of a plan: DepthOffset and the pushes of IsOffsetPossible on the flood plan.
  // `Track` records what each flood looked at, for keeping floods into the next option.
  template <bool Track>
  void DepthOffset(int coord, int dir, int priority);
  template <bool Track>
  bool Push(int coords, int dir, int priority);
  template <bool Track>
  void AlternativesByPush(int coord, int dir, int priority, unsigned followed);
  template <bool Track>
  void Flood(size_t firstLeader);
  int Candidates(int e, int* out) const;
  void Choose(int e, int c);
  bool Enter(Frame& f);
  void Prepare(std::vector<CellTransform> elementsLeft, const MovePlan& transforms);
  void Finish();
  void Evaluate();
  void PrepareGrid();
  // Instead of evaluating an option: note its leaders, and the iteration count the search would
  // end with should this option stop it.
  void List();
  // A calculator that completes options' plans on `from`'s snapshot and tables (read only).
  struct WorkerTag {};
  CollapseCalculator(WorkerTag, const CollapseCalculator& from);

  std::optional<PlanningGrid> grid_;
  // Raw views of the grid for the inner loops.
  const CellKind* kind_ = nullptr;
  const int16_t* radius_ = nullptr;
  std::array<int, 6> delta_{};
  // Per window cell, its neighbours that hold shape elements (own ring first, then the next),
  // with the shift leading to each: the flood's candidates, fixed for one search.
  struct Near {
    int count = 0;
    bool dropBlocked = false;  // nothing can drop into the cell itself (not a shape or empty cell)
    std::array<int, 6> cell{};
    std::array<int8_t, 6> back{};     // the shift from each neighbour into the cell
    std::array<uint8_t, 6> onBoard{};  // per neighbour, the shifts that keep it on the board
  };
  std::vector<Near> near_;
  std::vector<uint8_t> onBoard_;  // per shape element, the shifts that keep it on the board
  void MakeNear(int cell);
  // Per window cell, where its outer neighbours start in outer_ (or -1): count, then cells.
  std::vector<int> outerStart_;
  std::vector<int> outer_;
  std::vector<int> ringSize_;
  std::unique_ptr<DensePlan> choices_;  // the search's T, undone on backtracking
  // The plan being completed. It is kept from one option to the next: the floods of the leaders
  // the two options share are kept unless they looked at a cell whose leader changed.
  std::unique_ptr<FloodPlan> evalPlan_;
  std::vector<PlanEntry> leaders_, nextLeaders_, removed_, added_;
  std::vector<int16_t> leaderIn_;  // per cell, how many leaders move into it
  bool leaderInStale_ = false;     // not kept up while floods go unrecorded
  std::vector<std::pair<int, int16_t>> targets_;
  bool plainLeaders_ = true;
  // Whether the last plan recorded its floods' reads, and how that has paid off: on boards where
  // the first flood reads the whole ring nothing is ever kept, and the record is only a cost.
  bool tracked_ = false;
  int trackMisses_ = 0, untrackedRun_ = 0;
  std::vector<size_t> floodMark_, floodReadMark_;  // per flood run, where its undo records begin
  std::vector<int> ringHits_;  // per ring, how many of the plan's moves end there
  std::vector<PlanEntry> best_;
  // While the options are only listed (StartInChunks): each option's leaders, and the iteration
  // count the search would end with if that option stopped it.
  bool listing_ = false;
  std::vector<PlanEntry> optionLeaders_;
  std::vector<size_t> optionStart_;
  std::vector<int> stopIterations_;
  std::vector<std::vector<int>> levels_;
  std::vector<Frame> stack_;
  bool started_ = false;
  bool done_ = false;
};

}  // namespace Assets::Scripts::Collapse_Algorithm
