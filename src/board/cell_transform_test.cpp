// Hex coordinates: tables, rings, rotations, bearing and the screen mapping.
#include "board/cell_transform.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

using C = CellTransform;

// The order is fixed here because callers rely on the position in the result: entry 0 of (2,-3) is
// the cell shifted by (1,0), entry 5 the one shifted by (0,1).
TEST(CellTransformTest, NeighbourTableOrderAndRadius) {
  const std::array<C, 6> expected{{{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}}};
  EXPECT_EQ(C::NeighboursShift, expected);
  EXPECT_EQ(C(2, -3).GetNeighbours()[0], C(3, -3));
  EXPECT_EQ(C(2, -3).GetNeighbours()[5], C(2, -2));
  for (const C& s : C::NeighboursShift) EXPECT_EQ(s.GetCircleRadius(), 1);
  EXPECT_EQ(C(0, 0).GetCircleRadius(), 0);
  // The radius is half the sum of the three absolute coordinates: (2 + 1 + 1) / 2 = 2.
  EXPECT_EQ(C(2, -1).GetCircleRadius(), 2);
  EXPECT_EQ(C(3, -3).GetCircleRadius(), 3);
  EXPECT_EQ(C(3, -1).GetZ(), -2);
  EXPECT_EQ(C(3, -1).ToString(), "(3,-1)");
}

TEST(CellTransformTest, NeighboursOnRings) {
  // A corner of ring 2 has three outward neighbours, an edge cell two, the centre six.
  EXPECT_EQ(C(0, -2).GetNeighboursOnNextRadius().size(), 3u);
  EXPECT_EQ(C(1, -2).GetNeighboursOnNextRadius().size(), 2u);
  EXPECT_EQ(C(0, 0).GetNeighboursOnNextRadius().size(), 6u);
  // The matches keep the order of the shift table, so the right neighbour (1,0) comes before the
  // left one (-1,0).
  EXPECT_EQ(C(1, -2).GetNeighboursOnCurRadius(), (std::vector<C>{{2, -2}, {0, -2}}));
  EXPECT_TRUE(C(0, 3).IsDiagonal());
  EXPECT_TRUE(C(2, -2).IsDiagonal());
  EXPECT_FALSE(C(1, -2).IsDiagonal());
}

// Cells with the same sum hash must still compare as different, or a lookup would mix them up.
TEST(CellTransformTest, EqualityIsByValueAndHashIsTheSum) {
  EXPECT_EQ(C(1, 0).GetHashCode(), C(0, 1).GetHashCode());
  EXPECT_NE(C(1, 0), C(0, 1));
  std::optional<C> none, none2, some = C(0, 0);
  EXPECT_EQ(none, none2);
  EXPECT_NE(none, some);
  try {
    (void)(std::optional<C>(C(0, 0)) + none);
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "null parameter cannot be summarized");
  }
  // Here the left operand is the absent one, so both sides are covered between the two operators.
  EXPECT_THROW((void)(none - some), std::invalid_argument);
  EXPECT_EQ(C(2, -1) + C(1, 1), C(3, 0));
  EXPECT_EQ(C(2, -1) - C(1, 1), C(1, -2));
}

// The angle is in degrees, positive for clockwise.
struct RotationCase {
  C from;
  int angle;
  C to;
};

