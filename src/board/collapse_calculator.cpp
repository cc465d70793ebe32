// The collapse option search, on the flat planning snapshot. Plans live in per-cell slots, keep
// a count of moves into each cell (so "will this cell be filled" is one lookup), and the search
// undoes its choices on backtracking instead of copying them. Consecutive options mostly share
// their first leaders, so the completed plan is kept between options: each leader's flood
// remembers the cells it looked at, and only the floods from the first one that looked at a
// changed leader's cell (or its target) are undone and run again. The recursion runs on an
// explicit stack so that it can pause between options. The order of every visit and every
// insertion is the plain search's.
#include "board/collapse_calculator.h"

#include <algorithm>
#include <stdexcept>

#include "board/board.h"

namespace Assets::Scripts::Collapse_Algorithm {

// The slot helpers are forced inline: the worst search calls them hundreds of thousands of times.
class CollapseCalculator::DensePlan {
 public:
  // `radius` (ring of every cell) turns on the running score; `track` the record of reads.
  DensePlan(int gridSize, const std::array<int, 6>& delta, const int16_t* radius, size_t rings)
      : slots_(static_cast<size_t>(gridSize)), delta_(delta), radius_(radius), ringCount_(rings, 0) {
    dirty_.reserve(static_cast<size_t>(gridSize));
  }

  bool Has(int cell) const { return slots_[static_cast<size_t>(cell)].has; }
  int Dir(int cell) const { return slots_[static_cast<size_t>(cell)].dir; }
  int Priority(int cell) const { return slots_[static_cast<size_t>(cell)].priority; }
  // How many planned elements end in `cell`.
  int Incoming(int cell) const { return slots_[static_cast<size_t>(cell)].incoming; }

  // The flood code calls these before it looks at a cell's entry (Has, Priority, Dir) or at
  // the moves into it (Incoming): the first flood (by index) that looked is kept per cell until
  // that flood is undone.
  [[gnu::always_inline]] void TouchEntry(int cell) { Touch(cell, &Slot::entryReadBy); }
  [[gnu::always_inline]] void TouchIncoming(int cell) { Touch(cell, &Slot::incomingReadBy); }
  int EntryReadBy(int cell) const { return slots_[static_cast<size_t>(cell)].entryReadBy; }
  int IncomingReadBy(int cell) const { return slots_[static_cast<size_t>(cell)].incomingReadBy; }
  void SetFlood(int index) { flood_ = index; }
  size_t ReadMark() const { return reads_.size(); }
  void UndoReadsTo(size_t mark) {
    while (reads_.size() > mark) {
      Slot& s = slots_[static_cast<size_t>(reads_.back().cell)];
      s.*(reads_.back().field) = kUnread;
      reads_.pop_back();
    }
  }

  // Insert-or-replace, recorded for undo; a replaced key keeps its place in the order.
  [[gnu::always_inline]] void Set(int cell, int dir, int priority) {
    Slot& s = slots_[static_cast<size_t>(cell)];
    Dirty(s, cell);
    log_.push_back({cell, s.has, s.has ? s.dir : int8_t{-1}, s.has ? s.priority : 0});
    if (s.has) {
      Leave(cell, s.dir);
    } else {
      s.has = true;
      order_.push_back(cell);
    }
    s.dir = static_cast<int8_t>(dir);
    s.priority = priority;
    Enter(cell, dir);
  }
  // A leader's entry: not recorded for undo and not in Order (the caller keeps leaders' order).
  [[gnu::always_inline]] void Put(int cell, int dir, int priority) {
    Slot& s = slots_[static_cast<size_t>(cell)];
    Dirty(s, cell);
    if (s.has) Leave(cell, s.dir);
    s.has = true;
    s.dir = static_cast<int8_t>(dir);
    s.priority = priority;
    Enter(cell, dir);
  }
  void Erase(int cell) {
    Slot& s = slots_[static_cast<size_t>(cell)];
    if (!s.has) return;
    Leave(cell, s.dir);
    s.has = false;
    s.dir = -1;
  }
  void Clear() {
    // Only the slots changed since the last clear can differ from a fresh one.
    for (int cell : dirty_) slots_[static_cast<size_t>(cell)] = Slot{};
    dirty_.clear();
    order_.clear();
    log_.clear();
    reads_.clear();
    std::fill(ringCount_.begin(), ringCount_.end(), 0);
    score_ = 0;
    flood_ = -1;
  }
  size_t Mark() const { return log_.size(); }
  void UndoTo(size_t mark) {
    while (log_.size() > mark) {
      const Undo u = log_.back();
      log_.pop_back();
      Slot& s = slots_[static_cast<size_t>(u.cell)];
      Leave(u.cell, s.dir);
      if (u.had) {
        s.dir = u.dir;
        s.priority = u.priority;
        Enter(u.cell, s.dir);
      } else {
        s.has = false;
        s.dir = -1;
        order_.pop_back();  // keys are added at the back and undone in reverse
      }
    }
  }
  // Keys added by Set, in insertion order.
  const std::vector<int>& Order() const { return order_; }
  // Sum over the entries of how many rings each moves inwards; entries per destination ring.
  int Score() const { return score_; }
  const std::vector<int>& RingCount() const { return ringCount_; }

