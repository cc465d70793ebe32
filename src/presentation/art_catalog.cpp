// Vector art for every picture the game names: hex pieces per ring colour, connection-pattern
// tiles, board parts per skin, cores and effects.
#include "presentation/art_catalog.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace art {

using engine::Color;
using engine::Vector2;
using engine::VectorArt;
using engine::VectorPath;

namespace {

constexpr float Pi = engine::mathf::Pi;
constexpr float HexR = HexWidth / 2;  // circumradius of a cell picture
constexpr float Apothem = HexHeight / 2;

// Colour helpers ----------------------------------------------------------------------------------

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color Lighten(Color c, float t) { return Mix(c, Color::White().WithAlpha(c.a), t); }
Color Darken(Color c, float t) { return Mix(c, Color::Black().WithAlpha(c.a), t); }
Color White(float a) { return Color::White().WithAlpha(a); }

// Shapes ------------------------------------------------------------------------------------------

// A regular hexagon; `startDeg` 0 gives a flat-topped one (a corner on the +x axis).
std::vector<Vector2> Polygon(int corners, float radius, Vector2 c = {}, float startDeg = 0) {
  std::vector<Vector2> p;
  p.reserve(corners);
  for (int i = 0; i < corners; ++i) {
    const float a = (startDeg + 360.0f * i / corners) * Pi / 180;
    p.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
  }
  return p;
}
std::vector<Vector2> Hex(float scale, Vector2 c = {}) { return Polygon(6, HexR * scale, c); }
std::vector<Vector2> Circle(Vector2 c, float r, int n = 40) { return Polygon(n, r, c); }

// A polygon with its corners rounded by arcs of `radius` (clamped to fit).
std::vector<Vector2> Rounded(const std::vector<Vector2>& poly, float radius, int arcSteps = 8) {
  std::vector<Vector2> out;
  const size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) {
    const Vector2 prev = poly[(i + n - 1) % n], cur = poly[i], next = poly[(i + 1) % n];
    Vector2 a = prev - cur, b = next - cur;
    const float la = a.Length(), lb = b.Length();
    a = a / la;
    b = b / lb;
    const float cosAngle = std::clamp(a.x * b.x + a.y * b.y, -1.0f, 1.0f);
    const float half = std::acos(cosAngle) / 2;
    float r = radius;
    float cut = r / std::tan(half);
    const float maxCut = std::min(la, lb) * 0.45f;
    if (cut > maxCut) {
      cut = maxCut;
      r = cut * std::tan(half);
    }
    const Vector2 p0 = cur + a * cut, p1 = cur + b * cut;
    Vector2 bis = a + b;
    bis = bis / bis.Length();
    const Vector2 centre = cur + bis * (r / std::sin(half));
    float a0 = std::atan2(p0.y - centre.y, p0.x - centre.x);
    float a1 = std::atan2(p1.y - centre.y, p1.x - centre.x);
    // The short way round.
    float d = a1 - a0;
    while (d > Pi) d -= 2 * Pi;
    while (d < -Pi) d += 2 * Pi;
    for (int s = 0; s <= arcSteps; ++s) {
      const float t = a0 + d * s / arcSteps;
      out.push_back({centre.x + r * std::cos(t), centre.y + r * std::sin(t)});
    }
  }
  return out;
}

std::vector<Vector2> Rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// The upper part of a flat-topped hexagon, for a soft top light.
std::vector<Vector2> HexTop(float scale, float cutY) {
  const float r = HexR * scale, h = Apothem * scale;
  const float xAtCut = r - (r / 2) * (cutY / h);  // the slanted sides narrow towards the top
  return {{xAtCut, cutY}, {r / 2, h}, {-r / 2, h}, {-xAtCut, cutY}};
}

// Direction of side j (neighbour order): side 0 faces down-right, then counter-clockwise.
Vector2 SideDir(int j) {
  const float a = (-30.0f + 60.0f * j) * Pi / 180;
  return {std::cos(a), std::sin(a)};
}
// The two corners of side j at a scale of the cell.
std::pair<Vector2, Vector2> SideCorners(int j, float scale) {
  const auto p = Hex(scale);
  return {p[(j + 5) % 6], p[j % 6]};
}

