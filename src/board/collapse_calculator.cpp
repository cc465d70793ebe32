// The collapse option search, on the flat planning snapshot. Plans live in per-cell slots, keep
// a count of moves into each cell (so "will this cell be filled" is one lookup), and the search
// undoes its choices on backtracking instead of copying them. Completing an option's plan is
// nearly all the cost, so that code is a few tight loops over dense arrays: a push walks its run
// instead of recursing, and a drop into the vacated cell is one count test. Consecutive options
// often share their first leaders, so the completed plan can be kept between options: each
// leader's flood remembers the cells it looked at, and only the floods from the first one that
// looked at a changed leader's cell (or its target) are undone and run again. Where that keeps
// nothing (the first flood spans the ring), the record is skipped. The recursion runs on an
// explicit stack so that it can pause between options. The order of every visit and every
// insertion is the plain search's.
#include "board/collapse_calculator.h"

#include <algorithm>
#include <span>
#include <stdexcept>

#include "board/board.h"
#include "board/collapse_plans.h"

namespace Assets::Scripts::Collapse_Algorithm {

CollapseCalculator::CollapseCalculator(const Board& b) : board(&b) {}
CollapseCalculator::CollapseCalculator(PlanningGrid grid) : grid_(std::move(grid)) {}
CollapseCalculator::~CollapseCalculator() = default;
CollapseCalculator::CollapseCalculator(CollapseCalculator&&) noexcept = default;
CollapseCalculator& CollapseCalculator::operator=(CollapseCalculator&&) noexcept = default;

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
  // Filled when some neighbour is planned into it, or (selfMove) its own occupant does not leave.
  if (plan.Incoming(t) > 0) return false;
  return !(selfMove && plan.Dir(t) < 0);
}

// IsOffsetPossible with selfMove on the flood plan, as a loop: walk the run of unplanned shape
// elements ahead; the move is possible when the run ends in an empty cell or a planned element
// that nothing moves into (every flood entry moves, so a planned one never stays). Then the run
// is pushed, its far end first, each one a depth further than the one before it.
template <bool Track>
[[gnu::always_inline]] inline bool CollapseCalculator::Push(int coords, int dir, int priority) {
  FloodPlan& plan = *evalPlan_;
  const int step = delta_[static_cast<size_t>(dir)];
  int n = 0;
  int t = coords + step;
  for (;;) {
    const int32_t s = plan.Priority(t);
    if (s == FloodPlan::kAbsent) {  // an unplanned shape element: part of the run
      plan.TouchEntry<Track>(t);
      ++n;
      t += step;
      continue;
    }
    if (s == FloodPlan::kBlocked) return false;
    if (s != FloodPlan::kEmpty) plan.TouchEntry<Track>(t);  // a planned shape element
    break;
  }
  plan.TouchIncoming<Track>(t);
  if (plan.Incoming(t) > 0) return false;
  // The run is the n cells before t.
  for (int j = n - 1; j >= 0; --j) {
    plan.Set<Track>(t - step, t, priority + j);
    t -= step;
  }
  return true;
}

template <bool Track>
void CollapseCalculator::DepthOffset(int coord, int dir, int priority) {
  FloodPlan& plan = *evalPlan_;
  // Candidates: own-ring neighbours, then next-ring ones, that hold a shape element (the radius
  // order asked for). An absent entry has the largest priority, so one test covers "planned at
  // this depth or shallower".
  const Near& nb = near_[static_cast<size_t>(coord)];
  const int step = delta_[static_cast<size_t>(dir)];
  unsigned followed = 0;
  int group[6];
  int ng = 0;
  for (int i = 0; i < nb.count; ++i) {
    const int x = nb.cell[static_cast<size_t>(i)];
    plan.TouchEntry<Track>(x);
    if (plan.Priority(x) <= priority) continue;
    if (!Push<Track>(x, dir, priority)) continue;
    plan.Set<Track>(x, x + step, priority);
    group[ng++] = x;
    followed |= 1u << i;
  }
  for (int g = 0; g < ng; ++g) DepthOffset<Track>(group[g], dir, priority + 1);

  // Those that did not follow try to drop straight into the cell being vacated. That target is
  // this planned element, so each try is possible exactly while nothing moves into it yet: at
  // most the first candidate that gets that far drops in.
  if (nb.dropBlocked) {
    AlternativesByPush<Track>(coord, dir, priority, followed);
    return;
  }
  plan.TouchEntry<Track>(coord);
  plan.TouchIncoming<Track>(coord);
  if (plan.Incoming(coord) > 0) return;
  for (int i = 0; i < nb.count; ++i) {
    if (followed & (1u << i)) continue;
    if (!(nb.onBoard[static_cast<size_t>(i)] & (1u << dir))) continue;
    const int x = nb.cell[static_cast<size_t>(i)];
    if (plan.Priority(x) <= priority) continue;
    const int a = nb.back[static_cast<size_t>(i)];
    plan.Set<Track>(x, coord, priority);
    DepthOffset<Track>(x, a, priority + 1);
    return;
  }
}

