// A hex cell coordinate (axial X, Y; the third cube coordinate is -X-Y) and the geometry every
// board algorithm speaks: rings, the six neighbour shifts in their fixed order, 60-degree
// rotations about the centre, the bearing from the centre, and the mapping to world positions.
#pragma once
#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math.h"

class CellRing;

class CellTransform {
 public:
  int X = 0;
  int Y = 0;

  constexpr CellTransform() = default;
  constexpr CellTransform(int x, int y) : X(x), Y(y) {}
  static CellTransform Zero() { return {}; }
  CellTransform Clone() const { return *this; }

  constexpr int GetZ() const { return -X - Y; }
  std::string ToString() const;

  friend constexpr CellTransform operator+(CellTransform a, CellTransform b) { return {a.X + b.X, a.Y + b.Y}; }
  friend constexpr CellTransform operator-(CellTransform a, CellTransform b) { return {a.X - b.X, a.Y - b.Y}; }
  // Absent coordinates cannot be added: "null parameter cannot be summarized".
  friend CellTransform operator+(const std::optional<CellTransform>& a, const std::optional<CellTransform>& b);
  friend CellTransform operator-(const std::optional<CellTransform>& a, const std::optional<CellTransform>& b);
  constexpr bool operator==(const CellTransform&) const = default;
  // The hash of the original design: the plain sum, so (1,0) and (0,1) collide.
  constexpr int GetHashCode() const { return X + Y; }

  // Rings and neighbours.
  constexpr int GetCircleRadius() const {
    const int ax = X < 0 ? -X : X, ay = Y < 0 ? -Y : Y, az = (X + Y) < 0 ? -(X + Y) : (X + Y);
    return (ax + ay + az) / 2;
  }
  std::array<CellTransform, 6> GetNeighbours() const;
  std::vector<CellTransform> GetNeighboursOnCurRadius() const;
  std::vector<CellTransform> GetNeighboursOnNextRadius() const;
  // The 6r cells at distance r from this one, starting at this + r * (-1, 1) and walking the
  // shifts from right-down on. Computed as read: nothing is stored however many cells ask.
  CellRing GetNeighboursAroundCurCellOnRadius(int r) const;
  constexpr bool IsDiagonal() const { return X == 0 || Y == 0 || GetZ() == 0; }

  // Rotation about (0,0). Clockwise: (X, Y) -> (-Y, X + Y).
  CellTransform GetRotated(bool clockwise) const { return GetRotated(X, Y, clockwise); }
  // Positive angles turn clockwise; "Angle must be a multiple of 60." otherwise.
  CellTransform GetRotated(int angle) const { return GetRotated(X, Y, angle); }
  static CellTransform GetRotated(int x, int y, bool clockwise);
  static CellTransform GetRotated(int x, int y, int angle);

  // Bearing from the centre, degrees clockwise from straight up, in [0, 360).
  double GetAngleClockwiseRotation() const;

  // World position of the cell, `zero` being the world position of cell (0,0).
  engine::Vector3 ToWorldCoordinates(engine::Vector3 zero) const { return ToWorldCoordinates(X, Y, zero); }
  static engine::Vector3 ToWorldCoordinates(int x, int y, engine::Vector3 zero);
  // Is `point` (x and y only) strictly within 0.2 units of the cell's centre?
  bool InCell(engine::Vector3 point, engine::Vector3 zero) const;

  // The six unit shifts in their fixed order: right-down, right-up, up, left-up, left-down, down.
  static const std::array<CellTransform, 6> NeighboursShift;
  static const engine::Vector3 CellElementScale;

  static constexpr float InnerDiametrUnits = 1.0f;
  static constexpr float OuterDiametrUnits = 1.1547005f;
  static constexpr float CellHeight = 1.0f;
  static constexpr float CellWidth = 1.1547005f;
  static constexpr float AdjacentHorizontalDistance = 0.8660254f;
  static constexpr float AdjacentVerticalDistance = 0.5f;
};

// A ring of cells as a read-only sequence (see GetNeighboursAroundCurCellOnRadius); it converts
// to a vector where one is needed.
class CellRing {
 public:
  constexpr CellRing(CellTransform centre, int radius) : centre_(centre), radius_(radius < 0 ? 0 : radius) {}

  constexpr size_t size() const { return static_cast<size_t>(6 * radius_); }
  constexpr bool empty() const { return radius_ == 0; }
  constexpr CellTransform operator[](size_t i) const {
    const size_t side = i / static_cast<size_t>(radius_);
    const int k = static_cast<int>(i % static_cast<size_t>(radius_));
    const CellTransform corner = kCorner[side], step = kStep[side];
    return {centre_.X + corner.X * radius_ + step.X * k, centre_.Y + corner.Y * radius_ + step.Y * k};
  }
  constexpr CellTransform front() const { return (*this)[0]; }
  constexpr CellTransform back() const { return (*this)[size() - 1]; }

  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = CellTransform;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = CellTransform;
    constexpr iterator() = default;
    constexpr iterator(const CellRing* ring, size_t i) : ring_(ring), i_(i) {}
    constexpr CellTransform operator*() const { return (*ring_)[i_]; }
    constexpr CellTransform operator[](difference_type n) const { return (*ring_)[i_ + static_cast<size_t>(n)]; }
    constexpr iterator& operator++() { ++i_; return *this; }
    constexpr iterator operator++(int) { iterator t = *this; ++i_; return t; }
    constexpr iterator& operator--() { --i_; return *this; }
    constexpr iterator operator--(int) { iterator t = *this; --i_; return t; }
    constexpr iterator& operator+=(difference_type n) { i_ += static_cast<size_t>(n); return *this; }
    constexpr iterator& operator-=(difference_type n) { i_ -= static_cast<size_t>(n); return *this; }
    constexpr iterator operator+(difference_type n) const { iterator t = *this; return t += n; }
    constexpr iterator operator-(difference_type n) const { iterator t = *this; return t -= n; }
    friend constexpr iterator operator+(difference_type n, iterator it) { return it += n; }
    constexpr difference_type operator-(const iterator& o) const {
      return static_cast<difference_type>(i_) - static_cast<difference_type>(o.i_);
    }
    constexpr bool operator==(const iterator& o) const { return i_ == o.i_; }
    constexpr auto operator<=>(const iterator& o) const { return i_ <=> o.i_; }

   private:
    const CellRing* ring_ = nullptr;
    size_t i_ = 0;
  };
  constexpr iterator begin() const { return {this, 0}; }
  constexpr iterator end() const { return {this, size()}; }

  std::vector<CellTransform> ToVector() const { return {begin(), end()}; }
  operator std::vector<CellTransform>() const { return ToVector(); }
  friend bool operator==(const CellRing& a, const std::vector<CellTransform>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  // Where each side of a unit ring starts, and the shift walked along it.
  static constexpr std::array<CellTransform, 6> kCorner{{{-1, 1}, {0, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, 0}}};
  static constexpr std::array<CellTransform, 6> kStep{{{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}}};
  CellTransform centre_;
  int radius_;
};

inline CellRing CellTransform::GetNeighboursAroundCurCellOnRadius(int r) const { return CellRing(*this, r); }

// Hashing for board dictionaries and sets. Keeps the game's sum hash; the table resolves the
// collisions by equality.
template <>
struct std::hash<CellTransform> {
  size_t operator()(const CellTransform& c) const noexcept {
    // Mixed so that the standard containers do not degrade on the sum's many collisions; the
    // value of GetHashCode stays the design's own.
    return std::hash<long long>()((static_cast<long long>(c.X) << 32) ^ static_cast<unsigned>(c.Y));
  }
};