VectorPath Fill(std::vector<Vector2> pts, Color c) { return engine::FillPath(std::move(pts), c); }
VectorPath Stroke(std::vector<Vector2> pts, Color c, float width, bool closed = true) {
  return engine::StrokePath(std::move(pts), c, width, closed);
}

// Palettes ----------------------------------------------------------------------------------------

const std::vector<SkinPalette>& Palettes() {
  static const std::vector<SkinPalette> p = {
      // Turq: teal on deep navy.
      {Color::Hex(0x0c1a36), Color::Hex(0x040a18), Color::Hex(0x2fd6c8), Color::Hex(0x0b3f4f),
       Color::Hex(0x13707a), Color::Hex(0x3ff2e0), Color::Hex(0x10394c), Color::Hex(0x2cb8b0),
       Color::Hex(0x7ff5ea), Color::Hex(0x0b1629), Color::Hex(0x1a2b45)},
      // Black: graphite with amber.
      {Color::Hex(0x222225), Color::Hex(0x0b0b0c), Color::Hex(0xffb23e), Color::Hex(0x2e2618),
       Color::Hex(0x5a4216), Color::Hex(0xffb840), Color::Hex(0x38383c), Color::Hex(0xd9962e),
       Color::Hex(0xffd58a), Color::Hex(0x18181a), Color::Hex(0x2b2b2f)},
      // Green: emerald on dark moss.
      {Color::Hex(0x16261a), Color::Hex(0x070f09), Color::Hex(0x58e89a), Color::Hex(0x12402a),
       Color::Hex(0x1f7a4a), Color::Hex(0x62f5a6), Color::Hex(0x1a4a30), Color::Hex(0x3fc47c),
       Color::Hex(0xa6ffd0), Color::Hex(0x0f1c13), Color::Hex(0x1e3224)},
      // Blue: cobalt with ice.
      {Color::Hex(0x10205e), Color::Hex(0x050a2a), Color::Hex(0xbfe6ff), Color::Hex(0x17347f),
       Color::Hex(0x2f5fc4), Color::Hex(0xd6f2ff), Color::Hex(0x1f45a3), Color::Hex(0xa8dcff),
       Color::Hex(0xe8f8ff), Color::Hex(0x0c1849), Color::Hex(0x1b2c6b)},
  };
  return p;
}

// Pictures ----------------------------------------------------------------------------------------

// A bevelled hex tile in colour `c`: dark rim, body, top light.
void AddTile(VectorArt& a, Color c, float outer = 0.97f, float body = 0.90f) {
  a.paths.push_back(Fill(Hex(outer), Darken(c, 0.55f)));
  a.paths.push_back(Fill(Hex(body), c));
  a.paths.push_back(Fill(HexTop(body, 0.02f), White(0.16f)));
  a.paths.push_back(Fill(Hex(body * 0.72f), Lighten(c, 0.08f)));
}

VectorArt InnerHexArt(const SkinPalette& p) {
  VectorArt a;
  a.paths.push_back(Fill(Hex(0.94f), p.innerFill));
  a.paths.push_back(Fill(HexTop(0.94f, 0.05f), White(0.05f)));
  a.paths.push_back(Fill(Hex(0.55f), Mix(p.innerFill, p.innerShine, 0.12f)));
  a.paths.push_back(Stroke(Hex(0.92f), p.innerEdge.WithAlpha(0.85f), 0.03f));
  return a;
}

VectorArt OutHexArt(const SkinPalette& p) {
  VectorArt a;
  a.paths.push_back(Fill(Hex(0.93f), p.outFill));
  a.paths.push_back(Stroke(Hex(0.91f), p.outEdge, 0.025f));
  return a;
}

std::vector<Vector2> ZoneOutline(float radius) {
  // The zone's corner cells lie at 30 + 60k degrees: a pointy-topped hexagon.
  return Rounded(Polygon(6, radius, {}, 30), 0.3f);
}