// The same step for a cell that is not a shape element (only a caller's own starting plan can
// hold one), the way the rules put it.
template <bool Track>
void CollapseCalculator::AlternativesByPush(int coord, int dir, int priority, unsigned followed) {
  FloodPlan& plan = *evalPlan_;
  const Near& nb = near_[static_cast<size_t>(coord)];
  int alt[6];
  int altDir[6];
  int na = 0;
  for (int i = 0; i < nb.count; ++i) {
    if (followed & (1u << i)) continue;
    const int x = nb.cell[static_cast<size_t>(i)];
    if (!(nb.onBoard[static_cast<size_t>(i)] & (1u << dir))) continue;
    if (plan.Priority(x) <= priority) continue;
    const int a = nb.back[static_cast<size_t>(i)];
    if (!Push<Track>(x, a, priority)) continue;
    plan.Set<Track>(x, coord, priority);
    alt[na] = x;
    altDir[na] = a;
    ++na;
  }
  for (int i = 0; i < na; ++i) DepthOffset<Track>(alt[i], altDir[i], priority + 1);
}

template <bool Track>
void CollapseCalculator::Flood(size_t firstLeader) {
  FloodPlan& plan = *evalPlan_;
  for (size_t i = firstLeader; i < nextLeaders_.size(); ++i) {
    if constexpr (Track) {
      floodMark_.push_back(plan.Mark());
      floodReadMark_.push_back(plan.ReadMark());
      plan.SetFlood(static_cast<int>(i));
    }
    DepthOffset<Track>(nextLeaders_[i].cell, nextLeaders_[i].dir, 0);
  }
  plan.SetFlood(-1);
}

[[gnu::always_inline]] inline int CollapseCalculator::Candidates(int e, int* out) const {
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
  if (listing_)
    List();
  else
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
  FloodPlan& plan = *evalPlan_;
  nextLeaders_.clear();
  bool plain = true;  // every leader planned at priority 0: no flood ever replaces a leader
  for (int cell : choices_->Order()) {
    const int dir = choices_->Dir(cell);
    if (dir < 0) continue;
    nextLeaders_.push_back({cell, dir, choices_->Priority(cell)});
    plain = plain && choices_->Priority(cell) == 0;
  }
  // Only a plan that recorded its floods' reads can be kept: otherwise the comparison is skipped,
  // and the count of leaders moving into each cell is made afresh once recording resumes.
  size_t keep = 0;
  if (tracked_) {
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
    keep = same;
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
  } else {
    leaderInStale_ = true;
  }

  // Undoing costs about what redoing costs: keep the floods only when they are most of the plan.
  const bool worthKeeping = keep < floodMark_.size() ? 2 * floodMark_[keep] > plan.Mark() : keep > 0;
  const bool reuse = tracked_ && worthKeeping && plain && plainLeaders_;
  if (tracked_) trackMisses_ = reuse ? 0 : trackMisses_ + 1;
  // After a few plans in a row that kept nothing, stop recording; try again now and then.
  constexpr int kMissesBeforePause = 2, kPause = 64;
  bool track = true;
  if (trackMisses_ >= kMissesBeforePause) {
    track = ++untrackedRun_ >= kPause;
    if (track) {
      untrackedRun_ = 0;
      trackMisses_ = kMissesBeforePause - 1;
    }
  }
  if (track && leaderInStale_) {
    std::fill(leaderIn_.begin(), leaderIn_.end(), int16_t{0});
    for (const auto& l : nextLeaders_) ++leaderIn_[static_cast<size_t>(l.cell + delta_[static_cast<size_t>(l.dir)])];
    leaderInStale_ = false;
  }
  if (!reuse) {
    // Nothing worth keeping (or leaders a flood may have replaced): start the plan afresh.
    plan.Clear();
    floodMark_.clear();
    floodReadMark_.clear();
    for (const auto& l : nextLeaders_) plan.Put(l.cell, l.cell + delta_[static_cast<size_t>(l.dir)], l.priority);
    keep = 0;
  } else {
    if (keep < floodMark_.size()) {
      plan.UndoTo(floodMark_[keep]);
      plan.UndoReadsTo(floodReadMark_[keep]);
      floodMark_.resize(keep);
      floodReadMark_.resize(keep);
    }
    for (const auto& e : removed_) plan.Erase(e.cell);
    for (const auto& e : added_) plan.Put(e.cell, e.cell + delta_[static_cast<size_t>(e.dir)], e.priority);
  }
  plainLeaders_ = plain;
  tracked_ = track;
  if (track)
    Flood<true>(keep);
  else
    Flood<false>(keep);
  leaders_.swap(nextLeaders_);

  // Score: rings moved inwards over all moves; and how many moves end on each ring.
  int score = 0;
  std::fill(ringHits_.begin(), ringHits_.end(), 0);
  auto count = [&](int cell) {
    const int dest = plan.Dest(cell);
    score += radius_[cell] - radius_[dest];
    ++ringHits_[static_cast<size_t>(radius_[dest])];
  };
  for (const auto& l : leaders_) count(l.cell);
  for (int cell : plan.Order()) count(cell);
  bool wholeRing = false;
  for (size_t r = 1; r < ringHits_.size() && !wholeRing; ++r) wholeRing = ringHits_[r] == ringSize_[r];

  ++checkedOptions;
  const bool better = wholeRing || score > bestBoardOffsetRadiusChange;
  if (better) {
    // The plan's order: the leaders in choice order, then what the floods added.
    best_.clear();
    for (const auto& l : leaders_) {
      // A leader keeps its own priority unless a flood replaced its entry (always by a smaller one).
      const bool own = !plan.IsShape(l.cell) || plan.Priority(l.cell) == FloodPlan::Stored(l.priority);
      best_.push_back({l.cell, plan.Dir(l.cell), own ? l.priority : plan.Priority(l.cell)});
    }
    for (int cell : plan.Order()) best_.push_back({cell, plan.Dir(cell), plan.Priority(cell)});
    bestBoardOffsetRadiusChange = score;
  }
  if (wholeRing || checkedOptions >= maxOptionsCheck) breakBestShiftSearch = true;
}

