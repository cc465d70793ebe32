// Compression after a collapse: the move rules (is a move possible, who follows it), carrying a
// chosen plan out on the board, and the compression sequence itself.
#include <algorithm>
#include <climits>
#include <string>
#include <unordered_map>

#include "board/board.h"
#include "board/collapse_calculator.h"
#include "engine/context.h"

using Assets::Scripts::Collapse_Algorithm::CollapseCalculator;

namespace {
// Options the compression's search evaluates per frame: the slowest search known (350 options)
// then spreads over 15 frames, well inside the 0.6 s before its plan is used.
constexpr int kPlanOptionsPerFrame = 24;
}  // namespace

bool Board::WillBeFilled(CellTransform coord, const MovePlan& transforms, bool selfMove) const {
  for (const auto& n : coord.GetNeighbours()) {
    const OffsetInfo* o = transforms.Find(n);
    if (o && n + o->Transform == coord) return true;
  }
  if (selfMove) {
    // An occupant that is not planned, or planned to stay, keeps the cell filled.
    const OffsetInfo* o = transforms.Find(coord);
    if (!o || o->Transform == CellTransform::Zero()) return true;
  }
  return false;
}

bool Board::IsOffsetPossible(CellTransform coords, CellTransform offset, MovePlan& transforms, int priority,
                             bool selfMove) const {
  const CellTransform t = coords + offset;
  const Cell* cell = GetCell(t);
  if (!cell) return false;
  if (cell->Occupied()) {
    const Element* e = cell->GetElement();
    if (!e || e->ElementType != Element::TypeEnum::shape) return false;
    if (!transforms.Contains(t)) {
      // Push the occupant along; the whole run moves when it ends in a free cell.
      if (!IsOffsetPossible(t, offset, transforms, priority + 1, selfMove)) return false;
      transforms.InsertOrReplace(t, OffsetInfo(offset, priority));
      return true;
    }
  } else {
    selfMove = false;
  }
  return !WillBeFilled(t, transforms, selfMove);
}

std::vector<CellTransform> Board::GetOffsetElems(CellTransform x) const {
  std::vector<CellTransform> out = x.GetNeighboursOnCurRadius();
  for (const auto& n : x.GetNeighboursOnNextRadius())
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  return out;
}

bool Board::CanMoveCell(CellTransform coords, const MovePlan&) const {
  const Element* e = GetCellElement(coords);
  return e && e->ElementType == Element::TypeEnum::shape;
}

void Board::DepthOffset(CellTransform coord, CellTransform offset, MovePlan& transforms, int priority,
                        bool calcAlternativeOffset) const {
  std::vector<CellTransform> candidates;
  for (const auto& x : GetOffsetElems(coord))
    if (CanMoveCell(x, transforms)) candidates.push_back(x);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const CellTransform& a, const CellTransform& b) { return a.GetCircleRadius() < b.GetCircleRadius(); });

  // Neighbours that can take the same step follow the mover.
  std::vector<CellTransform> group;
  for (const auto& x : candidates) {
    const OffsetInfo* o = transforms.Find(x);
    if (o && o->Priority <= priority) continue;
    if (!IsOffsetPossible(x, offset, transforms, priority, true)) continue;
    transforms.InsertOrReplace(x, OffsetInfo(offset, priority));
    group.push_back(x);
  }
  for (const auto& x : group) DepthOffset(x, offset, transforms, priority + 1, true);
  if (!calcAlternativeOffset) return;

  // The others try to drop straight into the cell being vacated.
  MovePlan alternative;
  for (const auto& x : candidates) {
    if (std::find(group.begin(), group.end(), x) != group.end()) continue;
    const CellTransform a = coord - x;
    if (!ContainsCellTransform(x + offset)) continue;
    const OffsetInfo* o = transforms.Find(x);
    if (o && o->Priority <= priority) continue;
    if (!IsOffsetPossible(x, a, transforms, priority, true)) continue;
    transforms.InsertOrReplace(x, OffsetInfo(a, priority));
    alternative.InsertOrReplace(x, OffsetInfo(a));
  }
  for (const auto& [x, info] : alternative) DepthOffset(x, info.Transform, transforms, priority + 1, true);
}

void Board::Move(CellTransform from, CellTransform to) {
  Cell* f = GetCell(from);
  Cell* t = GetCell(to);
  if (!f || !t || !f->Occupied() || f == t) return;
  engine::GameObject* moved = f->CellObject();
  t->SetCellObject(moved);
  f->Clear();
  moved->transform().SetPosition(to.ToWorldCoordinates(transform().position()));
}

void Board::Transform(CellTransform coord, MovePlan& transforms) {
  const CellTransform to = transforms.Destination(coord);
  transforms.Remove(coord);
  // Never overwrite an occupant: should two moves end in one cell, the later one stays put.
  const Cell* target = GetCell(to);
  if (to != coord && target && !target->Occupied()) Move(coord, to);
}