VectorArt BackgroundArt(const SkinPalette& p, Vector2 size) {
  VectorArt a;
  const float hx = size.x / 2, hy = size.y / 2;
  a.paths.push_back(Fill(Rect(-hx, -hy, hx, hy), p.backgroundTop));
  // A vertical gradient: each band reaches a little under the next one, so no seams show.
  constexpr int Bands = 28;
  const float band = size.y / Bands;
  for (int i = 1; i < Bands; ++i) {
    const float t = static_cast<float>(i) / Bands;
    const float y = hy - size.y * t;
    a.paths.push_back(Fill(Rect(-hx, std::max(-hy, y - band * 1.3f), hx, y), Mix(p.backgroundTop, p.backgroundBottom, t)));
  }
  // A faint honeycomb that fades towards the bottom.
  const float r = 1.1f, dx = 1.5f * r, dy = std::sqrt(3.0f) * r;
  for (int col = -static_cast<int>(hx / dx) - 1; col <= static_cast<int>(hx / dx) + 1; ++col) {
    for (int row = -static_cast<int>(hy / dy) - 1; row <= static_cast<int>(hy / dy) + 1; ++row) {
      const Vector2 c{col * dx, row * dy + ((col & 1) ? dy / 2 : 0)};
      const float fade = engine::mathf::Clamp01((c.y + hy) / size.y);
      a.paths.push_back(Stroke(Polygon(6, r * 0.92f, c), p.backgroundPattern.WithAlpha(0.02f + 0.07f * fade), 0.03f));
    }
  }
  // A soft light at the top.
  for (int i = 0; i < 5; ++i)
    a.paths.push_back(Fill(Circle({0, hy * 0.55f}, hx * (1.4f - 0.22f * i), 64), Mix(p.backgroundTop, p.backgroundPattern, 0.35f).WithAlpha(0.03f)));
  return a;
}

// Ring colour k's own mark, white on a dark disc at `c` (radius about 0.3): a dot, a ring, a
// triangle, two stripes or a three-armed star, each recognisable however the piece is turned.
void AddRingMark(VectorArt& a, int k, Color colour, Vector2 c = {}, float scale = 1) {
  const Color ink = White(0.95f);
  a.paths.push_back(Fill(Circle(c, 0.3f * scale), Darken(colour, 0.62f).WithAlpha(0.92f)));
  switch (((k % 5) + 5) % 5) {
    case 0:
      a.paths.push_back(Fill(Circle(c, 0.13f * scale), ink));
      break;
    case 1:
      a.paths.push_back(Stroke(Circle(c, 0.17f * scale), ink, 0.065f * scale));
      break;
    case 2:
      a.paths.push_back(Fill(Polygon(3, 0.2f * scale, c, 90), ink));
      break;
    case 3:
      for (const float dy : {-0.075f, 0.075f})
        a.paths.push_back(Fill(Rect(c.x - 0.19f * scale, c.y + (dy - 0.035f) * scale, c.x + 0.19f * scale,
                                    c.y + (dy + 0.035f) * scale),
                               ink));
      break;
    default:
      for (const float deg : {90.0f, 210.0f, 330.0f}) {
        const float r = deg * engine::mathf::Deg2Rad;
        a.paths.push_back(Stroke({c, c + Vector2{std::cos(r), std::sin(r)} * (0.2f * scale)}, ink, 0.07f * scale, false));
      }
      break;
  }
}

VectorArt ShapeArtImpl(const std::string& kind, int k, bool mark) {
  const Color c = RingColor(k);
  VectorArt a;
  AddTile(a, c);
  const Color band = Lighten(c, 0.38f);
  const Color groove = Darken(c, 0.3f);
  if (kind == "simple" || kind == "diagonal") {
    // Along the ring: the same-ring neighbours of the unrotated picture are sides 0 and 3; a
    // corner piece bends from side 4 to side 0.
    const std::vector<Vector2> line = kind == "simple" ? std::vector<Vector2>{SideDir(3) * Apothem, SideDir(0) * Apothem}
                                                       : std::vector<Vector2>{SideDir(4) * Apothem, {0, 0}, SideDir(0) * Apothem};
    a.paths.push_back(Stroke(line, groove, 0.2f, false));
    a.paths.push_back(Stroke(line, band, 0.14f, false));
    a.paths.push_back(Stroke(line, White(0.6f), 0.04f, false));
  } else {
    // A lump: a golden gem in the middle of the piece.
    const Color gold = Color::Hex(0xffd54a);
    a.paths.push_back(Fill(Circle({0, 0}, 0.27f), Darken(c, 0.5f).WithAlpha(0.6f)));
    const auto gem = Polygon(6, 0.22f, {}, 30);
    a.paths.push_back(Fill(gem, Darken(gold, 0.35f)));
    a.paths.push_back(Fill(Polygon(6, 0.17f, {}, 30), gold));
    a.paths.push_back(Fill({{0, 0.17f}, {0.147f, 0.085f}, {0, 0}, {-0.147f, 0.085f}}, Lighten(gold, 0.55f)));
    a.paths.push_back(Fill(Circle({-0.06f, 0.1f}, 0.035f, 16), White(0.9f)));
  }
  if (mark) {
    // The gem keeps the middle; a lump piece carries a smaller mark beside it.
    if (kind == "simple" || kind == "diagonal")
      AddRingMark(a, k, c);
    else
      AddRingMark(a, k, c, {0, -0.5f}, 0.62f);
  }
  return a;
}

