// The five ring colours stay apart for the common colour-vision deficiencies: each pair, and each
// colour from every skin's playing zone, is simulated for protanopia, deuteranopia and tritanopia
// (Machado, Oliveira and Fernandes 2009, severity 1, on linear RGB) and compared by CIEDE2000.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "presentation/art_catalog.h"

namespace art {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
using Lab = std::array<double, 3>;

struct Vision {
  const char* name;
  Matrix m;
};

const std::array<Vision, 4> Visions{{
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia", {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia", {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia", {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
}};

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// CIELAB (D65) of a colour as a person with `vision` sees it.
Lab Seen(const engine::Color& c, const Vision& vision) {
  const std::array<double, 3> lin{Linear(c.r), Linear(c.g), Linear(c.b)};
  std::array<double, 3> s{};
  for (int i = 0; i < 3; ++i) {
    double v = 0;
    for (int j = 0; j < 3; ++j) v += vision.m[i][j] * lin[j];
    s[i] = std::clamp(v, 0.0, 1.0);
  }
  const double x = (0.4124564 * s[0] + 0.3575761 * s[1] + 0.1804375 * s[2]) / 0.95047;
  const double y = 0.2126729 * s[0] + 0.7151522 * s[1] + 0.0721750 * s[2];
  const double z = (0.0193339 * s[0] + 0.1191920 * s[1] + 0.9503041 * s[2]) / 1.08883;
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double Deg(double rad) { return rad * 180 / M_PI; }
double Rad(double deg) { return deg * M_PI / 180; }

double Ciede2000(const Lab& p, const Lab& q) {
  const double c1 = std::hypot(p[1], p[2]), c2 = std::hypot(q[1], q[2]);
  const double cb7 = std::pow((c1 + c2) / 2, 7);
  const double g = 0.5 * (1 - std::sqrt(cb7 / (cb7 + std::pow(25.0, 7))));
  const double a1 = (1 + g) * p[1], a2 = (1 + g) * q[1];
  const double c1p = std::hypot(a1, p[2]), c2p = std::hypot(a2, q[2]);
  auto hue = [](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    const double h = Deg(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(p[2], a1), h2 = hue(q[2], a2);
  const double dL = q[0] - p[0], dC = c2p - c1p;
  double dh = 0;
  if (c1p * c2p != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(Rad(dh / 2));
  const double lb = (p[0] + q[0]) / 2, cbp = (c1p + c2p) / 2;
  double hb = h1 + h2;
  if (c1p * c2p != 0) {
    if (std::abs(h1 - h2) <= 180)
      hb = (h1 + h2) / 2;
    else
      hb = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
  }
  const double t = 1 - 0.17 * std::cos(Rad(hb - 30)) + 0.24 * std::cos(Rad(2 * hb)) + 0.32 * std::cos(Rad(3 * hb + 6)) -
                   0.20 * std::cos(Rad(4 * hb - 63));
  const double dTheta = 30 * std::exp(-std::pow((hb - 275) / 25, 2));
  const double cbp7 = std::pow(cbp, 7);
  const double rc = 2 * std::sqrt(cbp7 / (cbp7 + std::pow(25.0, 7)));
  const double sl = 1 + 0.015 * (lb - 50) * (lb - 50) / std::sqrt(20 + (lb - 50) * (lb - 50));
  const double sc = 1 + 0.045 * cbp, sh = 1 + 0.015 * cbp * t;
  const double rt = -std::sin(Rad(2 * dTheta)) * rc;
  return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) + rt * (dC / sc) * (dH / sh));
}

// The least colour difference that reads as "another colour" at a glance on a phone.
constexpr double MinRingDifference = 15;
// Pieces stand out by more from the zone's field and its empty cells, where they lie.
constexpr double MinZoneDifference = 25;

TEST(RingPaletteTest, DifferenceAndSimulationAreTheStandardOnes) {
  // Reference pairs of Sharma, Wu and Dalal's CIEDE2000 test data.
  EXPECT_NEAR(Ciede2000({50, 2.6772, -79.7751}, {50, 0, -82.7485}), 2.0425, 1e-4);
  EXPECT_NEAR(Ciede2000({50, 2.5, 0}, {73, 25, -18}), 27.1492, 1e-4);
  EXPECT_NEAR(Ciede2000({2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}), 0.9082, 1e-4);
  // The simulations leave greys grey, and they do make the classic confusions: this orange and
  // this green (once two ring colours) are one colour to a deuteranope.
  for (const Vision& v : Visions) {
    const Lab grey = Seen(engine::Color::Hex(0x808080), v);
    EXPECT_NEAR(grey[1], 0, 0.5) << v.name;
    EXPECT_NEAR(grey[2], 0, 0.5) << v.name;
  }
  EXPECT_LT(Ciede2000(Seen(engine::Color::Hex(0xffb627), Visions[2]), Seen(engine::Color::Hex(0x8ee04a), Visions[2])),
            MinRingDifference / 2);
}

TEST(RingPaletteTest, RingColoursStayApartForEveryVisionOnEverySkin) {
  for (const Vision& v : Visions) {
    for (int i = 0; i < PictureNames::RingColours; ++i) {
      for (int j = i + 1; j < PictureNames::RingColours; ++j)
        EXPECT_GE(Ciede2000(Seen(RingColor(i), v), Seen(RingColor(j), v)), MinRingDifference)
            << v.name << ": ring colours " << i << " and " << j;
      for (const std::string& skin : SkinNames()) {
        const SkinPalette& p = Palette(skin);
        for (const engine::Color& zone : {p.zoneFill, p.innerFill})
          EXPECT_GE(Ciede2000(Seen(RingColor(i), v), Seen(zone, v)), MinZoneDifference)
              << v.name << ": ring colour " << i << " on the " << skin << " zone";
      }
    }
  }
}

}  // namespace
}  // namespace art
