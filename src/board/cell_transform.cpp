// Hex cell coordinates.
#include "board/cell_transform.h"

#include <cmath>
#include <stdexcept>

namespace {
// Runs counter-clockwise on the screen, and entries three apart are opposite: (1,0) and (-1,0).
// Results that list neighbours inherit this order, so reordering the table changes them too.
constexpr std::array<CellTransform, 6> kShift{{{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}}};
}  // namespace

const std::array<CellTransform, 6> CellTransform::NeighboursShift = kShift;
const engine::Vector3 CellTransform::CellElementScale{1, 1, 1};

std::string CellTransform::ToString() const {
  // Appended piecewise: g++ 12 warns falsely (-Wrestrict) on the chained "(" + ... form.
  std::string s = "(";
  s += std::to_string(X);
  s += ',';
  s += std::to_string(Y);
  s += ')';
  return s;
}

// Both operands are unwrapped before adding, so *a + *b picks the overload for plain cells and
// does not call this one again.
CellTransform operator+(const std::optional<CellTransform>& a, const std::optional<CellTransform>& b) {
  if (!a || !b) throw std::invalid_argument("null parameter cannot be summarized");
  return *a + *b;
}

CellTransform operator-(const std::optional<CellTransform>& a, const std::optional<CellTransform>& b) {
  if (!a || !b) throw std::invalid_argument("null parameter cannot be summarized");
  return *a - *b;
}

std::array<CellTransform, 6> CellTransform::GetNeighbours() const {
  std::array<CellTransform, 6> out;
  for (size_t i = 0; i < 6; ++i) out[i] = *this + kShift[i];
  return out;
}

// The centre gives an empty list, since its neighbours are all on ring 1. On other rings the two
// matches come in shift order, not in walking order.
std::vector<CellTransform> CellTransform::GetNeighboursOnCurRadius() const {
  std::vector<CellTransform> out;
  const int r = GetCircleRadius();
  for (const auto& n : GetNeighbours())
    if (n.GetCircleRadius() == r) out.push_back(n);
  return out;
}

std::vector<CellTransform> CellTransform::GetNeighboursOnNextRadius() const {
  std::vector<CellTransform> out;
  const int r = GetCircleRadius() + 1;
  for (const auto& n : GetNeighbours())
    if (n.GetCircleRadius() == r) out.push_back(n);
  return out;
}

// The two formulas undo each other: (1,-1) goes clockwise to (1,0), and (1,0) goes back to (1,-1).
CellTransform CellTransform::GetRotated(int x, int y, bool clockwise) {
  return clockwise ? CellTransform{-y, x + y} : CellTransform{x + y, -x};
}

CellTransform CellTransform::GetRotated(int x, int y, int angle) {
  if (angle % 60 != 0) throw std::invalid_argument("Angle must be a multiple of 60.");
  // The remainder of a negative number is negative or zero in C++, so it is lifted by a circle:
  // -420 becomes -60, then 300, or five clockwise steps. For -360 the result is 360, which the
  // next line's remainder brings to 0.
  if (angle < 0) angle = (angle % 360) + 360;
  const int steps = (angle % 360) / 60;
  CellTransform c{x, y};
  for (int i = 0; i < steps; ++i) c = GetRotated(c.X, c.Y, true);
  return c;
}

double CellTransform::GetAngleClockwiseRotation() const {
  const double x = X, y = Y, z = GetZ();
  const double n = std::sqrt(x * x + y * y + z * z);
  // Handles the vertical axis before the division below, as n is 0 at the centre. The centre
  // itself counts as straight up.
  if (X == 0) return z >= 0 ? 0.0 : 180.0;
  // The cosine between the cell and the upward direction (0,-1,1), whose length is the square root
  // of 2. For (2,-1) z - y is 0, which gives 90 degrees.
  double a = std::acos((z - y) / (n * 1.4142135623730951)) * 57.29577951308232;
  // The formula misses whole degrees by an ulp on the axes ((1,0) gives 119.99999999999999);
  // later steps truncate the bearing, so snap values that are a whole degree within rounding.
  const double whole = std::round(a);
  if (std::fabs(a - whole) < 1e-9) a = whole;
  // acos covers just half the circle, so cells on the left are mirrored: (-2,1) also gives 90 and
  // becomes 270.
  return X < 0 ? 360.0 - a : a;
}

// World y grows upwards while Y grows downwards, hence the minus signs. Each step in X also drops
// half a cell.
engine::Vector3 CellTransform::ToWorldCoordinates(int x, int y, engine::Vector3 zero) {
  return {zero.x + AdjacentHorizontalDistance * static_cast<float>(x),
          zero.y - AdjacentVerticalDistance * static_cast<float>(x) - CellHeight * static_cast<float>(y), zero.z};
}

// Neighbouring centres are 1 unit apart, so circles of radius 0.2 do not overlap and a point fits
// one cell at most.
bool CellTransform::InCell(engine::Vector3 point, engine::Vector3 zero) const {
  const engine::Vector3 c = ToWorldCoordinates(zero);
  const float dx = point.x - c.x, dy = point.y - c.y;
  return std::sqrt(dx * dx + dy * dy) < 0.2f;
}