struct TileStyle {
  Color rim, body, pipe, node;
  bool glow = false;
};

TileStyle StyleFor(const std::string& folder) {
  if (folder == "MapElementsLevelSelectWhite")
    return {Color::Hex(0x9aa7b6), Color::Hex(0xe4eaf1), Color::Hex(0xa9b6c6), Color::Hex(0x7d8b9d)};
  if (folder == "MapElementsLevelSelectBlue")
    return {Color::Hex(0x143377), Color::Hex(0x2f6fe0), Color::Hex(0x9cc6ff), Color::Hex(0xe3f0ff)};
  const std::string prefix = "MapElementsRadius";
  if (folder.rfind(prefix, 0) == 0) {
    const int k = std::atoi(folder.c_str() + prefix.size());
    const Color c = RingColor(k);
    return {Darken(c, 0.55f), Mix(c, Color::Hex(0x20242c), 0.12f), Lighten(c, 0.65f), Color::White(), true};
  }
  return {Color::Hex(0x2a3343), Color::Hex(0x5b6a80), Color::Hex(0xc5d3e6), Color::Hex(0xeef4fb)};
}

VectorArt ConnectionArtImpl(const std::string& pattern, const std::string& folder, bool mark) {
  const TileStyle s = StyleFor(folder);
  VectorArt a;
  std::vector<int> sides;
  for (int j = 0; j < 6 && j < static_cast<int>(pattern.size()); ++j)
    if (pattern[j] == '1') sides.push_back(j);
  if (s.glow) a.paths.push_back(Fill(Hex(1.0f), s.pipe.WithAlpha(0.22f)));
  a.paths.push_back(Fill(Hex(0.97f), s.rim));
  // Connected sides run to the cell's edge so that neighbouring tiles join into one piece.
  for (int j : sides) {
    auto [c0, c1] = SideCorners(j, 1.02f);
    a.paths.push_back(Fill({c0 * 0.8f, c1 * 0.8f, c1, c0}, s.body));
  }
  a.paths.push_back(Fill(Hex(0.88f), s.body));
  a.paths.push_back(Fill(HexTop(0.88f, 0.05f), White(0.12f)));
  for (int j : sides) {
    a.paths.push_back(Stroke({{0, 0}, SideDir(j) * Apothem * 1.02f}, s.pipe, 0.2f, false));
  }
  for (int j : sides) a.paths.push_back(Stroke({{0, 0}, SideDir(j) * Apothem * 1.02f}, White(0.3f), 0.06f, false));
  const float node = sides.empty() ? 0.2f : 0.16f;
  a.paths.push_back(Fill(Circle({0, 0}, node + 0.04f), s.rim));
  a.paths.push_back(Fill(Circle({0, 0}, node), s.node));
  a.paths.push_back(Fill(Circle({0, 0}, node * 0.45f), s.pipe));
  const std::string prefix = "MapElementsRadius";
  if (mark && folder.rfind(prefix, 0) == 0) {
    const int k = std::atoi(folder.c_str() + prefix.size());
    AddRingMark(a, k, RingColor(k));
  }
  return a;
}

