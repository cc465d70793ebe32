// The two plans of the collapse search, shared by its source files: the search's choices, and the
// plan an option is completed on.
#pragma once
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "board/collapse_calculator.h"

namespace Assets::Scripts::Collapse_Algorithm {

// The search's choices: per-cell slots with a count of moves into each cell (so "will this cell
// be filled" is one lookup), undone on backtracking instead of copied.
class CollapseCalculator::DensePlan {
 public:
  explicit DensePlan(int gridSize, const std::array<int, 6>& delta)
      : slots_(static_cast<size_t>(gridSize)), delta_(delta) {}

  bool Has(int cell) const { return slots_[static_cast<size_t>(cell)].has; }
  int Dir(int cell) const { return slots_[static_cast<size_t>(cell)].dir; }
  int Priority(int cell) const { return slots_[static_cast<size_t>(cell)].priority; }
  int Incoming(int cell) const { return slots_[static_cast<size_t>(cell)].incoming; }

  // Insert-or-replace, recorded for undo; a replaced key keeps its place in the order.
  [[gnu::always_inline]] void Set(int cell, int dir, int priority) {
    Slot& s = slots_[static_cast<size_t>(cell)];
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
  void Clear() {
    UndoTo(0);
    order_.clear();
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
  // Keys in insertion order.
  const std::vector<int>& Order() const { return order_; }

 private:
  struct Slot {
    int32_t priority = 0;
    int16_t incoming = 0;
    int8_t dir = -1;
    bool has = false;
  };
  struct Undo {
    int cell;
    bool had;
    int8_t dir;
    int priority;
  };
  void Enter(int cell, int dir) {
    if (dir >= 0) ++slots_[static_cast<size_t>(cell + delta_[static_cast<size_t>(dir)])].incoming;
  }
  void Leave(int cell, int dir) {
    if (dir >= 0) --slots_[static_cast<size_t>(cell + delta_[static_cast<size_t>(dir)])].incoming;
  }
  std::vector<Slot> slots_;
  std::vector<int> order_;
  std::vector<Undo> log_;
  std::array<int, 6> delta_;
};

// The plan being completed. Every entry moves (leaders and followers alike), so an entry is a
// priority (absent: the largest int, which no "planned at this depth or shallower" test passes)
// and the cell it moves to; beside them, per cell, the count of moves into it. The priority slot
// of a cell that holds no shape element says what lies there instead (empty, or something that
// blocks), so a push reads one slot per cell of its run; such a cell is only ever a leader (from
// a caller's own plan), and its slot keeps saying what lies there. With `Track` the
// flood code records, per cell, the first flood that looked at its entry or at the moves into
// it, and every change for undo; without it the plan is only ever cleared. The helpers are
// forced inline: the worst search calls them hundreds of thousands of times.
class CollapseCalculator::FloodPlan {
 public:
  static constexpr int32_t kAbsent = INT32_MAX;
  static constexpr int32_t kBlocked = INT32_MIN;  // a lump, a fixed piece, or off the board
  static constexpr int32_t kEmpty = INT32_MIN + 1;
  // A leader's priority as stored: every comparison with a flood's priorities (0 and up) comes
  // out the same, and it cannot read as one of the markers above.
  static int32_t Stored(int priority) { return std::clamp(priority, kEmpty + 1, kAbsent - 1); }

  FloodPlan(int gridSize, const std::array<int, 6>& delta, const CellKind* kind)
      : entry_(static_cast<size_t>(gridSize)),
        readBy_(static_cast<size_t>(gridSize)),
        order_(static_cast<size_t>(gridSize)),
        delta_(delta),
        kind_(kind) {
    // Targets are stored in 16 bits; the board's window is a few hundred cells.
    if (gridSize > INT16_MAX) throw std::length_error("planning window too large for the flood plan");
    for (size_t i = 0; i < entry_.size(); ++i) entry_[i].priority = BaseOf(kind[i]);
    puts_.reserve(static_cast<size_t>(gridSize));
  }

  // Whether a cell holding a shape element is planned.
  bool Has(int cell) const { return entry_[static_cast<size_t>(cell)].priority != kAbsent; }
  bool IsShape(int cell) const { return kind_[cell] == CellKind::Shape; }
  int Priority(int cell) const { return entry_[static_cast<size_t>(cell)].priority; }
  int Dest(int cell) const { return entry_[static_cast<size_t>(cell)].dest; }
  // The shift index of a planned cell.
  int Dir(int cell) const {
    const int step = Dest(cell) - cell;
    return static_cast<int>(std::find(delta_.begin(), delta_.end(), step) - delta_.begin());
  }
  int Incoming(int cell) const { return entry_[static_cast<size_t>(cell)].incoming; }

  template <bool Track>
  [[gnu::always_inline]] void TouchEntry(int cell) {
    if constexpr (Track) Touch(cell, &ReadBy::entry);
  }
  template <bool Track>
  [[gnu::always_inline]] void TouchIncoming(int cell) {
    if constexpr (Track) Touch(cell, &ReadBy::incoming);
  }
  int EntryReadBy(int cell) const { return readBy_[static_cast<size_t>(cell)].entry; }
  int IncomingReadBy(int cell) const { return readBy_[static_cast<size_t>(cell)].incoming; }
  void SetFlood(int index) { flood_ = static_cast<int16_t>(index); }
  size_t ReadMark() const { return reads_.size(); }
  void UndoReadsTo(size_t mark) {
    while (reads_.size() > mark) {
      readBy_[static_cast<size_t>(reads_.back().cell)].*(reads_.back().field) = kUnread;
      reads_.pop_back();
    }
  }

  // Insert-or-replace (recorded for undo with `Track`); a replaced key keeps its place.
  template <bool Track>
  [[gnu::always_inline]] void Set(int cell, int dest, int priority) {
    int32_t& p = entry_[static_cast<size_t>(cell)].priority;
    int16_t& d = entry_[static_cast<size_t>(cell)].dest;
    if constexpr (Track) log_.push_back({cell, p, d});
    if (p != kAbsent)
      --entry_[static_cast<size_t>(d)].incoming;
    else
      order_[orderCount_++] = cell;
    p = priority;
    d = static_cast<int16_t>(dest);
    ++entry_[static_cast<size_t>(dest)].incoming;
  }
  // A leader's entry: not recorded for undo and not in Order (the caller keeps leaders' order).
  void Put(int cell, int dest, int priority) {
    if (IsShape(cell)) {
      if (Has(cell)) --entry_[static_cast<size_t>(Dest(cell))].incoming;
      entry_[static_cast<size_t>(cell)].priority = Stored(priority);
    }
    entry_[static_cast<size_t>(cell)].dest = static_cast<int16_t>(dest);
    ++entry_[static_cast<size_t>(dest)].incoming;
    puts_.push_back(cell);
  }
  // A leader's entry goes (floods never remove one, so it is there).
  void Erase(int cell) {
    --entry_[static_cast<size_t>(Dest(cell))].incoming;
    entry_[static_cast<size_t>(cell)].priority = Base(cell);
  }
  void Clear() {
    // Every move into a cell comes from a key, so resetting the keys and their targets resets all
    // (cheaper than filling the arrays, as the plan covers a fraction of the window).
    auto reset = [this](int cell) {
      entry_[static_cast<size_t>(Dest(cell))].incoming = 0;
      entry_[static_cast<size_t>(cell)].priority = kAbsent;
    };
    for (size_t i = 0; i < orderCount_; ++i) reset(order_[i]);  // all present
    for (int cell : puts_) {
      // An erased leader is gone (and zeroing its old target again does no harm).
      entry_[static_cast<size_t>(Dest(cell))].incoming = 0;
      entry_[static_cast<size_t>(cell)].priority = Base(cell);
    }
    orderCount_ = 0;
    puts_.clear();
    log_.clear();
    UndoReadsTo(0);
    flood_ = -1;
  }
  size_t Mark() const { return log_.size(); }
  void UndoTo(size_t mark) {
    while (log_.size() > mark) {
      const Undo u = log_.back();
      log_.pop_back();
      --entry_[static_cast<size_t>(Dest(u.cell))].incoming;
      entry_[static_cast<size_t>(u.cell)].priority = u.priority;
      entry_[static_cast<size_t>(u.cell)].dest = static_cast<int16_t>(u.dest);
      if (u.priority != kAbsent)
        ++entry_[static_cast<size_t>(u.dest)].incoming;
      else
        --orderCount_;  // keys are added at the back and undone in reverse
    }
  }
  // Keys added by Set, in insertion order.
  std::span<const int> Order() const { return {order_.data(), orderCount_}; }

 private:
  static constexpr int16_t kUnread = INT16_MAX;
  struct ReadBy {
    int16_t entry = kUnread;
    int16_t incoming = kUnread;
  };
  struct Read {
    int cell;
    int16_t ReadBy::*field;
  };
  [[gnu::always_inline]] void Touch(int cell, int16_t ReadBy::*field) {
    int16_t& r = readBy_[static_cast<size_t>(cell)].*field;
    if (r == kUnread && flood_ >= 0) {
      r = flood_;
      reads_.push_back({cell, field});
    }
  }
  struct Undo {
    int cell;
    int32_t priority;
    int32_t dest;
  };
  // A cell's priority, its target and the count of moves into it side by side: a push reads
  // them, a Set writes them.
  struct Entry {
    int32_t priority;
    int16_t dest = 0;
    int16_t incoming = 0;  // how many planned moves end in this cell
  };
  std::vector<Entry> entry_;
  std::vector<ReadBy> readBy_;
  std::vector<int> order_;  // sized for every cell: each is added at most once
  size_t orderCount_ = 0;
  std::vector<int> puts_;
  std::vector<Undo> log_;
  std::vector<Read> reads_;
  std::array<int, 6> delta_;
  const CellKind* kind_;
  int16_t flood_ = -1;

  int32_t Base(int cell) const { return BaseOf(kind_[cell]); }
  // kAbsent for a shape element, kEmpty for an empty cell, kBlocked for the rest; without
  // branches, so that filling the window is vectorised (it is done once per search).
  static int32_t BaseOf(CellKind k) {
    const uint32_t v = 0x80000000u + static_cast<uint32_t>(k == CellKind::Empty) -
                       static_cast<uint32_t>(k == CellKind::Shape);
    return static_cast<int32_t>(v);
  }
};

}  // namespace Assets::Scripts::Collapse_Algorithm
