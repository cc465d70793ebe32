// The collapse option search, on the flat planning snapshot. Plans live in per-cell slots
// stamped with a generation (clearing is one increment), keep a count of moves into each cell (so
// "will this cell be filled" is one lookup), and the search undoes its choices on backtracking
// instead of copying them. The order of every visit and every insertion is the plain search's.
#include "board/collapse_calculator.h"

#include <algorithm>
#include <stdexcept>

#include "board/board.h"

namespace Assets::Scripts::Collapse_Algorithm {

class CollapseCalculator::DensePlan {
 public:
  DensePlan(int gridSize, const std::array<int, 6>& delta, bool undoable)
      : slots_(static_cast<size_t>(gridSize)), delta_(delta), undoable_(undoable) {}

  bool Has(int cell) const { return slots_[static_cast<size_t>(cell)].stamp == stamp_; }
  int Dir(int cell) const { return slots_[static_cast<size_t>(cell)].dir; }
  int Priority(int cell) const { return slots_[static_cast<size_t>(cell)].priority; }
  // How many planned elements end in `cell`.
  int Incoming(int cell) const {
    const Slot& s = slots_[static_cast<size_t>(cell)];
    return s.inStamp == stamp_ ? s.incoming : 0;
  }
  // Insert-or-replace; a replaced key keeps its place in the order.
  void Set(int cell, int dir, int priority) {
    Slot& s = slots_[static_cast<size_t>(cell)];
    const bool had = s.stamp == stamp_;
    if (undoable_) log_.push_back({cell, had, had ? s.dir : int8_t{-1}, had ? s.priority : 0});
    if (had) {
      if (s.dir >= 0) AddIncoming(cell + delta_[static_cast<size_t>(s.dir)], -1);
    } else {
      s.stamp = stamp_;
      order_.push_back(cell);
    }
    s.dir = static_cast<int8_t>(dir);
    s.priority = priority;
    if (dir >= 0) AddIncoming(cell + delta_[static_cast<size_t>(dir)], 1);
  }
  void Clear() {
    order_.clear();
    log_.clear();
    if (++stamp_ == 0) {  // the generation wrapped: forget every stale slot once
      for (auto& s : slots_) s = Slot{};
      stamp_ = 1;
    }
  }
  size_t Mark() const { return log_.size(); }
  void UndoTo(size_t mark) {
    while (log_.size() > mark) {
      const Undo u = log_.back();
      log_.pop_back();
      Slot& s = slots_[static_cast<size_t>(u.cell)];
      if (s.dir >= 0) AddIncoming(u.cell + delta_[static_cast<size_t>(s.dir)], -1);
      if (u.had) {
        s.dir = u.dir;
        s.priority = u.priority;
        if (s.dir >= 0) AddIncoming(u.cell + delta_[static_cast<size_t>(s.dir)], 1);
      } else {
        s.stamp = 0;
        order_.pop_back();  // keys are added at the back and undone in reverse
      }
    }
  }
  const std::vector<int>& Order() const { return order_; }