VectorArt CoreArt(const std::string& name) {
  VectorArt a;
  const bool seven = name.rfind("Hexa7", 0) == 0;
  const bool v2 = name.size() >= 2 && name.substr(name.size() - 2) == "v2";
  const Color deep = v2 ? Color::Hex(0x1d0f3a) : Color::Hex(0x2a1204);
  const Color hot = v2 ? Color::Hex(0xd16bff) : Color::Hex(0xff8a1c);
  const Color warm = v2 ? Color::Hex(0xf2b8ff) : Color::Hex(0xffc53d);
  const Color light = v2 ? Color::Hex(0xfff0ff) : Color::Hex(0xfff6d8);
  a.paths.push_back(Fill(Hex(1.0f), hot.WithAlpha(0.35f)));
  a.paths.push_back(Fill(Hex(0.96f), deep));
  if (!seven) {
    if (!v2) {
      // Concentric energy rings.
      a.paths.push_back(Fill(Hex(0.86f), hot));
      a.paths.push_back(Fill(Hex(0.66f), warm));
      a.paths.push_back(Fill(Hex(0.44f), light));
      a.paths.push_back(Stroke(Hex(0.76f), light.WithAlpha(0.8f), 0.025f));
      a.paths.push_back(Fill(Circle({0, 0}, 0.09f), Color::White()));
    } else {
      // A six-pointed crystal.
      a.paths.push_back(Fill(Hex(0.86f), Mix(deep, hot, 0.45f)));
      a.paths.push_back(Fill(Polygon(3, 0.4f, {}, 90), hot));
      a.paths.push_back(Fill(Polygon(3, 0.4f, {}, 30), hot));
      a.paths.push_back(Fill(Polygon(3, 0.3f, {}, 90), warm));
      a.paths.push_back(Fill(Polygon(3, 0.3f, {}, 30), warm));
      a.paths.push_back(Fill(Polygon(6, 0.16f, {}, 0), light));
      a.paths.push_back(Stroke(Hex(0.86f), light.WithAlpha(0.7f), 0.025f));
    }
  } else {
    // Seven small cells: a centre and a ring of six.
    const float s = 0.185f, d = std::sqrt(3.0f) * s;
    a.paths.push_back(Fill(Hex(0.9f), Mix(deep, hot, 0.2f)));
    for (int i = 0; i < 6; ++i) {
      const float ang = (30.0f + 60.0f * i) * Pi / 180;
      const Vector2 c{d * std::cos(ang), d * std::sin(ang)};
      a.paths.push_back(Fill(Polygon(6, s * 0.92f, c), v2 ? warm : hot));
      a.paths.push_back(Fill(Polygon(6, s * 0.55f, c), v2 ? hot : warm));
    }
    a.paths.push_back(Fill(Polygon(6, s * 0.95f), light));
    a.paths.push_back(Fill(Polygon(6, s * 0.5f), v2 ? hot : warm));
  }
  return a;
}

VectorArt GhostArt() {
  VectorArt a;
  a.paths.push_back(Fill(Hex(0.9f), White(0.12f)));
  a.paths.push_back(Stroke(Hex(0.88f), White(0.8f), 0.055f));
  a.paths.push_back(Stroke(Hex(0.6f), White(0.28f), 0.03f));
  return a;
}

VectorArt FlashArt() {
  VectorArt a;
  for (int i = 0; i < 9; ++i) a.paths.push_back(Fill(Rounded(Hex(1.45f - 0.07f * i), 0.08f), White(0.1f)));
  a.paths.push_back(Fill(Rounded(Hex(0.8f), 0.05f), White(0.55f)));
  return a;
}

// A plain light hex that the boom tints with its ring colour.
VectorArt BoomArt() {
  VectorArt a;
  a.paths.push_back(Fill(Rounded(Hex(0.96f), 0.06f), White(0.9f)));
  a.paths.push_back(Fill(Rounded(Hex(0.62f), 0.05f), White(1.0f)));
  a.paths.push_back(Stroke(Hex(0.93f), White(0.6f), 0.05f));
  return a;
}

// The falling piece's trail, one cell tall (stretched to its length): layers that all start at
// the bottom and end higher and narrower, so it is brightest and widest at the piece and fades
// into nothing above it.
VectorArt PlumeArt() {
  VectorArt a;
  constexpr int Layers = 12;
  for (int i = 0; i < Layers; ++i) {
    const float t = static_cast<float>(i) / (Layers - 1);  // 0: the tallest, narrowest layer
    const float half = 0.14f + 0.27f * t;
    const float top = 0.5f - 0.92f * t;
    a.paths.push_back(Fill(Rounded(Rect(-half, -0.5f, half, top), std::min(half, 0.12f)), White(0.085f)));
  }
  return a;
}

