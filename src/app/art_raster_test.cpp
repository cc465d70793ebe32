// Rasteriser tests: coverage at edges, the union of stroke pieces, image geometry.
#include "app/art_raster.h"

#include <gtest/gtest.h>

#include <cmath>

#include "presentation/art_catalog.h"

namespace app {
namespace {

using engine::Color;
using engine::VectorArt;
using engine::VectorPath;

VectorArt One(VectorPath p) {
  VectorArt a;
  a.paths.push_back(std::move(p));
  return a;
}

VectorPath Box(float x0, float y0, float x1, float y1, Color c) {
  VectorPath p;
  p.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  p.fill = c;
  return p;
}

TEST(RasterizeArt, ImageSizeFollowsPixelsPerUnitWithPadding) {
  const Image img = RasterizeArt(One(Box(-1, -1, 1, 1, Color::White())), {2, 1}, 10.4f, 3);
  EXPECT_EQ(img.width, 21 + 6);
  EXPECT_EQ(img.height, 10 + 6);
  EXPECT_EQ(img.rgba.size(), size_t(img.width) * img.height * 4);
}

TEST(RasterizeArt, EdgesGetPartialCoverage) {
  // A picture of 4 x 4 units at 1 pixel a unit; the box covers x in [-1.5, 0.5] (pixels 0.5..2.5)
  // and y in [-2, 2] (every row).
  const Image img = RasterizeArt(One(Box(-1.5f, -2, 0.5f, 2, Color::Hex(0x336699))), {4, 4}, 1, 0);
  ASSERT_EQ(img.width, 4);
  const int alpha[4] = {img.At(0, 1)[3], img.At(1, 1)[3], img.At(2, 1)[3], img.At(3, 1)[3]};
  EXPECT_NEAR(alpha[0], 128, 2);
  EXPECT_EQ(alpha[1], 255);
  EXPECT_NEAR(alpha[2], 128, 2);
  EXPECT_EQ(alpha[3], 0);
  // Partly covered pixels keep the true colour (straight alpha), and empty ones borrow it.
  EXPECT_EQ(img.At(0, 1)[0], 0x33);
  EXPECT_EQ(img.At(3, 1)[2], 0x99);
}

TEST(RasterizeArt, YIsUpAndTheCentreIsTheMiddle) {
  const Image img = RasterizeArt(One(Box(-2, 0, 2, 2, Color::White())), {4, 4}, 4, 0);
  EXPECT_EQ(img.At(8, 2)[3], 255);   // top half covered
  EXPECT_EQ(img.At(8, 13)[3], 0);    // bottom half empty
}

TEST(RasterizeArt, StrokePiecesJoinWithoutDoubling) {
  // A half-transparent bent stroke: where its pieces overlap (the join) it is no darker.
  VectorPath p;
  p.points = {{-3, 0}, {0, 0}, {0, 3}};
  p.closed = false;
  p.stroke = Color::White().WithAlpha(0.5f);
  p.strokeWidth = 1;
  const Image img = RasterizeArt(One(p), {8, 8}, 8, 0);
  const int joint = img.At(32, 32)[3], arm = img.At(12, 32)[3];
  EXPECT_NEAR(arm, 128, 2);
  EXPECT_NEAR(joint, 128, 2);
  // Flat ends: nothing beyond the end point.
  EXPECT_EQ(img.At(4, 32)[3], 0);
}

TEST(RasterizeArt, OverlappingPathsCompositeInOrder) {
  VectorArt a;
  a.paths.push_back(Box(-2, -2, 2, 2, Color::Hex(0xff0000)));
  a.paths.push_back(Box(-1, -1, 1, 1, Color::Hex(0x0000ff, 0.5f)));
  const Image img = RasterizeArt(a, {4, 4}, 4, 0);
  const uint8_t* c = img.At(8, 8);
  EXPECT_NEAR(c[0], 128, 2);
  EXPECT_NEAR(c[2], 128, 2);
  EXPECT_EQ(c[3], 255);
}

TEST(RasterizeArt, ToByteRoundsAsLround) {
  // Every float within 64 steps of each half (where a float sum would round the wrong way), and
  // of each whole number.
  for (int k = 0; k <= 510; ++k) {
    float v = k / 2.0f;
    for (int i = 0; i < 64; ++i) v = std::nextafter(v, -1.0f);
    for (int i = 0; i < 129; ++i, v = std::nextafter(v, 300.0f))
      if (v >= 0 && v <= 255) {
        ASSERT_EQ(ToByte(v), std::lround(v)) << v;
      }
  }
}

TEST(RasterizeArt, DegenerateInputDrawsNothing) {
  VectorArt a;
  VectorPath line;
  line.points = {{0, 0}, {1, 1}};
  line.fill = Color::White();  // two points cannot be filled
  a.paths.push_back(line);
  a.paths.push_back(Box(10, 10, 12, 12, Color::White()));  // outside the picture
  const Image img = RasterizeArt(a, {2, 2}, 8, 2);
  for (size_t i = 3; i < img.rgba.size(); i += 4) ASSERT_EQ(img.rgba[i], 0);
}

// A picture in motion is made within the turn that maps its art onto itself: a turn found where
// there is none would draw it turned wrongly.
TEST(RotationalOrder, FindsTheTurnsThatMapTheArtOntoItself) {
  auto polygon = [](int corners, float radius, float startDeg, engine::Vector2 centre = {}) {
    VectorPath p;
    for (int i = 0; i < corners; ++i) {
      const float a = (startDeg + 360.0f * i / corners) * engine::mathf::Deg2Rad;
      p.points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    p.fill = Color::White();
    return p;
  };
  auto artOf = [](std::initializer_list<VectorPath> paths) { return VectorArt{paths}; };
  VectorPath openHex = polygon(6, 1, 0);
  openHex.closed = false;
  VectorPath shiftedHex = polygon(6, 1, 0, {0.05f, 0});
  const struct {
    const char* name;
    VectorArt art;
    int order;
  } cases[] = {
      {"a hexagon", artOf({polygon(6, 1, 30)}), 6},
      {"two hexagons turned apart", artOf({polygon(6, 1, 0), polygon(6, 0.5f, 30)}), 6},
      {"a square", artOf({polygon(4, 1, 45)}), 4},
      {"a triangle", artOf({polygon(3, 1, 90)}), 3},
      {"a hexagon over a square", artOf({polygon(6, 1, 0), polygon(4, 0.5f, 0)}), 2},
      {"a rectangle", artOf({Box(-2, -1, 2, 1, Color::White())}), 2},
      {"a box off the centre", artOf({Box(-1, -1, 2, 1, Color::White())}), 1},
      {"a hexagon off the centre", artOf({shiftedHex}), 1},
      {"an open line round a hexagon", artOf({openHex}), 1},
      {"nothing", artOf({}), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(RotationalOrder(c.art), c.order) << c.name;
  // The explosion's pictures, which are drawn turning in their hundreds, are found as hexagons.
  for (const art::PictureArt& pic : art::BuildCatalog())
    if (pic.folder == "Effects" && (pic.name == "shard" || pic.name == "boom" || pic.name == "flash")) {
      EXPECT_EQ(RotationalOrder(pic.art), 6) << pic.name;
    }
}

}  // namespace
}  // namespace app
