// The collapse option search, on the flat planning snapshot: grid indices instead of
// coordinates, small plans searched linearly and one dense plan reused for every evaluation.
#include "board/collapse_calculator.h"

#include "board/board.h"

#include <algorithm>
#include <stdexcept>

namespace Assets::Scripts::Collapse_Algorithm {

// The choices of the search: a few dozen entries at most, so a linear scan beats any index and
// a copy per branch is cheap.
struct CollapseCalculator::SmallPlan {
  std::vector<PlanEntry> entries;
  const PlanEntry* Find(int cell) const {
    for (const auto& e : entries)
      if (e.cell == cell) return &e;
    return nullptr;
  }
  void Set(int cell, int dir, int priority) {
    for (auto& e : entries)
      if (e.cell == cell) {
        e.dir = dir;
        e.priority = priority;
        return;
      }
    entries.push_back({cell, dir, priority});
  }
};

// The plan being completed: insertion-ordered entries plus a slot per window cell.
class CollapseCalculator::DensePlan {
 public:
  explicit DensePlan(int gridSize) : slot_(static_cast<size_t>(gridSize), -1) {}
  const PlanEntry* Find(int cell) const {
    const int s = slot_[static_cast<size_t>(cell)];
    return s < 0 ? nullptr : &entries_[static_cast<size_t>(s)];
  }
  void Set(int cell, int dir, int priority) {
    int& s = slot_[static_cast<size_t>(cell)];
    if (s < 0) {
      s = static_cast<int>(entries_.size());
      entries_.push_back({cell, dir, priority});
    } else {
      entries_[static_cast<size_t>(s)].dir = dir;
      entries_[static_cast<size_t>(s)].priority = priority;
    }
  }
  void Clear() {
    for (const auto& e : entries_) slot_[static_cast<size_t>(e.cell)] = -1;
    entries_.clear();
  }
  const std::vector<PlanEntry>& Entries() const { return entries_; }