// A small bright hex shard thrown by booms.
VectorArt ShardArt() {
  VectorArt a;
  a.paths.push_back(Fill(Polygon(6, 0.24f), White(0.35f)));
  a.paths.push_back(Fill(Polygon(6, 0.15f), White(1.0f)));
  return a;
}

// Digits of the result panel: round strokes on a 0.62 x 1 cell, with a dark rim under a light
// face so they read on every skin.
std::vector<std::vector<Vector2>> DigitStrokes(char c) {
  auto arc = [](Vector2 centre, float rx, float ry, float from, float to, int n = 14) {
    std::vector<Vector2> p;
    for (int i = 0; i <= n; ++i) {
      const float a = (from + (to - from) * i / n) * Pi / 180;
      p.push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
    }
    return p;
  };
  const float w = 0.19f, h = 0.36f;
  switch (c) {
    case '0': return {arc({0, 0}, w, h, 0, 360, 28)};
    case '1': return {{{-0.09f, 0.25f}, {0.03f, 0.36f}, {0.03f, -0.36f}}};
    case '2': {
      auto p = arc({0, 0.17f}, w, 0.19f, 160, -35, 12);
      p.push_back({-0.19f, -0.36f});
      p.push_back({0.2f, -0.36f});
      return {p};
    }
    case '3': {
      auto top = arc({0, 0.18f}, 0.18f, 0.18f, 150, -90, 12);
      auto bottom = arc({0, -0.17f}, w, 0.19f, 90, -150, 12);
      top.insert(top.end(), bottom.begin() + 1, bottom.end());
      return {top};
    }
    case '4': return {{{0.08f, -0.36f}, {0.08f, 0.36f}, {-0.21f, -0.1f}, {0.22f, -0.1f}}};
    case '5': {
      std::vector<Vector2> p{{0.18f, 0.36f}, {-0.15f, 0.36f}, {-0.18f, 0.03f}};
      auto b = arc({0, -0.15f}, w, 0.21f, 125, -150, 14);
      p.insert(p.end(), b.begin(), b.end());
      return {p};
    }
    case '6': {
      auto loop = arc({0, -0.15f}, w, 0.21f, 0, 360, 24);
      auto stem = arc({0.02f, -0.05f}, 0.21f, 0.41f, 70, 180, 10);
      return {loop, stem};
    }
    case '7': return {{{-0.2f, 0.36f}, {0.2f, 0.36f}, {-0.05f, -0.36f}}};
    case '8': return {arc({0, 0.19f}, 0.16f, 0.17f, 0, 360, 22), arc({0, -0.17f}, w, 0.19f, 0, 360, 24)};
    case '9': {
      auto loop = arc({0, 0.15f}, w, 0.21f, 0, 360, 24);
      auto stem = arc({-0.02f, 0.05f}, 0.21f, 0.41f, -110, 0, 10);
      return {loop, stem};
    }
    default: return {};
  }
}

VectorArt DigitArt(char c) {
  VectorArt a;
  for (const auto& s : DigitStrokes(c)) a.paths.push_back(Stroke(s, Color::Hex(0x0b1626, 0.85f), 0.2f, false));
  for (const auto& s : DigitStrokes(c)) a.paths.push_back(Stroke(s, Color::Hex(0xfff4d6), 0.12f, false));
  return a;
}

