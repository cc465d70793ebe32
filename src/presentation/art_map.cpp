// Vector art of the level map.
#include "presentation/art_map.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/sprite.h"

namespace art {

using engine::Color;
using engine::Vector2;
using engine::VectorArt;
using engine::VectorPath;

namespace {

// Builds the level map's pictures in code as stacks of filled and stroked outlines, and registers
// them as sprites. Small helpers produce point lists, Fill and Stroke turn these into paths, and
// each art function pushes its paths from back to front, so their order matters. RegisterMapArt
// pairs every result with a name and a size and passes it to Add, which stores it in the
// resources. Coordinates are centred on the origin with y upwards, so a picture of size 1 x 1
// spans -0.5 to 0.5.
constexpr float Pi = engine::mathf::Pi;

// Corners run anticlockwise from startDeg, and the first is not repeated at the end. Starting at 0
// degrees puts a corner on the right, which makes six corners a flat-topped hex: radius 0.5 gives
// (0.5, 0), then (0.25, 0.433).
std::vector<Vector2> Polygon(int corners, float radius, Vector2 c = {}, float startDeg = 0) {
  std::vector<Vector2> p;
  for (int i = 0; i < corners; ++i) {
    const float a = (startDeg + 360.0f * i / corners) * Pi / 180;
    p.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
  }
  return p;
}
std::vector<Vector2> Circle(Vector2 c, float r, int n = 36) { return Polygon(n, r, c); }
std::vector<Vector2> Rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }
// Ten corners 36 degrees apart, alternating between the two radii. It begins at 90 degrees with an
// outer corner, so one point faces straight up.
std::vector<Vector2> Star(float outer, float inner, Vector2 c = {}) {
  std::vector<Vector2> p;
  for (int i = 0; i < 10; ++i) {
    const float a = (90.0f + 36.0f * i) * Pi / 180;
    const float r = i % 2 ? inner : outer;
    p.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return p;
}
VectorPath Fill(std::vector<Vector2> pts, Color c) {
  VectorPath p;
  p.points = std::move(pts);
  p.fill = c;
  return p;
}
// With closed false the line keeps two loose ends, as the shackle and the trail need.
VectorPath Stroke(std::vector<Vector2> pts, Color c, float width, bool closed = true) {
  VectorPath p;
  p.points = std::move(pts);
  p.stroke = c;
  p.strokeWidth = width;
  p.closed = closed;
  return p;
}
Color White(float a) { return Color::White().WithAlpha(a); }

// A flat-topped badge: rim, body, a soft top light.
VectorArt Badge(Color rim, Color body, Color light) {
  VectorArt a;
  a.paths.push_back(Fill(Polygon(6, 0.5f), rim));
  a.paths.push_back(Fill(Polygon(6, 0.44f), body));
  // The upper half of the 0.44 hex: 0.381 is 0.44 * sin 60 and 0.22 is half of 0.44. A change to
  // the body radius has to be carried over here.
  a.paths.push_back(Fill({{0.44f, 0.0f}, {0.22f, 0.381f}, {-0.22f, 0.381f}, {-0.44f, 0.0f}}, light));
  // Covers the middle of the light again, leaving it only as a band along the upper edges between
  // radius 0.34 and 0.44.
  a.paths.push_back(Fill(Polygon(6, 0.34f), body));
  a.paths.push_back(Stroke(Polygon(6, 0.47f), White(0.25f), 0.015f));
  return a;
}

// Six nested hexes of equal faintness overlap, so the colour builds up inwards from radius 0.5 to
// 0.35. At strength 1 one layer has opacity 0.12, and all six blended over each other reach about
// 0.54.
VectorArt Halo(Color c, float strength) {
  VectorArt a;
  for (int i = 0; i < 6; ++i) a.paths.push_back(Fill(Polygon(6, 0.5f - 0.03f * i), c.WithAlpha(strength * 0.12f)));
  return a;
}

VectorArt Ring(Color c) {
  VectorArt a;
  a.paths.push_back(Stroke(Polygon(6, 0.47f), c, 0.03f));
  // Scales the colour's own opacity, so a ring given 0.9 gets an inner line of 0.315.
  a.paths.push_back(Stroke(Polygon(6, 0.42f), c.WithAlpha(c.a * 0.35f), 0.015f));
  return a;
}

VectorArt Locked() {
  VectorArt a = Badge(Color::Hex(0x1a2230), Color::Hex(0x34404f), White(0.06f));
  const Color metal = Color::Hex(0x9fb0c2), dark = Color::Hex(0x1a2230);
  // Shackle, then the body of the padlock with its keyhole.
  a.paths.push_back(Stroke({{-0.11f, 0.0f}, {-0.11f, 0.1f}, {-0.08f, 0.17f}, {0.0f, 0.2f}, {0.08f, 0.17f}, {0.11f, 0.1f}, {0.11f, 0.0f}},
                           metal, 0.05f, false));
  // Reaches up to y = 0.03 and is added after the shackle, so it hides the shackle's loose ends at
  // y = 0.
  a.paths.push_back(Fill(Rect(-0.17f, -0.19f, 0.17f, 0.03f), metal));
  a.paths.push_back(Fill(Rect(-0.17f, -0.02f, 0.17f, 0.03f), White(0.3f)));
  a.paths.push_back(Fill(Circle({0, -0.06f}, 0.04f, 16), dark));
  a.paths.push_back(Fill(Rect(-0.015f, -0.15f, 0.015f, -0.07f), dark));
  return a;
}

VectorArt StarArt(bool achieved) {
  VectorArt a;
  if (achieved) {
    a.paths.push_back(Fill(Circle({0, 0}, 0.5f), Color::Hex(0xffc53d, 0.18f)));
    // The larger dark star shows around the next one as its outline.
    a.paths.push_back(Fill(Star(0.48f, 0.2f), Color::Hex(0xa8640c)));
    a.paths.push_back(Fill(Star(0.41f, 0.17f), Color::Hex(0xffc53d)));
    a.paths.push_back(Fill({{0, 0.41f}, {0.1f, 0.14f}, {0, 0.05f}, {-0.1f, 0.14f}}, Color::Hex(0xfff1b8)));
  } else {
    a.paths.push_back(Fill(Star(0.46f, 0.19f), Color::Hex(0x0b1626, 0.85f)));
    a.paths.push_back(Fill(Star(0.39f, 0.16f), Color::Hex(0x2a3a50)));
    a.paths.push_back(Stroke(Star(0.43f, 0.175f), Color::Hex(0x5c7390), 0.02f));
  }
  return a;
}

// A dotted trail from the upper right to the lower left of a 2.25 x 1 picture, or from the upper
// left to the lower right when mirrored.
VectorArt JointArt(bool mirrored) {
  VectorArt a;
  const float side = mirrored ? -1.0f : 1.0f;
  // Control points of a cubic Bezier curve. Each inner point shares its x with the nearer end, so
  // the trail leaves and arrives vertically; mirroring only flips the sign of x.
  const Vector2 p0{0.5625f * side, 0.5f}, p1{0.5625f * side, -0.15f}, p2{-0.5625f * side, 0.15f}, p3{-0.5625f * side, -0.5f};
  auto at = [&](float t) {
    const float u = 1 - t;
    // At t = 0 this gives p0 and at t = 1 p3. At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8,
    // and the opposite points cancel out, so the trail crosses the picture's centre.
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
  };
  std::vector<Vector2> line;
  for (int i = 0; i <= 48; ++i) line.push_back(at(i / 48.0f));
  a.paths.push_back(Stroke(line, Color::Hex(0x2ec4b6, 0.10f), 0.09f, false));
  a.paths.push_back(Stroke(line, Color::Hex(0x2ec4b6, 0.16f), 0.04f, false));
  // Leaves out the first and last steps of 28, so the dots stop short of both ends of the curve.
  for (int i = 3; i <= 25; ++i) {
    const Vector2 c = at(i / 28.0f);
    a.paths.push_back(Fill(Circle(c, 0.022f, 12), Color::Hex(0x9ff5ec, 0.85f)));
  }
  return a;
}

// Drifting mist: a veil with puffs around its edge; `density` sets how much of the picture below
// shows through.
VectorArt FogArt(float density, int puffs) {
  VectorArt a;
  struct Puff {
    float x, y, r;
  };
  // The order counts, because a thinner fog takes only the first entries: with 7 puffs the small
  // right one and the big middle one drop out.
  const Puff shape[] = {{-0.25f, 0.2f, 0.2f},  {0.24f, 0.22f, 0.21f}, {-0.3f, -0.16f, 0.19f},
                        {0.28f, -0.18f, 0.2f}, {0.0f, 0.31f, 0.17f},  {0.0f, -0.32f, 0.17f},
                        {-0.38f, 0.03f, 0.13f}, {0.39f, 0.02f, 0.13f}, {0.05f, 0.05f, 0.24f}};
  const Color veil = Color::Hex(0x8ea3c0), light = Color::Hex(0xd2deee);
  // Five discs from radius 0.44 down to 0.26 soften the edge. At density 1 their overlap in the
  // middle reaches an opacity of about 0.67.
  for (int i = 0; i < 5; ++i) a.paths.push_back(Fill(Circle({0, 0}, 0.44f - 0.045f * i, 40), veil.WithAlpha(density * 0.2f)));
  // The 9 is the length of the table above and keeps a larger count from reading past its end.
  for (int i = 0; i < puffs && i < 9; ++i) {
    const Puff& p = shape[i];
    a.paths.push_back(Fill(Circle({p.x, p.y}, p.r, 28), veil.WithAlpha(density * 0.22f)));
    a.paths.push_back(Fill(Circle({p.x - p.r * 0.2f, p.y + p.r * 0.25f}, p.r * 0.6f, 24), light.WithAlpha(density * 0.16f)));
  }
  return a;
}

// One screen of map backdrop that repeats seamlessly upwards and downwards.
VectorArt BackgroundArt(Vector2 size) {
  VectorArt a;
  const float hx = size.x / 2, hy = size.y / 2;
  a.paths.push_back(Fill(Rect(-hx, -hy, hx, hy), Color::Hex(0x0a1424)));
  // Soft glows, each drawn once more a period away so the tile edges meet.
  const struct {
    float x, y, r;
    uint32_t c;
  } glows[] = {{-2.8f, 5.0f, 3.6f, 0x1b4a6b}, {3.2f, -1.0f, 4.2f, 0x15395a}, {-2.0f, -5.6f, 3.0f, 0x1e3f63}};
  for (const auto& g : glows)
    for (float shift : {-size.y, 0.0f, size.y})
      for (int i = 0; i < 5; ++i)
        a.paths.push_back(Fill(Circle({g.x, g.y + shift}, g.r * (1 - 0.17f * i), 48), Color::Hex(g.c, 0.10f)));
  // A honeycomb whose rows fit the height exactly.
  const int rows = 10;
  // A flat-topped hex is sqrt(3) * r high and its columns stand 1.5 * r apart. A height of 16
  // gives dy = 1.6, r of about 0.924 and dx of about 1.386.
  const float dy = size.y / rows, r = dy / std::sqrt(3.0f), dx = 1.5f * r;
  for (int col = -static_cast<int>(hx / dx) - 1; col <= static_cast<int>(hx / dx) + 1; ++col)
    for (int row = -rows / 2 - 1; row <= rows / 2 + 1; ++row) {
      // Odd columns sit half a row higher so the cells interlock; the bit test also works for
      // negative columns.
      const Vector2 c{col * dx, row * dy + ((col & 1) ? dy / 2 : 0)};
      a.paths.push_back(Stroke(Polygon(6, r * 0.94f, c), Color::Hex(0x2ec4b6, 0.045f), 0.025f));
    }
  // Specks of light, placed by a fixed little generator so every run looks the same.
  uint32_t seed = 7;
  auto next = [&] {
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. Each speck takes four
    // draws in the order x, y, size, opacity, so adding or moving a draw rearranges the sky.
    seed = seed * 1664525u + 1013904223u;
    // Keeps the upper 24 bits, which a float holds exactly, so the result is at least 0 and below
    // 1.
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 70; ++i) {
    const float x = (next() - 0.5f) * size.x, y = (next() - 0.5f) * size.y, s = 0.015f + 0.035f * next();
    const float alpha = 0.25f + 0.5f * next();
    // Repeats a speck one period away only where it touches the tile. With hy = 8, one at y = 7.99
    // with radius 0.03 is also drawn at -8.01, so its cut-off part appears at the other edge.
    for (float shift : {-size.y, 0.0f, size.y})
      if (std::fabs(y + shift) < hy + s) a.paths.push_back(Fill(Circle({x, y + shift}, s, 10), White(alpha)));
  }
  return a;
}

VectorArt EnergyArt() {
  VectorArt a;
  a.paths.push_back(Fill(Circle({0, 0}, 0.5f), Color::Hex(0xffc53d, 0.15f)));
  const std::vector<Vector2> bolt = {{0.08f, 0.44f}, {-0.24f, -0.04f}, {-0.02f, -0.04f}, {-0.1f, -0.44f}, {0.24f, 0.06f}, {0.02f, 0.06f}};
  a.paths.push_back(Fill(bolt, Color::Hex(0xffc53d)));
  a.paths.push_back(Stroke(bolt, Color::Hex(0xa8640c), 0.03f));
  return a;
}

void Add(engine::Resources& resources, const std::string& folder, const std::string& name, Vector2 size, VectorArt art) {
  engine::Sprite s;
  s.folder = folder;
  s.name = name;
  s.size = size;
  s.art = std::make_shared<const VectorArt>(std::move(art));
  resources.AddSprite(std::move(s));
}

}  // namespace

// The folder and names here have to spell the same paths as the constants in the header, such as
// "LevelSelect/LevelNumber", so a rename must be made in both places.
void RegisterMapArt(engine::Resources& resources) {
  const std::string f = map::Folder;
  const Vector2 one{1, 1};
  const Color teal = Color::Hex(0x2ec4b6);
  Add(resources, f, "LevelNumber", one, Badge(Color::Hex(0x0d4f58), Color::Hex(0x1f9e93), White(0.16f)));
  Add(resources, f, "LevelShade", one, Halo(teal, 1.0f));
  Add(resources, f, "LevelShade2", one, Ring(Color::Hex(0x9ff5ec, 0.9f)));
  Add(resources, f, "LevelLocked", one, Locked());
  Add(resources, f, "LevelLockedShade", one, Halo(Color::Hex(0x5c7390), 0.5f));
  Add(resources, f, "StarAchieved", one, StarArt(true));
  Add(resources, f, "StarNotAchieved", one, StarArt(false));
  // The size must match the coordinates fixed in JointArt, whose ends lie at the top and bottom
  // edges and a quarter of the width from the centre.
  Add(resources, f, "Joint", {2.25f, 1.0f}, JointArt(false));
  Add(resources, f, "JointMirrored", {2.25f, 1.0f}, JointArt(true));
  Add(resources, f, "MapBackground", {9.0f, 16.0f}, BackgroundArt({9.0f, 16.0f}));
  Add(resources, f, "Energy", one, EnergyArt());
  // Thinner with every 30 % of a level cleaned.
  Add(resources, "", std::string(map::FogPrefix) + "fog-max", one, FogArt(1.0f, 9));
  Add(resources, "", std::string(map::FogPrefix) + "fog-30", one, FogArt(0.7f, 9));
  Add(resources, "", std::string(map::FogPrefix) + "fog-60", one, FogArt(0.45f, 7));
  Add(resources, "", std::string(map::FogPrefix) + "fog-90", one, FogArt(0.22f, 5));
}

}  // namespace art