void CollapseCalculator::MakeNear(int i) {
  const GridGeometry::OffsetElems& oe = grid_->Geometry().offsetElems[static_cast<size_t>(i)];
  Near& nb = near_[static_cast<size_t>(i)];
  nb = Near{};
  nb.dropBlocked = kind_[i] != CellKind::Shape && kind_[i] != CellKind::Empty;
  for (int k = 0; k < oe.count; ++k) {
    const int c = oe.cell[static_cast<size_t>(k)];
    if (kind_[c] != CellKind::Shape) continue;
    const size_t n = static_cast<size_t>(nb.count++);
    nb.cell[n] = c;
    nb.back[n] = static_cast<int8_t>(PlanningGrid::Opposite(oe.dir[static_cast<size_t>(k)]));
    nb.onBoard[n] = onBoard_[static_cast<size_t>(c)];
  }
}

void CollapseCalculator::PrepareGrid() {
  if (board) grid_.emplace(board->PlanningSnapshot());
  if (!grid_) throw std::logic_error("CollapseCalculator has neither a board nor a snapshot");
  const GridGeometry& g = grid_->Geometry();
  kind_ = grid_->KindData();
  radius_ = g.radius.data();
  delta_ = g.delta;
  const int size = grid_->size();
  // Per shape element (the only cells a neighbour list holds), the shifts that keep it on the board.
  std::vector<uint8_t> onBoard(static_cast<size_t>(size), 0);
  for (int i : grid_->StoreOrder()) {
    if (kind_[i] != CellKind::Shape) continue;
    for (size_t d = 0; d < 6; ++d)
      if (kind_[i + delta_[d]] != CellKind::OffBoard) onBoard[static_cast<size_t>(i)] |= static_cast<uint8_t>(1u << d);
  }
  // Neighbour lists for the board's cells; a caller's own plan may also start a flood from a cell
  // off the board, and Prepare makes those.
  near_.assign(static_cast<size_t>(size), Near{});
  onBoard_ = std::move(onBoard);
  for (int i : grid_->StoreOrder()) MakeNear(i);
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
  choices_ = std::make_unique<DensePlan>(size, delta_);
  evalPlan_ = std::make_unique<FloodPlan>(size, delta_, kind_);
  ringHits_.assign(static_cast<size_t>(maxRadius + 1), 0);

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
    if (grid_->Kind(idx) == CellKind::OffBoard) MakeNear(idx);
  }
  evalPlan_->Clear();
  leaderIn_.assign(static_cast<size_t>(grid_->size()), 0);
  leaderInStale_ = false;
  plainLeaders_ = true;
  tracked_ = false;
  trackMisses_ = 0;
  untrackedRun_ = 0;
  leaders_.clear();
  floodMark_.clear();
  floodReadMark_.clear();
  listing_ = false;
  optionLeaders_.clear();
  optionStart_.clear();
  stopIterations_.clear();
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