std::vector<Vector2> StarPoints(float outer, float inner) {
  std::vector<Vector2> p;
  for (int i = 0; i < 10; ++i) {
    const float r = i % 2 == 0 ? outer : inner;
    const float a = (90 + 36.0f * i) * Pi / 180;
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return p;
}

VectorArt StarArt(bool earned) {
  VectorArt a;
  if (earned) {
    a.paths.push_back(Fill(Rounded(StarPoints(0.5f, 0.23f), 0.03f), Color::Hex(0xc97a1a)));
    a.paths.push_back(Fill(Rounded(StarPoints(0.43f, 0.2f), 0.03f), Color::Hex(0xffc94a)));
    a.paths.push_back(Fill(Rounded(StarPoints(0.2f, 0.09f), 0.02f), Color::Hex(0xfff1b8)));
  } else {
    a.paths.push_back(Fill(Rounded(StarPoints(0.5f, 0.23f), 0.03f), Color::Hex(0x050b14, 0.55f)));
    a.paths.push_back(Stroke(Rounded(StarPoints(0.45f, 0.21f), 0.03f), Color::Hex(0x8aa6b8, 0.7f), 0.035f));
  }
  return a;
}

// A stage mark of the progress bar: a small hex on a dark rim.
VectorArt StageMarkArt() {
  VectorArt a;
  a.paths.push_back(Fill(Rounded(Polygon(6, 0.5f, {}, 30), 0.06f), Color::Hex(0x0b1626)));
  a.paths.push_back(Fill(Rounded(Polygon(6, 0.4f, {}, 30), 0.05f), Color::Hex(0xeaf4f4)));
  return a;
}

// Fits art made for `from` to a picture of `to`.
void Rescale(VectorArt& art, Vector2 from, Vector2 to) {
  if (from == to || from.x <= 0 || from.y <= 0) return;
  const float sx = to.x / from.x, sy = to.y / from.y;
  for (auto& p : art.paths) {
    for (auto& v : p.points) v = {v.x * sx, v.y * sy};
    p.strokeWidth *= std::min(sx, sy);
  }
}

}  // namespace

const std::vector<std::string>& SkinNames() {
  static const std::vector<std::string> names(PictureNames::Skins.begin(), PictureNames::Skins.end());
  return names;
}

const SkinPalette& Palette(const std::string& skin) {
  const auto& names = SkinNames();
  const auto it = std::find(names.begin(), names.end(), skin);
  return Palettes()[it == names.end() ? 0 : static_cast<size_t>(it - names.begin())];
}

Color RingColor(int k) {
  // Orange, yellow, green, aqua and violet: chosen so that every pair stays apart for protanopes,
  // deuteranopes and tritanopes too, and every colour from each skin's zone (see the palette test).
  static const Color colors[5] = {Color::Hex(0xdd7418), Color::Hex(0xffda23), Color::Hex(0x29ac84),
                                  Color::Hex(0x37f5df), Color::Hex(0x9f84f6)};
  return colors[((k % 5) + 5) % 5];
}

const std::vector<std::string>& ConnectionPatterns() {
  static const std::vector<std::string> p(PictureNames::ConnectionPatterns.begin(), PictureNames::ConnectionPatterns.end());
  return p;
}

const std::vector<std::string>& ConnectionFolders() {
  static const std::vector<std::string> f = [] {
    std::vector<std::string> out{std::string(PictureNames::MapElements)};
    for (int k = 0; k < PictureNames::RingColours; ++k) out.push_back(PictureNames::HighlightedFolder(k));
    out.emplace_back(PictureNames::MapElementsLevelSelectWhite);
    out.emplace_back(PictureNames::MapElementsLevelSelectBlue);
    return out;
  }();
  return f;
}

Vector2 ZoneSize(int zoneSize) { return {PictureNames::ZoneWidth(zoneSize), PictureNames::ZoneHeight(zoneSize)}; }
Vector2 BackgroundSize() { return {9.0f, 16.0f}; }

VectorArt ZoneArt(const std::string& skin, int zoneSize, Vector2 size) {
  const SkinPalette& p = Palette(skin);
  const float room = std::min(size.x / 0.8660254f, size.y) / 2;  // the largest circumradius that fits
  const float r = std::min(zoneSize + 0.5f, room);
  VectorArt a;
  // A glow outside the zone where the picture has room for it.
  for (int i = 0; i < 4 && room > r + 0.2f; ++i)
    a.paths.push_back(Fill(ZoneOutline(std::min(r + 0.65f - 0.15f * i, room)), p.zoneRim.WithAlpha(0.06f)));
  // A soft edge, a bright rim, then the field brightening towards the core.
  a.paths.push_back(Fill(ZoneOutline(r), p.zoneRim.WithAlpha(0.3f)));
  a.paths.push_back(Fill(ZoneOutline(r - 0.07f), p.zoneRim.WithAlpha(0.9f)));
  a.paths.push_back(Fill(ZoneOutline(r - 0.14f), p.zoneFill));
  for (int i = 1; i <= 4; ++i)
    a.paths.push_back(Fill(ZoneOutline((r - 0.14f) * (1.0f - 0.2f * i)), p.zoneCentre.WithAlpha(0.22f)));
  return a;
}