 private:
  std::vector<int> slot_;
  std::vector<PlanEntry> entries_;
};

CollapseCalculator::CollapseCalculator(const Board& b) : board(&b) {}
CollapseCalculator::CollapseCalculator(PlanningGrid grid) : grid_(std::move(grid)) {}
CollapseCalculator::~CollapseCalculator() = default;
CollapseCalculator::CollapseCalculator(CollapseCalculator&&) noexcept = default;
CollapseCalculator& CollapseCalculator::operator=(CollapseCalculator&&) noexcept = default;

template <class Plan>
bool CollapseCalculator::WillBeFilled(int coord, const Plan& plan, bool selfMove) const {
  // A neighbour fills the cell when it is planned with the shift that leads back here.
  for (int d = 0; d < 6; ++d) {
    const PlanEntry* e = plan.Find(grid_->Step(coord, d));
    if (e && e->dir == PlanningGrid::Opposite(d)) return true;
  }
  if (selfMove) {
    const PlanEntry* e = plan.Find(coord);
    if (!e || e->dir < 0) return true;
  }
  return false;
}

template <class Plan>
bool CollapseCalculator::IsOffsetPossible(int coords, int dir, Plan& plan, int priority, bool selfMove) const {
  const int t = grid_->Step(coords, dir);
  switch (grid_->Kind(t)) {
    case CellKind::OffBoard:
    case CellKind::Lump:
    case CellKind::Fixed:
      return false;
    case CellKind::Shape:
      if (!plan.Find(t)) {
        // Push the occupant along; the whole run moves when it ends in a free cell.
        if (!IsOffsetPossible(t, dir, plan, priority + 1, selfMove)) return false;
        plan.Set(t, dir, priority);
        return true;
      }
      break;
    case CellKind::Empty:
      selfMove = false;
      break;
  }
  return !WillBeFilled(t, plan, selfMove);
}

void CollapseCalculator::DepthOffset(int coord, int dir, DensePlan& plan, int priority, bool calcAlternativeOffset) {
  // Candidates: own-ring neighbours, then next-ring ones, that hold a shape element. The
  // geometry already lists them ring by ring, which is the radius order asked for.
  const auto& oe = grid_->Geometry().offsetElems[static_cast<size_t>(coord)];
  std::array<int, 6> cand{};
  std::array<int, 6> candDir{};
  int nc = 0;
  for (int i = 0; i < oe.count; ++i)
    if (grid_->Kind(oe.cell[static_cast<size_t>(i)]) == CellKind::Shape) {
      cand[static_cast<size_t>(nc)] = oe.cell[static_cast<size_t>(i)];
      candDir[static_cast<size_t>(nc)] = oe.dir[static_cast<size_t>(i)];
      ++nc;
    }
  std::array<bool, 6> followed{};
  std::array<int, 6> group{};
  int ng = 0;
  for (int i = 0; i < nc; ++i) {
    const int x = cand[static_cast<size_t>(i)];
    const PlanEntry* e = plan.Find(x);
    if (e && e->priority <= priority) continue;
    if (!IsOffsetPossible(x, dir, plan, priority, true)) continue;
    plan.Set(x, dir, priority);
    group[static_cast<size_t>(ng++)] = x;
    followed[static_cast<size_t>(i)] = true;
  }
  for (int g = 0; g < ng; ++g) DepthOffset(group[static_cast<size_t>(g)], dir, plan, priority + 1, true);
  if (!calcAlternativeOffset) return;

  // Those that did not follow try to drop straight into the cell being vacated.
  std::array<int, 6> alt{};
  std::array<int, 6> altDir{};
  int na = 0;
  for (int i = 0; i < nc; ++i) {
    if (followed[static_cast<size_t>(i)]) continue;
    const int x = cand[static_cast<size_t>(i)];
    const int a = PlanningGrid::Opposite(candDir[static_cast<size_t>(i)]);
    if (grid_->Kind(grid_->Step(x, dir)) == CellKind::OffBoard) continue;
    const PlanEntry* e = plan.Find(x);
    if (e && e->priority <= priority) continue;
    if (!IsOffsetPossible(x, a, plan, priority, true)) continue;
    plan.Set(x, a, priority);
    alt[static_cast<size_t>(na)] = x;
    altDir[static_cast<size_t>(na)] = a;
    ++na;
  }
  for (int i = 0; i < na; ++i)
    DepthOffset(alt[static_cast<size_t>(i)], altDir[static_cast<size_t>(i)], plan, priority + 1, true);
}

int CollapseCalculator::Candidates(int e, const SmallPlan& t, int* out) const {
  int n = 0;
  const int start = outerStart_[static_cast<size_t>(e)];
  if (start < 0) return 0;
  const int count = outer_[static_cast<size_t>(start)];
  for (int i = 1; i <= count; ++i) {
    const int c = outer_[static_cast<size_t>(start + i)];
    if (grid_->Kind(c) == CellKind::Shape && !t.Find(c)) out[n++] = c;
  }
  return n;
}

void CollapseCalculator::Recurse(std::vector<int> elementsLeft, SmallPlan transforms) {
  ++iterationCount;
  if (breakBestShiftSearch) return;

  // Forced choices: cells with one candidate take it, cells with none drop out; the choices of
  // this pass already count for the cells after them.
  int cand[6];
  size_t kept = 0;
  for (size_t i = 0; i < elementsLeft.size(); ++i) {
    const int e = elementsLeft[i];
    const int n = Candidates(e, transforms, cand);
    if (n == 1) {
      const int c = cand[0];
      const int d = PlanningGrid::DirectionBetween(grid_->At(c), grid_->At(e));
      transforms.Set(c, IsOffsetPossible(c, d, transforms, 0, false) ? d : -1, 0);
    } else if (n >= 2) {
      elementsLeft[kept++] = e;
    }
  }
  elementsLeft.resize(kept);

  if (!elementsLeft.empty()) {
    const int e = elementsLeft.front();
    const int n = Candidates(e, transforms, cand);
    elementsLeft.erase(elementsLeft.begin());
    for (int i = 0; i < n; ++i) {
      SmallPlan branch = transforms;
      const int c = cand[i];
      const int d = PlanningGrid::DirectionBetween(grid_->At(c), grid_->At(e));
      branch.Set(c, IsOffsetPossible(c, d, branch, 0, false) ? d : -1, 0);
      Recurse(elementsLeft, std::move(branch));
    }
    return;
  }
  Evaluate(transforms);
}

void CollapseCalculator::Evaluate(const SmallPlan& transforms) {
  DensePlan& plan = *evalPlan_;
  plan.Clear();
  for (const auto& e : transforms.entries)
    if (e.dir >= 0) plan.Set(e.cell, e.dir, e.priority);
  // The leaders as they stand before completion; followers append behind them.
  const std::vector<PlanEntry> leaders = plan.Entries();
  for (const auto& e : leaders) DepthOffset(e.cell, e.dir, plan, 0, true);

  int score = 0;
  std::fill(ringCount_.begin(), ringCount_.end(), 0);
  for (const auto& e : plan.Entries()) {
    const int dest = e.dir < 0 ? e.cell : grid_->Step(e.cell, e.dir);
    const int rd = grid_->Radius(dest);
    score += grid_->Radius(e.cell) - rd;
    ++ringCount_[static_cast<size_t>(rd)];
  }
  bool wholeRing = false;
  for (size_t r = 1; r < ringCount_.size() && !wholeRing; ++r)
    wholeRing = ringCount_[r] == static_cast<int>(CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(static_cast<int>(r)).size());

  ++checkedOptions;
  if (wholeRing) {
    breakBestShiftSearch = true;
    best_ = plan.Entries();
    bestBoardOffsetRadiusChange = score;
  } else if (score > bestBoardOffsetRadiusChange) {
    best_ = plan.Entries();
    bestBoardOffsetRadiusChange = score;
  }
  if (checkedOptions >= maxOptionsCheck) breakBestShiftSearch = true;
}

MovePlan CollapseCalculator::ToMovePlan(const std::vector<PlanEntry>& entries) const {
  MovePlan out;
  for (const auto& e : entries) {
    const CellTransform shift =
        e.dir < 0 ? CellTransform::Zero() : CellTransform::NeighboursShift[static_cast<size_t>(e.dir)];
    out.InsertOrReplace(grid_->At(e.cell), OffsetInfo(shift, e.priority));
  }
  return out;
}

void CollapseCalculator::PrepareGrid() {
  if (board) grid_.emplace(board->PlanningSnapshot());
  if (!grid_) throw std::logic_error("CollapseCalculator has neither a board nor a snapshot");
  const int size = grid_->size();
  outerStart_.assign(static_cast<size_t>(size), -1);
  outer_.clear();
  for (const auto& [e, list] : neighboursOnNextRadius) {
    const int ei = grid_->Index(e);
    if (ei < 0) continue;
    outerStart_[static_cast<size_t>(ei)] = static_cast<int>(outer_.size());
    outer_.push_back(0);
    for (const auto& c : list) {
      // Only real neighbours of the cell can drop into it by a unit shift.
      const int ci = grid_->Index(c);
      if (ci < 0 || PlanningGrid::DirectionBetween(c, e) < 0) continue;
      outer_.push_back(ci);
      ++outer_[static_cast<size_t>(outerStart_[static_cast<size_t>(ei)])];
    }
  }
  int maxRadius = 0;
  for (int idx = 0; idx < size; ++idx) maxRadius = std::max(maxRadius, grid_->Radius(idx));
  ringCount_.assign(static_cast<size_t>(maxRadius + 1), 0);
  evalPlan_ = std::make_unique<DensePlan>(size);
}

void CollapseCalculator::Start(std::vector<CellTransform> elementsLeft, MovePlan transforms,
                               std::unordered_map<CellTransform, std::vector<CellTransform>> NeighboursOnNextRadius) {
  iterationCount = 0;
  checkedOptions = 0;
  bestBoardOffset.clear();
  best_.clear();
  breakBestShiftSearch = false;
  bestBoardOffsetRadiusChange = INT_MIN;
  neighboursOnNextRadius = std::move(NeighboursOnNextRadius);
  PrepareGrid();
  RecursiveTransformsCalculation(std::move(elementsLeft), std::move(transforms));
}

void CollapseCalculator::RecursiveTransformsCalculation(std::vector<CellTransform> elementsLeft, MovePlan transforms) {
  if (!evalPlan_) PrepareGrid();
  std::vector<int> cells;
  cells.reserve(elementsLeft.size());
  for (const auto& c : elementsLeft) {
    // A cell off the board has no neighbours to choose from; it simply drops out.
    const int idx = grid_->Index(c);
    if (idx >= 0) cells.push_back(idx);
  }
  SmallPlan t;
  for (const auto& [k, info] : transforms) {
    const int idx = grid_->Index(k);
    if (idx < 0) continue;
    const int dir = info.Transform == CellTransform::Zero() ? -1 : PlanningGrid::DirectionBetween(k, k + info.Transform);
    t.entries.push_back({idx, dir, info.Priority});
  }
  Recurse(std::move(cells), std::move(t));
  bestBoardOffset = ToMovePlan(best_);
}

}  // namespace Assets::Scripts::Collapse_Algorithm