// The cases include whole circles, negative angles and angles past a circle. For (3,-1) by -120
// the angle becomes 240, four steps: (1,2), (-2,3), (-3,1), (-1,-2).
TEST(CellTransformTest, RotationTable) {
  const RotationCase cases[] = {
      {{0, -1}, 60, {1, -1}},  {{0, -1}, -60, {-1, 0}}, {{0, -1}, 0, {0, -1}},   {{0, -1}, 360, {0, -1}},
      {{0, -1}, -360, {0, -1}}, {{0, -2}, 120, {2, 0}},  {{0, -3}, 60, {3, -3}},  {{2, -1}, 180, {-2, 1}},
      {{3, -1}, -120, {-1, -2}}, {{0, 0}, 240, {0, 0}},   {{1, 2}, 720, {1, 2}},   {{1, 2}, -420, {3, -1}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.from.GetRotated(c.angle), c.to) << c.from.ToString() << " by " << c.angle;
  EXPECT_EQ(C(0, -1).GetRotated(true), C(1, -1));
  EXPECT_EQ(C(1, -1).GetRotated(false), C(0, -1));
  EXPECT_EQ(C::GetRotated(0, -1, 60), C(1, -1));
  try {
    (void)C(1, 0).GetRotated(90);
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Angle must be a multiple of 60.");
  }
  // Six clockwise steps come back, for every cell of a small patch.
  for (int x = -3; x <= 3; ++x)
    for (int y = -3; y <= 3; ++y) {
      C c(x, y), r = c;
      for (int i = 0; i < 6; ++i) {
        r = r.GetRotated(true);
        // A turn about the centre keeps the cell on its ring at every step, not just after the
        // sixth.
        EXPECT_EQ(r.GetCircleRadius(), c.GetCircleRadius());
      }
      EXPECT_EQ(r, c);
      EXPECT_EQ(c.GetRotated(true).GetRotated(false), c);
    }
}

TEST(CellTransformTest, RingAroundCellIsOrdered) {
  // Radius 0 yields no cells, not the centre. Such a ring must not be indexed, because operator[]
  // divides by the radius.
  EXPECT_TRUE(C(0, 0).GetNeighboursAroundCurCellOnRadius(0).empty());
  EXPECT_EQ(C(0, 0).GetNeighboursAroundCurCellOnRadius(1),
            (std::vector<C>{{-1, 1}, {0, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, 0}}));
  // The ring's iterators point back to the ring object, so it needs a name that outlives the loop;
  // the const reference keeps the returned value alive.
  const auto& ring = C(0, 0).GetNeighboursAroundCurCellOnRadius(2);
  ASSERT_EQ(ring.size(), 12u);
  EXPECT_EQ(ring.front(), C(-2, 2));
  // Pairs are stored because CellTransform has no ordering for std::set. The set shows that no
  // corner is visited twice.
  std::set<std::pair<int, int>> distinct;
  for (const C& c : ring) {
    EXPECT_EQ(c.GetCircleRadius(), 2);
    distinct.insert({c.X, c.Y});
  }
  EXPECT_EQ(distinct.size(), 12u);
  // Around another cell: the same walk, moved; every member is r away from it.
  for (int r = 1; r <= 9; ++r) {
    const auto around = C(3, -1).GetNeighboursAroundCurCellOnRadius(r);
    const auto centred = C(0, 0).GetNeighboursAroundCurCellOnRadius(r);
    ASSERT_EQ(around.size(), static_cast<size_t>(6 * r));
    for (size_t i = 0; i < around.size(); ++i) {
      // Moving the centre must shift the ring without changing where the walk starts or which way
      // it goes.
      EXPECT_EQ(around[i], centred[i] + C(3, -1));
      EXPECT_EQ((around[i] - C(3, -1)).GetCircleRadius(), r);
      // Each step of the walk goes to a neighbour, the last one back to the first.
      EXPECT_EQ((around[(i + 1) % around.size()] - around[i]).GetCircleRadius(), 1);
    }
  }
}

TEST(CellTransformTest, BearingFromStraightUp) {
  const std::pair<C, double> cases[] = {{{0, -1}, 0},   {{1, -1}, 60},  {{1, 0}, 120}, {{0, 1}, 180},
                                        {{-1, 1}, 240}, {{-1, 0}, 300}, {{2, -1}, 90}, {{0, 0}, 0},
                                        {{0, -5}, 0},   {{0, 4}, 180},  {{-2, 1}, 270}};
  // Compared exactly, which works because the function snaps values within rounding of a whole
  // degree. Without that, (1,0) would miss 120 by a hair.
  for (const auto& [c, deg] : cases) EXPECT_EQ(c.GetAngleClockwiseRotation(), deg) << c.ToString();
  // Off the axes the value is in between and strictly increasing around a ring.
  const double a = C(1, -2).GetAngleClockwiseRotation();
  // For (1,-2) the cosine is 3 / sqrt(12), about 0.866, so the bearing is near 30, midway between
  // the axes at 0 and 60.
  EXPECT_GT(a, 0);
  EXPECT_LT(a, 60);
}

TEST(CellTransformTest, WorldMappingAndInCell) {
  const engine::Vector3 zero{1, 2, 3};
  const engine::Vector3 p = C(2, -1).ToWorldCoordinates(zero);
  EXPECT_FLOAT_EQ(p.x, 1 + 2 * 0.8660254f);
  // Two columns to the right lower the cell by 1 and Y = -1 raises it by 1, so it ends level with
  // the zero point.
  EXPECT_FLOAT_EQ(p.y, 2 - 1.0f + 1.0f);
  EXPECT_FLOAT_EQ(p.z, 3);
  EXPECT_EQ(C::ToWorldCoordinates(0, 1, {}), engine::Vector3(0, -1, 0));
  const C c(0, 1);
  // The centre of (0,1) is at (0,-1), so the point is 0.19 away. The depth of 99 must not count.
  EXPECT_TRUE(c.InCell({0.19f, -1, 99}, {}));
  EXPECT_FALSE(c.InCell({0.2f, -1, 0}, {}));  // exactly 0.2 away
  EXPECT_FALSE(C(0, 0).InCell({0, 0.2f, 0}, {}));
  EXPECT_TRUE(C(0, 0).InCell({0, 0.1999f, 0}, {}));
  // With the zero point at (1,1) the cell's centre moves to (1,0), and the point is about 0.11
  // away from it.
  EXPECT_TRUE(c.InCell({1.1f, 0.05f, 0}, {1, 1, 0}));
}

}  // namespace