void Board::CarryOutCycle(const std::vector<CellTransform>& cycle, MovePlan& transforms) {
  // A closed cycle is a permutation of occupied cells: lift the last occupant, shift the others
  // one step along, and set the lifted one down in the first cell.
  for (const auto& c : cycle) transforms.Remove(c);
  if (cycle.size() < 2) return;
  Cell* last = GetCell(cycle.back());
  if (!last || !last->Occupied()) return;
  engine::GameObject* lifted = last->CellObject();
  last->Clear();
  for (size_t i = cycle.size() - 1; i > 0; --i) Move(cycle[i - 1], cycle[i]);
  Cell* first = GetCell(cycle.front());
  first->SetCellObject(lifted);
  lifted->transform().SetPosition(cycle.front().ToWorldCoordinates(transform().position()));
}

void Board::RecursiveTransform(CellTransform coord, MovePlan& transforms) {
  if (!transforms.Contains(coord)) return;
  // Follow the chain of destinations that are themselves planned; the far end moves first.
  std::vector<CellTransform> chain{coord};
  for (;;) {
    const CellTransform d = transforms.Destination(chain.back());
    if (!transforms.Contains(d)) break;
    const auto seen = std::find(chain.begin(), chain.end(), d);
    if (seen != chain.end()) {
      // The chain closed on itself: all moves of the cycle happen at once.
      const std::vector<CellTransform> cycle(seen, chain.end());
      chain.erase(seen, chain.end());
      CarryOutCycle(cycle, transforms);
      break;
    }
    chain.push_back(d);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (transforms.Contains(*it)) Transform(*it, transforms);
}

PlanningGrid Board::PlanningSnapshot() const {
  std::vector<std::pair<CellTransform, CellKind>> cells;
  cells.reserve(m_board.size());
  for (const auto& [coord, cell] : m_board) {
    CellKind kind = CellKind::Empty;
    if (cell.Occupied()) {
      const Element* e = cell.GetElement();
      if (e && e->ElementType == Element::TypeEnum::shape)
        kind = CellKind::Shape;
      else if (e && e->ElementType == Element::TypeEnum::lump)
        kind = CellKind::Lump;
      else
        kind = CellKind::Fixed;
    }
    cells.emplace_back(coord, kind);
  }
  return PlanningGrid(cells, m_planningGeometry);
}

engine::Sequence Board::CompressHigher(int radius, CollapseSignal collapseEvent) {
  auto& log = engine::Ctx().log;
  log.Info("CompressHigher started");
  std::vector<CellTransform> emptied = CollapseCircle(radius);
  std::unordered_map<CellTransform, std::vector<CellTransform>> outer;
  for (const auto& e : emptied) outer[e] = e.GetNeighboursOnNextRadius();

  log.Info("Recursive Transforms Calculation starts");
  // The plan is needed only when the signal comes, so the search runs a slice per frame until
  // then (whatever it has left runs at once should the signal come first); the waiting keeps its
  // polls every 0.1 s.
  CollapseCalculator calculator(*this);
  calculator.Begin(std::move(emptied), MovePlan(), std::move(outer));
  auto step = [&](int budget) {
    if (!calculator.Step(budget)) return;
    log.Info("Iteration count = " + std::to_string(calculator.iterationCount) +
             ", Break Best Shift Search = " + (calculator.breakBestShiftSearch ? "True" : "False") +
             ", Checked Options " + std::to_string(calculator.checkedOptions));
  };
  step(kPlanOptionsPerFrame);
  const engine::FrameClock& clock = engine::Ctx().clock;
  while (!collapseEvent.WaitOne()) {
    const double until = clock.Time() + 0.1;
    while (!calculator.Done() && !clock.Reached(until)) {
      co_await engine::NextFrame();
      step(kPlanOptionsPerFrame);
    }
    if (!clock.Reached(until)) co_await engine::WaitSeconds(until - clock.Time());
  }
  if (!calculator.Done()) step(INT_MAX);
  MovePlan work = calculator.bestBoardOffset;

  // Inner cells first; a cell already moved as part of an earlier chain has left the plan.
  std::vector<CellTransform> order;
  order.reserve(calculator.bestBoardOffset.size());
  for (const auto& [k, info] : calculator.bestBoardOffset) order.push_back(k);
  std::stable_sort(order.begin(), order.end(),
                   [](const CellTransform& a, const CellTransform& b) { return a.GetCircleRadius() < b.GetCircleRadius(); });
  for (const auto& k : order) RecursiveTransform(k, work);

  std::vector<CellTransform> toFill;
  for (const auto& [coord, cell] : m_board)
    if (coord.GetCircleRadius() == radius && NeedsFilling(coord)) toFill.push_back(coord);
  if (!toFill.empty() && !m_spawner) log.Error("No spawner to fill the isolated cells of the collapsed ring!");
  for (const auto& c : toFill) {
    // The spawner logs a missing template itself.
    Element* e = m_spawner ? m_spawner->GenerateShapeElement(c.X, c.Y) : nullptr;
    if (e) SaveToBoard(*e, 0, 0, true, true);
  }

  std::vector<CellTransform> refresh;
  for (const auto& [coord, cell] : m_board) {
    const Element* e = cell.GetElement();
    if (e && (e->ElementType == Element::TypeEnum::shape || e->ElementType == Element::TypeEnum::extension))
      refresh.push_back(coord);
  }
  UpdateSpriteForCells(refresh);
  log.Info("CompressHigher stopped");
}