 private:
  struct Slot {
    uint32_t stamp = 0;
    uint32_t inStamp = 0;
    int32_t priority = 0;
    int16_t incoming = 0;
    int8_t dir = -1;
  };
  struct Undo {
    int cell;
    bool had;
    int8_t dir;
    int priority;
  };
  void AddIncoming(int cell, int n) {
    Slot& s = slots_[static_cast<size_t>(cell)];
    if (s.inStamp != stamp_) {
      s.inStamp = stamp_;
      s.incoming = 0;
    }
    s.incoming = static_cast<int16_t>(s.incoming + n);
  }
  std::vector<Slot> slots_;
  std::vector<int> order_;
  std::vector<Undo> log_;
  std::array<int, 6> delta_;
  uint32_t stamp_ = 1;
  bool undoable_;
};

CollapseCalculator::CollapseCalculator(const Board& b) : board(&b) {}
CollapseCalculator::CollapseCalculator(PlanningGrid grid) : grid_(std::move(grid)) {}
CollapseCalculator::~CollapseCalculator() = default;
CollapseCalculator::CollapseCalculator(CollapseCalculator&&) noexcept = default;
CollapseCalculator& CollapseCalculator::operator=(CollapseCalculator&&) noexcept = default;

bool CollapseCalculator::WillBeFilled(int coord, const DensePlan& plan, bool selfMove) const {
  // Some neighbour is planned into the cell, or (selfMove) its own occupant does not leave.
  if (plan.Incoming(coord) > 0) return true;
  return selfMove && (!plan.Has(coord) || plan.Dir(coord) < 0);
}

bool CollapseCalculator::IsOffsetPossible(int coords, int dir, DensePlan& plan, int priority, bool selfMove) const {
  const int t = coords + delta_[static_cast<size_t>(dir)];
  switch (kind_[t]) {
    case CellKind::OffBoard:
    case CellKind::Lump:
    case CellKind::Fixed:
      return false;
    case CellKind::Shape:
      if (!plan.Has(t)) {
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

void CollapseCalculator::DepthOffset(int coord, int dir, DensePlan& plan, int priority, bool calcAlternativeOffset) const {
  // Candidates: own-ring neighbours, then next-ring ones, that hold a shape element. The
  // geometry lists them ring by ring, which is the radius order asked for.
  const GridGeometry::OffsetElems& oe = offsetElems_[coord];
  int cand[6];
  int candDir[6];
  int nc = 0;
  for (int i = 0; i < oe.count; ++i) {
    const int c = oe.cell[static_cast<size_t>(i)];
    if (kind_[c] == CellKind::Shape) {
      cand[nc] = c;
      candDir[nc] = oe.dir[static_cast<size_t>(i)];
      ++nc;
    }
  }
  unsigned followed = 0;
  int group[6];
  int ng = 0;
  for (int i = 0; i < nc; ++i) {
    const int x = cand[i];
    if (plan.Has(x) && plan.Priority(x) <= priority) continue;
    if (!IsOffsetPossible(x, dir, plan, priority, true)) continue;
    plan.Set(x, dir, priority);
    group[ng++] = x;
    followed |= 1u << i;
  }
  for (int g = 0; g < ng; ++g) DepthOffset(group[g], dir, plan, priority + 1, true);
  if (!calcAlternativeOffset) return;

  // Those that did not follow try to drop straight into the cell being vacated.
  int alt[6];
  int altDir[6];
  int na = 0;
  for (int i = 0; i < nc; ++i) {
    if (followed & (1u << i)) continue;
    const int x = cand[i];
    const int a = PlanningGrid::Opposite(candDir[i]);
    if (kind_[x + delta_[static_cast<size_t>(dir)]] == CellKind::OffBoard) continue;
    if (plan.Has(x) && plan.Priority(x) <= priority) continue;
    if (!IsOffsetPossible(x, a, plan, priority, true)) continue;
    plan.Set(x, a, priority);
    alt[na] = x;
    altDir[na] = a;
    ++na;
  }
  for (int i = 0; i < na; ++i) DepthOffset(alt[i], altDir[i], plan, priority + 1, true);
}

int CollapseCalculator::Candidates(int e, int* out) const {
  const int start = outerStart_[static_cast<size_t>(e)];
  if (start < 0) return 0;
  int n = 0;
  const int count = outer_[static_cast<size_t>(start)];
  for (int i = 1; i <= count; ++i) {
    const int c = outer_[static_cast<size_t>(start + i)];
    if (kind_[c] == CellKind::Shape && !choices_->Has(c)) out[n++] = c;
  }
  return n;
}

void CollapseCalculator::Choose(int e, int c) {
  const int d = PlanningGrid::DirectionBetween(grid_->At(c), grid_->At(e));
  choices_->Set(c, IsOffsetPossible(c, d, *choices_, 0, false) ? d : -1, 0);
}

void CollapseCalculator::Recurse(std::vector<int> elementsLeft) {
  ++iterationCount;
  if (breakBestShiftSearch) return;
  // Whatever this call chooses is undone before it returns: the caller's choices are its own.
  const size_t entry = choices_->Mark();

  // Forced choices: cells with one candidate take it, cells with none drop out; the choices of
  // this pass already count for the cells after them.
  int cand[6];
  size_t kept = 0;
  for (size_t i = 0; i < elementsLeft.size(); ++i) {
    const int e = elementsLeft[i];
    const int n = Candidates(e, cand);
    if (n == 1)
      Choose(e, cand[0]);
    else if (n >= 2)
      elementsLeft[kept++] = e;
  }
  elementsLeft.resize(kept);

  if (!elementsLeft.empty()) {
    const int e = elementsLeft.front();
    const int n = Candidates(e, cand);
    elementsLeft.erase(elementsLeft.begin());
    for (int i = 0; i < n; ++i) {
      const size_t mark = choices_->Mark();
      Choose(e, cand[i]);
      Recurse(elementsLeft);
      choices_->UndoTo(mark);
    }
  } else {
    Evaluate();
  }
  choices_->UndoTo(entry);
}

void CollapseCalculator::Evaluate() {
  DensePlan& plan = *evalPlan_;
  plan.Clear();
  leaders_.clear();
  for (int cell : choices_->Order()) {
    const int dir = choices_->Dir(cell);
    if (dir < 0) continue;
    plan.Set(cell, dir, choices_->Priority(cell));
    leaders_.push_back({cell, dir, 0});
  }
  for (const auto& l : leaders_) DepthOffset(l.cell, l.dir, plan, 0, true);

  int score = 0;
  std::fill(ringCount_.begin(), ringCount_.end(), 0);
  for (int cell : plan.Order()) {
    const int dir = plan.Dir(cell);
    const int rd = dir < 0 ? radius_[cell] : radius_[cell + delta_[static_cast<size_t>(dir)]];
    score += radius_[cell] - rd;
    ++ringCount_[static_cast<size_t>(rd)];
  }
  bool wholeRing = false;
  for (size_t r = 1; r < ringCount_.size() && !wholeRing; ++r) wholeRing = ringCount_[r] == ringSize_[r];

  ++checkedOptions;
  const bool better = wholeRing || score > bestBoardOffsetRadiusChange;
  if (better) {
    best_.clear();
    for (int cell : plan.Order()) best_.push_back({cell, plan.Dir(cell), plan.Priority(cell)});
    bestBoardOffsetRadiusChange = score;
  }
  if (wholeRing || checkedOptions >= maxOptionsCheck) breakBestShiftSearch = true;
}

void CollapseCalculator::PrepareGrid() {
  if (board) grid_.emplace(board->PlanningSnapshot());
  if (!grid_) throw std::logic_error("CollapseCalculator has neither a board nor a snapshot");
  const GridGeometry& g = grid_->Geometry();
  kind_ = grid_->KindData();
  radius_ = g.radius.data();
  offsetElems_ = g.offsetElems.data();
  delta_ = g.delta;
  const int size = grid_->size();
  outerStart_.assign(static_cast<size_t>(size), -1);
  outer_.clear();
  for (const auto& [e, list] : neighboursOnNextRadius) {
    const int ei = grid_->Index(e);
    if (ei < 0) continue;
    const int start = static_cast<int>(outer_.size());
    outerStart_[static_cast<size_t>(ei)] = start;
    outer_.push_back(0);
    for (const auto& c : list) {
      // Only real neighbours of the cell can drop into it by a unit shift.
      const int ci = grid_->Index(c);
      if (ci < 0 || PlanningGrid::DirectionBetween(c, e) < 0) continue;
      outer_.push_back(ci);
      ++outer_[static_cast<size_t>(start)];
    }
  }
  const int maxRadius = *std::max_element(g.radius.begin(), g.radius.end());
  ringCount_.assign(static_cast<size_t>(maxRadius + 1), 0);
  ringSize_.assign(static_cast<size_t>(maxRadius + 1), 0);
  for (int r = 1; r <= maxRadius; ++r)
    ringSize_[static_cast<size_t>(r)] = static_cast<int>(CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(r).size());
  choices_ = std::make_unique<DensePlan>(size, delta_, true);
  evalPlan_ = std::make_unique<DensePlan>(size, delta_, false);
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
  if (!choices_) PrepareGrid();
  std::vector<int> cells;
  cells.reserve(elementsLeft.size());
  for (const auto& c : elementsLeft) {
    // A cell off the board has no neighbours to choose from; it simply drops out.
    const int idx = grid_->Index(c);
    if (idx >= 0) cells.push_back(idx);
  }
  choices_->Clear();
  for (const auto& [k, info] : transforms) {
    const int idx = grid_->Index(k);
    if (idx < 0) continue;
    const int dir = info.Transform == CellTransform::Zero() ? -1 : PlanningGrid::DirectionBetween(k, k + info.Transform);
    choices_->Set(idx, dir, info.Priority);
  }
  Recurse(std::move(cells));
  bestBoardOffset.clear();
  for (const auto& e : best_) {
    const CellTransform shift =
        e.dir < 0 ? CellTransform::Zero() : CellTransform::NeighboursShift[static_cast<size_t>(e.dir)];
    bestBoardOffset.InsertOrReplace(grid_->At(e.cell), OffsetInfo(shift, e.priority));
  }
}

}  // namespace Assets::Scripts::Collapse_Algorithm