 private:
  static constexpr int16_t kUnread = INT16_MAX;
  struct Slot {
    int32_t priority = 0;
    int16_t incoming = 0;
    int16_t entryReadBy = kUnread;
    int16_t incomingReadBy = kUnread;
    int8_t dir = -1;
    bool has = false;
    bool dirty = false;  // listed in dirty_
  };
  [[gnu::always_inline]] void Dirty(Slot& s, int cell) {
    if (s.dirty) return;
    s.dirty = true;
    dirty_.push_back(cell);
  }
  struct Read {
    int cell;
    int16_t Slot::*field;
  };
  [[gnu::always_inline]] void Touch(int cell, int16_t Slot::*field) {
    if (flood_ < 0) return;
    Slot& s = slots_[static_cast<size_t>(cell)];
    int16_t& r = s.*field;
    if (r == kUnread) {
      Dirty(s, cell);
      r = static_cast<int16_t>(flood_);
      reads_.push_back({cell, field});
    }
  }
  struct Undo {
    int cell;
    bool had;
    int8_t dir;
    int priority;
  };
  // An entry of `cell` with shift `dir` arrives in the plan, or leaves it.
  [[gnu::always_inline]] void Enter(int cell, int dir) {
    int dest = cell;
    if (dir >= 0) {
      dest = cell + delta_[static_cast<size_t>(dir)];
      Slot& d = slots_[static_cast<size_t>(dest)];
      Dirty(d, dest);
      ++d.incoming;
    }
    if (radius_) {
      score_ += radius_[cell] - radius_[dest];
      ++ringCount_[static_cast<size_t>(radius_[dest])];
    }
  }
  [[gnu::always_inline]] void Leave(int cell, int dir) {
    int dest = cell;
    if (dir >= 0) {
      dest = cell + delta_[static_cast<size_t>(dir)];
      --slots_[static_cast<size_t>(dest)].incoming;
    }
    if (radius_) {
      score_ -= radius_[cell] - radius_[dest];
      --ringCount_[static_cast<size_t>(radius_[dest])];
    }
  }
  std::vector<Slot> slots_;
  std::vector<int> order_;
  std::vector<Undo> log_;
  std::vector<Read> reads_;
  std::vector<int> dirty_;
  std::array<int, 6> delta_;
  const int16_t* radius_;
  std::vector<int> ringCount_;
  int score_ = 0;
  int flood_ = -1;
};

CollapseCalculator::CollapseCalculator(const Board& b) : board(&b) {}
CollapseCalculator::CollapseCalculator(PlanningGrid grid) : grid_(std::move(grid)) {}
CollapseCalculator::~CollapseCalculator() = default;
CollapseCalculator::CollapseCalculator(CollapseCalculator&&) noexcept = default;
CollapseCalculator& CollapseCalculator::operator=(CollapseCalculator&&) noexcept = default;

template <class Plan>
bool CollapseCalculator::WillBeFilled(int coord, const Plan& plan, bool selfMove) const {
  // Some neighbour is planned into the cell, or (selfMove) its own occupant does not leave.
  if (plan.Incoming(coord) > 0) return true;
  return selfMove && (!plan.Has(coord) || plan.Dir(coord) < 0);
}

template <class Plan>
bool CollapseCalculator::IsOffsetPossible(int coords, int dir, Plan& plan, int priority, bool selfMove) const {
  const int t = coords + delta_[static_cast<size_t>(dir)];
  switch (kind_[t]) {
    case CellKind::OffBoard:
    case CellKind::Lump:
    case CellKind::Fixed:
      return false;
    case CellKind::Shape:
      plan.TouchEntry(t);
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
  plan.TouchIncoming(t);
  return !WillBeFilled(t, plan, selfMove);
}

void CollapseCalculator::DepthOffset(int coord, int dir, DensePlan& plan, int priority, bool calcAlternativeOffset) const {
  // Candidates: own-ring neighbours, then next-ring ones, that hold a shape element (the radius
  // order asked for).
  const Near& nb = near_[static_cast<size_t>(coord)];
  unsigned followed = 0;
  int group[6];
  int ng = 0;
  for (int i = 0; i < nb.count; ++i) {
    const int x = nb.cell[static_cast<size_t>(i)];
    plan.TouchEntry(x);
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
  for (int i = 0; i < nb.count; ++i) {
    if (followed & (1u << i)) continue;
    const int x = nb.cell[static_cast<size_t>(i)];
    const int a = PlanningGrid::Opposite(nb.dir[static_cast<size_t>(i)]);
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

bool CollapseCalculator::Enter(Frame& f) {
  ++iterationCount;
  if (breakBestShiftSearch) return false;
  // Whatever this call chooses is undone before it returns: the caller's choices are its own.
  f.entry = choices_->Mark();

  // Forced choices: cells with one candidate take it, cells with none drop out; the choices of
  // this pass already count for the cells after them.
  std::vector<int>& elementsLeft = levels_[static_cast<size_t>(f.depth)];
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
    f.cell = elementsLeft.front();
    f.n = Candidates(f.cell, f.cand);
    f.next = 0;
    elementsLeft.erase(elementsLeft.begin());
    return true;
  }
  Evaluate();
  choices_->UndoTo(f.entry);
  return false;
}

bool CollapseCalculator::Step(int optionBudget) {
  if (done_) return true;
  if (!choices_) throw std::logic_error("CollapseCalculator::Step before Begin");
  const int stopAt = optionBudget >= INT_MAX - checkedOptions ? INT_MAX : checkedOptions + optionBudget;
  if (!started_) {
    started_ = true;
    stack_.push_back(Frame{0});
    if (!Enter(stack_.back())) stack_.pop_back();
  }
  while (!stack_.empty() && checkedOptions < stopAt) {
    Frame& f = stack_.back();
    if (f.next > 0) choices_->UndoTo(f.branch);  // back from the previous branch
    if (f.next >= f.n) {
      choices_->UndoTo(f.entry);
      stack_.pop_back();
      continue;
    }
    f.branch = choices_->Mark();
    Choose(f.cell, f.cand[f.next]);
    ++f.next;
    const size_t depth = static_cast<size_t>(f.depth) + 1;
    if (levels_.size() <= depth) levels_.resize(depth + 1);
    levels_[depth] = levels_[depth - 1];
    stack_.push_back(Frame{static_cast<int>(depth)});
    if (!Enter(stack_.back())) stack_.pop_back();
  }
  if (!stack_.empty()) return false;
  Finish();
  return true;
}

void CollapseCalculator::Evaluate() {
  DensePlan& plan = *evalPlan_;
  nextLeaders_.clear();
  bool plain = true;  // every leader planned at priority 0: no flood ever replaces a leader
  for (int cell : choices_->Order()) {
    const int dir = choices_->Dir(cell);
    if (dir < 0) continue;
    nextLeaders_.push_back({cell, dir, choices_->Priority(cell)});
    plain = plain && choices_->Priority(cell) == 0;
  }
  // The floods before the first differing leader are kept unless one of them looked at
  // something a changed leader alters: whether a cell holds a leader (and at what priority), or
  // whether any leader moves into a cell. Those are all a flood can see of the leaders.
  size_t same = 0;
  while (same < leaders_.size() && same < nextLeaders_.size() && leaders_[same] == nextLeaders_[same]) ++same;
  auto inTail = [same](const std::vector<PlanEntry>& list, const PlanEntry& e) {
    return std::find(list.begin() + static_cast<std::ptrdiff_t>(same), list.end(), e) != list.end();
  };
  removed_.clear();
  added_.clear();
  for (size_t i = same; i < leaders_.size(); ++i)
    if (!inTail(nextLeaders_, leaders_[i])) removed_.push_back(leaders_[i]);
  for (size_t i = same; i < nextLeaders_.size(); ++i)
    if (!inTail(leaders_, nextLeaders_[i])) added_.push_back(nextLeaders_[i]);
  size_t keep = same;
  auto sameCell = [](const std::vector<PlanEntry>& list, const PlanEntry& e) {
    return std::any_of(list.begin(), list.end(),
                       [&e](const PlanEntry& o) { return o.cell == e.cell && o.priority == e.priority; });
  };
  for (const auto& e : removed_)
    if (!sameCell(added_, e)) keep = std::min(keep, static_cast<size_t>(plan.EntryReadBy(e.cell)));
  for (const auto& e : added_)
    if (!sameCell(removed_, e)) keep = std::min(keep, static_cast<size_t>(plan.EntryReadBy(e.cell)));
  targets_.clear();
  auto move = [&](const PlanEntry& e, int n) {
    const int t = e.cell + delta_[static_cast<size_t>(e.dir)];
    int16_t& in = leaderIn_[static_cast<size_t>(t)];
    targets_.push_back({t, in});
    in = static_cast<int16_t>(in + n);
  };
  for (const auto& e : removed_) move(e, -1);
  for (const auto& e : added_) move(e, 1);
  for (const auto& [t, before] : targets_)
    if ((before > 0) != (leaderIn_[static_cast<size_t>(t)] > 0))
      keep = std::min(keep, static_cast<size_t>(plan.IncomingReadBy(t)));

  // Undoing costs about what redoing costs: keep the floods only when they are most of the plan.
  const bool worthKeeping = keep < floodMark_.size() ? 2 * floodMark_[keep] > plan.Mark() : keep > 0;
  if (!worthKeeping || !plain || !plainLeaders_) {
    // Nothing worth keeping (or leaders a flood may have replaced): start the plan afresh.
    plan.Clear();
    floodMark_.clear();
    floodReadMark_.clear();
    for (const auto& l : nextLeaders_) plan.Put(l.cell, l.dir, l.priority);
    keep = 0;
  } else {
    if (keep < floodMark_.size()) {
      plan.UndoTo(floodMark_[keep]);
      plan.UndoReadsTo(floodReadMark_[keep]);
      floodMark_.resize(keep);
      floodReadMark_.resize(keep);
    }
    for (const auto& e : removed_) plan.Erase(e.cell);
    for (const auto& e : added_) plan.Put(e.cell, e.dir, e.priority);
  }
  plainLeaders_ = plain;
  for (size_t i = keep; i < nextLeaders_.size(); ++i) {
    floodMark_.push_back(plan.Mark());
    floodReadMark_.push_back(plan.ReadMark());
    plan.SetFlood(static_cast<int>(i));
    DepthOffset(nextLeaders_[i].cell, nextLeaders_[i].dir, plan, 0, true);
  }
  plan.SetFlood(-1);
  leaders_.swap(nextLeaders_);

  const int score = plan.Score();
  const std::vector<int>& rings = plan.RingCount();
  bool wholeRing = false;
  for (size_t r = 1; r < rings.size() && !wholeRing; ++r) wholeRing = rings[r] == ringSize_[r];

  ++checkedOptions;
  const bool better = wholeRing || score > bestBoardOffsetRadiusChange;
  if (better) {
    // The plan's order: the leaders in choice order, then what the floods added.
    best_.clear();
    for (const auto& l : leaders_) best_.push_back({l.cell, plan.Dir(l.cell), plan.Priority(l.cell)});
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
  delta_ = g.delta;
  const int size = grid_->size();
  near_.assign(static_cast<size_t>(size), Near{});
  for (size_t i = 0; i < near_.size(); ++i) {
    const GridGeometry::OffsetElems& oe = g.offsetElems[i];
    Near& nb = near_[i];
    for (int k = 0; k < oe.count; ++k) {
      const int c = oe.cell[static_cast<size_t>(k)];
      if (kind_[c] != CellKind::Shape) continue;
      nb.cell[static_cast<size_t>(nb.count)] = c;
      nb.dir[static_cast<size_t>(nb.count)] = oe.dir[static_cast<size_t>(k)];
      ++nb.count;
    }
  }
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
  ringSize_.assign(static_cast<size_t>(maxRadius + 1), 0);
  for (int r = 1; r <= maxRadius; ++r)
    ringSize_[static_cast<size_t>(r)] = static_cast<int>(CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(r).size());
  choices_ = std::make_unique<DensePlan>(size, delta_, nullptr, 0);
  evalPlan_ = std::make_unique<DensePlan>(size, delta_, radius_, static_cast<size_t>(maxRadius + 1));
}

void CollapseCalculator::Begin(std::vector<CellTransform> elementsLeft, MovePlan transforms,
                               std::unordered_map<CellTransform, std::vector<CellTransform>> NeighboursOnNextRadius) {
  neighboursOnNextRadius = std::move(NeighboursOnNextRadius);
  PrepareGrid();
  Prepare(std::move(elementsLeft), transforms);
}

void CollapseCalculator::Start(std::vector<CellTransform> elementsLeft, MovePlan transforms,
                               std::unordered_map<CellTransform, std::vector<CellTransform>> NeighboursOnNextRadius) {
  Begin(std::move(elementsLeft), std::move(transforms), std::move(NeighboursOnNextRadius));
  Step(INT_MAX);
}

void CollapseCalculator::RecursiveTransformsCalculation(std::vector<CellTransform> elementsLeft, MovePlan transforms) {
  if (!choices_) PrepareGrid();
  Prepare(std::move(elementsLeft), transforms);
  Step(INT_MAX);
}

void CollapseCalculator::Prepare(std::vector<CellTransform> elementsLeft, const MovePlan& transforms) {
  iterationCount = 0;
  checkedOptions = 0;
  bestBoardOffset.clear();
  best_.clear();
  breakBestShiftSearch = false;
  bestBoardOffsetRadiusChange = INT_MIN;
  levels_.assign(1, {});
  levels_[0].reserve(elementsLeft.size());
  for (const auto& c : elementsLeft) {
    // A cell off the board has no neighbours to choose from; it simply drops out.
    const int idx = grid_->Index(c);
    if (idx >= 0) levels_[0].push_back(idx);
  }
  choices_->Clear();
  for (const auto& [k, info] : transforms) {
    const int idx = grid_->Index(k);
    if (idx < 0) continue;
    const int dir = info.Transform == CellTransform::Zero() ? -1 : PlanningGrid::DirectionBetween(k, k + info.Transform);
    choices_->Set(idx, dir, info.Priority);
  }
  evalPlan_->Clear();
  leaderIn_.assign(static_cast<size_t>(grid_->size()), 0);
  plainLeaders_ = true;
  leaders_.clear();
  floodMark_.clear();
  floodReadMark_.clear();
  stack_.clear();
  started_ = false;
  done_ = false;
}

void CollapseCalculator::Finish() {
  done_ = true;
  bestBoardOffset.clear();
  for (const auto& e : best_) {
    const CellTransform shift =
        e.dir < 0 ? CellTransform::Zero() : CellTransform::NeighboursShift[static_cast<size_t>(e.dir)];
    bestBoardOffset.InsertOrReplace(grid_->At(e.cell), OffsetInfo(shift, e.priority));
  }
}

}  // namespace Assets::Scripts::Collapse_Algorithm