VectorArt ShapeArt(const std::string& kind, int ringColor, bool ringMark) {
  return ShapeArtImpl(kind, ringColor, ringMark);
}
VectorArt ConnectionArt(const std::string& pattern, const std::string& folder, bool ringMark) {
  return ConnectionArtImpl(pattern, folder, ringMark);
}

std::vector<PictureArt> BuildCatalog(const ArtOptions& options) {
  std::vector<PictureArt> out;
  const Vector2 hex{HexWidth, HexHeight};
  for (int k = 0; k < 5; ++k)
    for (const char* kind : {"simple", "diagonal", "hex_with_lump_"})
      out.push_back({"ShapeElements", kind + std::to_string(k), hex, ShapeArtImpl(kind, k, options.ringMarks)});
  const Vector2 backgroundSize = BackgroundSize();
  for (const std::string& skin : SkinNames()) {
    const SkinPalette& p = Palette(skin);
    for (int n = 1; n <= 12; ++n)
      out.push_back({"BoardParts", "GameZone_" + skin + "_" + std::to_string(n), ZoneSize(n),
                     ZoneArt(skin, n, ZoneSize(n))});
    out.push_back({"BoardParts", skin + "_Out", hex, OutHexArt(p)});
    out.push_back({"BoardParts", skin + "_Inner", hex, InnerHexArt(p)});
    out.push_back({"BoardParts", skin + "_Background", backgroundSize, BackgroundArt(p, backgroundSize)});
  }
  for (const std::string& folder : ConnectionFolders())
    for (const std::string& pattern : ConnectionPatterns())
      out.push_back({folder, pattern, hex, ConnectionArtImpl(pattern, folder, options.ringMarks)});
  for (const char* core : {"Hexa1_v1", "Hexa1_v2", "Hexa7_v1", "Hexa7_v2"}) out.push_back({"Cores", core, hex, CoreArt(core)});
  out.push_back({"Effects", "ghost", hex, GhostArt()});
  out.push_back({"Effects", "flash", {HexWidth * 1.5f, HexHeight * 1.5f}, FlashArt()});
  out.push_back({"Effects", "boom", hex, BoomArt()});
  out.push_back({"Effects", "shard", {0.5f, 0.5f}, ShardArt()});
  out.push_back({"Effects", "plume", {0.9f, 1.0f}, PlumeArt()});
  for (char c = '0'; c <= '9'; ++c) out.push_back({"ActionResultFont", std::string(1, c), {0.62f, 1.0f}, DigitArt(c)});
  out.push_back({"Hud", "Star", {1, 1}, StarArt(true)});
  out.push_back({"Hud", "StarEmpty", {1, 1}, StarArt(false)});
  out.push_back({"Hud", "StageMark", {1, 1}, StageMarkArt()});
  return out;
}

void RegisterArt(engine::Resources& resources, const ArtOptions& options) {
  for (PictureArt& pic : BuildCatalog(options)) {
    engine::Sprite sprite;
    if (const engine::Sprite* existing = resources.LoadSprite(pic.folder + "/" + pic.name)) {
      sprite = *existing;
      const std::string zone = "GameZone_";
      if (!(sprite.size == pic.size) && pic.name.rfind(zone, 0) == 0) {
        // The field keeps its radius in cells: drawn anew for the size, never stretched.
        const auto cut = pic.name.rfind('_');
        pic.art = ZoneArt(pic.name.substr(zone.size(), cut - zone.size()), std::atoi(pic.name.c_str() + cut + 1), sprite.size);
      } else {
        Rescale(pic.art, pic.size, sprite.size);
      }
    } else {
      sprite.folder = pic.folder;
      sprite.name = pic.name;
      sprite.size = pic.size;
    }
    sprite.art = std::make_shared<const VectorArt>(std::move(pic.art));
    resources.AddSprite(std::move(sprite));
  }
}

}  // namespace art
