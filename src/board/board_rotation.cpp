// The animated 60-degree turn of the board's contents and the re-keying of the zone along the
// rotation's orbits.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "board/board.h"
#include "engine/context.h"
#include "engine/float_chars.h"

namespace {
using Type = Element::TypeEnum;
// Re-keying sets an object's whole position, so the core's depth has to be put back each time.
constexpr float CoreDepth = -5.0f;

std::string ShortestText(double v) {
  char buf[64];
  const auto res = engine::FloatToChars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}
}  // namespace

engine::Sequence Board::RotateBoard(bool clockwise, float animationDuration) {
  return RotateBoard(clockwise ? 60 : -60, animationDuration);
}

// Animates the contents frame by frame, then moves them to their new cells and corrects the
// rounding. Until the re-keying the store keeps the old cells, which is why the turn is listed in
// m_turnsUnderWay meanwhile. Overlapping turns each track their own applied angle. A duration of 0
// skips the loop, and with it the divisions by d.
engine::Sequence Board::RotateBoard(int delta, float animationDuration) {
  const float d = animationDuration;
  m_boardAngle += delta;
  m_turnsUnderWay.push_back(delta);
  TurnsChanged();
  float t = 0;
  double applied = 0;
  float last = 0;
  while (t < d) {
    t += engine::Ctx().clock.DeltaTime();
    const float s = engine::mathf::Clamp01(t / d);
    // Smooth start and stop: a quarter of the way through the time, s = 0.25 gives 0.156 of the
    // turn, about 9.4 of 60 degrees.
    const float eased = d * (3 * s * s - 2 * s * s * s);
    // A positive angle about the board's forward axis turns counter-clockwise on screen.
    const double step = -static_cast<double>(eased - last) * delta / d;
    last = eased;
    // A frame longer than the whole duration ends here with applied still 0, leaving the full
    // angle to the correction below.
    if (std::fabs(applied + step) >= std::abs(delta)) break;
    // Logs the angle before this step, so the first line reads 0.
    engine::Ctx().log.Info("TotalRotationAngle - " + ShortestText(applied));
    applied += step;
    engine::TurnAbout turn(transform().position(), static_cast<float>(step));
    for (const int32_t s : OccupiedSlots())
      if (engine::GameObject* o = m_board[static_cast<size_t>(s)].second.CellObject()) turn.Apply(o->transform());
    co_await engine::NextFrame();
  }

  // No frame passes between the re-keying and the removal of the turn, so other code does not see
  // the moved contents with this turn still pending.
  RekeyAlongOrbits(delta > 0);
  m_turnsUnderWay.erase(std::find(m_turnsUnderWay.begin(), m_turnsUnderWay.end(), delta));
  TurnsChanged();

  // Whole pieces end turned by exactly -delta; the rest keep only the animated part.
  const float correction = static_cast<float>(-delta - applied);
  for (const int32_t s : OccupiedSlots()) {
    auto& [ct, cell] = m_board[static_cast<size_t>(s)];
    // Contents beyond the zone were animated but not re-keyed, so they keep the animated angle.
    if (ct.GetCircleRadius() > m_gameZoneSize) continue;
    const Element* e = cell.GetElement();
    if (e && (e->ElementType == Type::shape || e->ElementType == Type::extension || e->ElementType == Type::core))
      cell.CellObject()->transform().Rotate(correction);
  }
}

// Lists the occupied slots again only when Cell::Writes() differs from the value noted at the last
// listing. The reference is to the shared list, so a caller looping over it must not write cells
// and call this again inside the loop.
const std::vector<int32_t>& Board::OccupiedSlots() const {
  if (m_occupiedSlotsAt != Cell::Writes()) {
    m_occupiedSlots.clear();
    for (size_t i = 0; i < m_board.size(); ++i)
      if (m_board[i].second.Occupied()) m_occupiedSlots.push_back(static_cast<int32_t>(i));
    m_occupiedSlotsAt = Cell::Writes();
  }
  return m_occupiedSlots;
}

// Keeps one list per direction, rebuilt when the zone size changes. An orbit holds the six slots a
// cell passes through, in turning order: clockwise from (0,-2) come (2,-2), (2,0), (0,2), (-2,2)
// and (-2,0). The centre turns onto itself and fills all six places with its own slot.
const std::vector<Board::Orbit>& Board::Orbits(bool clockwise) const {
  const size_t way = clockwise ? 0 : 1;
  std::vector<Orbit>& orbits = m_orbits[way];
  if (m_orbitsZone[way] == m_gameZoneSize) return orbits;
  orbits.clear();
  // Each zone cell not yet on an orbit, in store order, starts the next one.
  std::vector<char> handled(m_board.size(), 0);
  for (size_t i = 0; i < m_board.size(); ++i) {
    const CellTransform k = m_board[i].first;
    if (handled[i] || k.GetCircleRadius() > m_gameZoneSize) continue;
    Orbit orbit{k, {}, true};
    CellTransform c = k;
    for (size_t j = 0; j < 6; ++j) {
      orbit.slots[j] = SlotOf(c);
      if (orbit.slots[j] < 0) orbit.complete = false;
      c = c.GetRotated(clockwise);
    }
    for (const int32_t s : orbit.slots)
      if (s >= 0) handled[static_cast<size_t>(s)] = 1;
    orbits.push_back(orbit);
  }
  m_orbitsZone[way] = m_gameZoneSize;
  return orbits;
}

void Board::RekeyAlongOrbits(bool clockwise) {
  const engine::Vector3 zero = transform().position();
  for (const Orbit& orbit : Orbits(clockwise)) {
    if (!orbit.complete) {
      // Part of the orbit lies outside the store: its contents cannot follow, so they stay.
      engine::Ctx().log.Error("Board rotation: the orbit of " + orbit.first.ToString() + " leaves the board");
    } else {
      // All six occupants are read before any is written, as each write lands on the slot of the
      // next one.
      std::array<engine::GameObject*, 6> moving{};
      bool any = false;
      for (size_t j = 0; j < 6; ++j) {
        moving[j] = m_board[static_cast<size_t>(orbit.slots[j])].second.CellObject();
        any = any || moving[j];
      }
      if (!any) continue;  // an empty orbit stays as it is
      for (size_t j = 0; j < 6; ++j)
        m_board[static_cast<size_t>(orbit.slots[(j + 1) % 6])].second.SetCellObject(moving[j]);
    }
    // Snaps objects exactly onto their cells, removing the drift of the animation. On an
    // incomplete orbit this puts the contents back where they were before the turn.
    for (const int32_t s : orbit.slots) {
      if (s < 0) continue;
      auto& [ct, cell] = m_board[static_cast<size_t>(s)];
      if (engine::GameObject* o = cell.CellObject()) {
        engine::Vector3 p = ct.ToWorldCoordinates(zero);
        if (ct == CellTransform::Zero()) p.z = CoreDepth;
        o->transform().SetPosition(p);
      }
    }
  }
}
