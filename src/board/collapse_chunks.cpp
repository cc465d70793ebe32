// The collapse search with its options completed and scored in runs, through the caller's
// executor: the options are listed first (the choices never depend on how an option scores), then
// each run is evaluated on its own plans, and the runs are merged in order.
#include <atomic>

#include "board/collapse_calculator.h"
#include "board/collapse_plans.h"

namespace Assets::Scripts::Collapse_Algorithm {

void CollapseCalculator::List() {
  optionStart_.push_back(optionLeaders_.size());
  for (int cell : choices_->Order()) {
    const int dir = choices_->Dir(cell);
    if (dir >= 0) optionLeaders_.push_back({cell, dir, choices_->Priority(cell)});
  }
  // Should this option stop the search, each choice still pending returns at once.
  int pending = 0;
  for (size_t i = 0; i + 1 < stack_.size(); ++i) pending += stack_[i].n - stack_[i].next;
  stopIterations_.push_back(iterationCount + pending);
  ++checkedOptions;
  if (checkedOptions >= maxOptionsCheck) breakBestShiftSearch = true;
}

CollapseCalculator::CollapseCalculator(WorkerTag, const CollapseCalculator& from)
    : kind_(from.kind_), radius_(from.radius_), delta_(from.delta_), near_(from.near_), ringSize_(from.ringSize_) {
  const int size = from.grid_->size();
  choices_ = std::make_unique<DensePlan>(size, delta_);
  evalPlan_ = std::make_unique<FloodPlan>(size, delta_, kind_);
  ringHits_.assign(ringSize_.size(), 0);
  leaderIn_.assign(static_cast<size_t>(size), 0);
  // The option limit is the search's own business: here every option is evaluated.
  checkedOptions = INT_MIN / 2;
}

void CollapseCalculator::StartInChunks(std::vector<CellTransform> elementsLeft, MovePlan transforms,
                                       std::unordered_map<CellTransform, std::vector<CellTransform>> NeighboursOnNextRadius,
                                       const Executor& run, int chunks) {
  Begin(std::move(elementsLeft), std::move(transforms), std::move(NeighboursOnNextRadius));
  // The choices never depend on how an option scores, only where the search stops does: list the
  // options first, as far as the option limit, then complete and score them in runs. An option
  // has at most one leader per emptied cell (and those of a caller's own plan).
  listing_ = true;
  optionLeaders_.reserve(static_cast<size_t>(maxOptionsCheck) * levels_[0].size());
  optionStart_.reserve(static_cast<size_t>(maxOptionsCheck) + 1);
  stopIterations_.reserve(static_cast<size_t>(maxOptionsCheck));
  Step(INT_MAX);
  listing_ = false;
  const int options = checkedOptions;
  optionStart_.push_back(optionLeaders_.size());
  const int runs = std::clamp(chunks, 1, std::max(options, 1));
  struct Run {
    int bestScore = INT_MIN;
    std::vector<PlanEntry> best;
    int whole = -1;  // the first option of the run that fills a whole ring
    int wholeScore = 0;
    std::vector<PlanEntry> wholePlan;
  };
  std::vector<Run> results(static_cast<size_t>(runs));
  // A whole ring stops the search: runs after the first one found stop early.
  std::atomic<int> firstWhole{INT_MAX};
  auto evaluate = [&](int k) {
    // Each run has its own plans, on this calculator's snapshot and tables.
    CollapseCalculator w(WorkerTag{}, *this);
    Run& r = results[static_cast<size_t>(k)];
    const int first = static_cast<int>(static_cast<int64_t>(options) * k / runs);
    const int last = static_cast<int>(static_cast<int64_t>(options) * (k + 1) / runs);
    for (int i = first; i < last && i < firstWhole.load(std::memory_order_relaxed); ++i) {
      // The option's leaders as the search's choices, then the search's own evaluation.
      w.choices_->Clear();
      for (size_t j = optionStart_[static_cast<size_t>(i)]; j < optionStart_[static_cast<size_t>(i) + 1]; ++j) {
        const PlanEntry& l = optionLeaders_[j];
        w.choices_->Set(l.cell, l.dir, l.priority);
      }
      const int before = w.bestBoardOffsetRadiusChange;
      w.Evaluate();
      if (w.breakBestShiftSearch) {  // a whole ring: the plan is kept whatever its score
        r.whole = i;
        r.wholeScore = w.bestBoardOffsetRadiusChange;
        r.wholePlan = w.best_;
        int seen = firstWhole.load(std::memory_order_relaxed);
        while (i < seen && !firstWhole.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
        }
        break;
      }
      if (w.bestBoardOffsetRadiusChange != before) {
        r.bestScore = w.bestBoardOffsetRadiusChange;
        r.best = w.best_;
      }
    }
  };
  run(runs, evaluate);

  // The runs in order give what the search would have kept option by option.
  int score = INT_MIN;
  const std::vector<PlanEntry>* best = nullptr;
  checkedOptions = options;
  breakBestShiftSearch = options >= maxOptionsCheck;
  for (const Run& r : results) {
    if (r.bestScore > score) {
      score = r.bestScore;
      best = &r.best;
    }
    if (r.whole >= 0) {
      score = r.wholeScore;
      best = &r.wholePlan;
      checkedOptions = r.whole + 1;
      iterationCount = stopIterations_[static_cast<size_t>(r.whole)];
      breakBestShiftSearch = true;
      break;
    }
  }
  bestBoardOffsetRadiusChange = score;
  if (best)
    best_ = *best;
  else
    best_.clear();
  Finish();
}

}  // namespace Assets::Scripts::Collapse_Algorithm
