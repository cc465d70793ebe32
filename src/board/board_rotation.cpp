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

engine::Sequence Board::RotateBoard(int delta, float animationDuration) {
  const float d = animationDuration;
  m_boardAngle += delta;
  m_turnsUnderWay.push_back(delta);
  float t = 0;
  double applied = 0;
  float last = 0;
  while (t < d) {
    t += engine::Ctx().clock.DeltaTime();
    const float s = engine::mathf::Clamp01(t / d);
    const float eased = d * (3 * s * s - 2 * s * s * s);
    // A positive angle about the board's forward axis turns counter-clockwise on screen.
    const double step = -static_cast<double>(eased - last) * delta / d;
    last = eased;
    if (std::fabs(applied + step) >= std::abs(delta)) break;
    engine::Ctx().log.Info("TotalRotationAngle - " + ShortestText(applied));
    applied += step;
    const engine::Vector3 centre = transform().position();
    for (auto& [ct, cell] : m_board)
      if (engine::GameObject* o = cell.CellObject()) o->transform().RotateAround(centre, static_cast<float>(step));
    co_await engine::NextFrame();
  }

  RekeyAlongOrbits(delta > 0);
  m_turnsUnderWay.erase(std::find(m_turnsUnderWay.begin(), m_turnsUnderWay.end(), delta));

  // Whole pieces end turned by exactly -delta; the rest keep only the animated part.
  const float correction = static_cast<float>(-delta - applied);
  for (auto& [ct, cell] : m_board) {
    if (ct.GetCircleRadius() > m_gameZoneSize) continue;
    const Element* e = cell.GetElement();
    if (e && (e->ElementType == Type::shape || e->ElementType == Type::extension || e->ElementType == Type::core))
      cell.CellObject()->transform().Rotate(correction);
  }
}

void Board::RekeyAlongOrbits(bool clockwise) {
  const engine::Vector3 zero = transform().position();
  std::vector<char> handled(m_board.size(), 0);
  for (size_t i = 0; i < m_board.size(); ++i) {
    const CellTransform k = m_board[i].first;
    if (handled[i] || k.GetCircleRadius() > m_gameZoneSize) continue;
    std::array<int, 6> orbit{};
    CellTransform c = k;
    bool complete = true;
    for (size_t j = 0; j < 6; ++j) {
      orbit[j] = SlotOf(c);
      if (orbit[j] < 0) complete = false;
      c = c.GetRotated(clockwise);
    }
    for (int s : orbit)
      if (s >= 0) handled[static_cast<size_t>(s)] = 1;
    if (!complete) {
      // Part of the orbit lies outside the store: its contents cannot follow, so they stay.
      engine::Ctx().log.Error("Board rotation: the orbit of " + k.ToString() + " leaves the board");
    } else {
      std::array<engine::GameObject*, 6> moving{};
      for (size_t j = 0; j < 6; ++j) moving[j] = m_board[static_cast<size_t>(orbit[j])].second.CellObject();
      for (size_t j = 0; j < 6; ++j) m_board[static_cast<size_t>(orbit[(j + 1) % 6])].second.SetCellObject(moving[j]);
    }
    for (int s : orbit) {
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
