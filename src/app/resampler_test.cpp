// The fast resampler against the plain loop: the same words over a table of turns, scales,
// mirrors and tints, on real art and on noise that reaches every channel value.
#include "app/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "app/art_raster.h"

namespace app {
namespace {

struct Bordered {
  std::vector<uint32_t> argb;
  ResampleSource view;
};

Bordered FromImage(const Image& img) {
  Bordered b;
  b.view = BorderedSource(img.rgba.data(), img.width, img.height, b.argb);
  return b;
}

// Noise inside margins of different widths on each side, with full and empty words among it.
Bordered Noise(int w, int h) {
  Bordered b;
  std::mt19937 random(7);
  b.argb.assign(static_cast<size_t>(w + 2) * (h + 2), 0);
  for (int y = 5; y < h - 2; ++y)
    for (int x = 3; x < w - 6; ++x) {
      const uint32_t r = random();
      b.argb[static_cast<size_t>(y + 1) * (w + 2) + x + 1] = r % 7 == 0 ? 0xffffffffu : r % 11 == 0 ? 0 : r;
    }
  b.view = {b.argb.data(), w, h};
  FindOpaqueBox(b.view);
  return b;
}

TEST(Resampler, TheFastLoopGivesThePlainLoopsWordsExactly) {
  engine::VectorArt art;
  engine::VectorPath hex;
  for (int k = 0; k < 6; ++k)
    hex.points.push_back({0.5f * std::cos(k * 1.0471976f), 0.5f * std::sin(k * 1.0471976f)});
  hex.closed = true;
  hex.fill = {0.2f, 0.7f, 0.9f, 1};
  hex.stroke = {1, 1, 1, 0.8f};
  hex.strokeWidth = 0.06f;
  art.paths.push_back(hex);
  const Bordered sources[] = {FromImage(RasterizeArt(art, {1, 1}, 36)), Noise(41, 29)};
  const float angles[] = {0, 17, 45, 90, 133.3f, 180, 271.5f, -60};
  // Output pixels per source texel along x and y: grown, shrunk, mirrored.
  const std::pair<float, float> scales[] = {{1, 1}, {0.6f, 0.6f}, {1.37f, 1.37f}, {2.2f, 1.1f},
                                            {-1, 1}, {1, -0.8f},  {-1.5f, -1.5f}};
  const Tint tints[] = {{}, {200, 90, 255, 255}, {255, 255, 255, 77}};
  int cases = 0;
  for (const Bordered& src : sources)
    for (const float degrees : angles)
      for (const auto& [kx, ky] : scales)
        for (const Tint& tint : tints) {
          const float rad = degrees * 3.14159265f / 180, c = std::cos(rad), s = std::sin(rad);
          const float hx = src.view.width * std::fabs(kx) / 2, hy = src.view.height * std::fabs(ky) / 2;
          ResampleMap map;
          map.width = 2 * (static_cast<int>(std::ceil(std::fabs(c) * hx + std::fabs(s) * hy)) + 1);
          map.height = 2 * (static_cast<int>(std::ceil(std::fabs(s) * hx + std::fabs(c) * hy)) + 1);
          map.cos = c;
          map.sin = s;
          map.texelsX = 1 / kx;
          map.texelsY = 1 / ky;
          // The fast loop writes into a wider page: it must leave the words beside its picture alone.
          const int stride = map.width + 5;
          std::vector<uint32_t> plain(static_cast<size_t>(map.width) * map.height, 0x12345678u);
          std::vector<uint32_t> fast(static_cast<size_t>(stride) * map.height, 0xdeadbeefu);
          ResamplePlain(src.view, map, tint, plain.data(), map.width);
          ResampleFast(src.view, map, tint, fast.data(), stride);
          int wrong = 0, opaque = 0, outside = 0;
          for (int y = 0; y < map.height; ++y) {
            for (int x = 0; x < map.width; ++x) {
              const uint32_t p = plain[static_cast<size_t>(y) * map.width + x];
              wrong += p != fast[static_cast<size_t>(y) * stride + x];
              opaque += (p >> 24) != 0;
            }
            for (int x = map.width; x < stride; ++x) outside += fast[static_cast<size_t>(y) * stride + x] != 0xdeadbeefu;
          }
          ASSERT_EQ(wrong, 0) << "source " << (&src - sources) << ", " << degrees << " degrees, scale " << kx << " x "
                              << ky << ", tint alpha " << int{tint.a};
          ASSERT_EQ(outside, 0);
          ASSERT_GT(opaque, map.width * map.height / 10) << "the picture is in the output";
          ++cases;
        }
  EXPECT_EQ(cases, 2 * 8 * 7 * 3);
}

TEST(Resampler, AnEmptyOrCornerOnlySourceGivesThePlainLoopsWords) {
  std::vector<uint32_t> argb(static_cast<size_t>(12) * 12, 0);
  ResampleSource src{argb.data(), 10, 10};
  ResampleMap map;
  map.width = map.height = 18;
  map.cos = std::cos(0.3f);
  map.sin = std::sin(0.3f);
  map.texelsX = map.texelsY = 0.8f;
  for (int step = 0; step < 2; ++step) {
    // First nothing at all, then a single word in the source's last corner.
    if (step == 1) argb[static_cast<size_t>(10) * 12 + 10] = 0xff00ff00u;
    FindOpaqueBox(src);
    std::vector<uint32_t> plain(18 * 18, 1), fast(18 * 18, 1);
    ResamplePlain(src, map, {}, plain.data(), 18);
    ResampleFast(src, map, {}, fast.data(), 18);
    EXPECT_EQ(plain, fast) << "step " << step;
    const auto blank = std::count(fast.begin(), fast.end(), 0u);
    if (step == 0)
      EXPECT_EQ(blank, 18 * 18) << "an empty source is blank, every word written";
    else
      EXPECT_LT(blank, 18 * 18) << "the corner word is sampled";
  }
}

}  // namespace
}  // namespace app
