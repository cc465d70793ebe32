// World and UI drawing with SDL_RenderGeometry.
#include "app/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/workers.h"
#include "engine/context.h"
#include "engine/ui.h"

namespace app {

using engine::Color;
using engine::GameObject;
using engine::Vector2;

std::vector<WorldItem> CollectWorld(const std::vector<engine::Scene*>& scenes) {
  std::vector<WorldItem> items;
  int sequence = 0;
  for (engine::Scene* scene : scenes) {
    if (!scene) continue;
    for (const auto& root : scene->roots()) {
      root->VisitHierarchy(false, [&](const GameObject& o) {
        if (o.destroying()) return false;
        if (o.GetComponent<engine::UiRect>()) return true;  // canvas elements are drawn with the UI
        for (const auto& c : o.components()) {
          if (!c->enabled) continue;
          if (const auto* s = dynamic_cast<const engine::SpriteRenderer*>(c.get()); s && s->sprite)
            items.push_back({&o, s, nullptr, o.transform().position().z, s->sortingOrder, sequence++});
          else if (const auto* t = dynamic_cast<const engine::WorldText*>(c.get()); t && !t->text.empty())
            items.push_back({&o, nullptr, t, o.transform().position().z, t->sortingOrder, sequence++});
        }
        return true;
      });
    }
  }
  std::stable_sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
    if (a.z != b.z) return a.z > b.z;
    if (a.order != b.order) return a.order < b.order;
    return a.sequence < b.sequence;
  });
  return items;
}

const engine::Camera* FindCamera(const std::vector<engine::Scene*>& scenes) {
  for (auto it = scenes.rbegin(); it != scenes.rend(); ++it)
    if (*it && (*it)->mainCamera) return (*it)->mainCamera;
  return nullptr;
}

namespace {

SDL_Color ToSdl(Color c, float alpha = 1) {
  auto b = [](float v) { return static_cast<Uint8>(std::lround(engine::mathf::Clamp01(v) * 255)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a * alpha)};
}

// Text sizes on a ladder of steps, so that a text that grows or shrinks in an animation reuses a
// few textures drawn a little scaled instead of making one every frame. Small sizes stay exact.
int QuantiseTextSize(float px) {
  constexpr float Exact = 32, Step = 1.06f;
  if (px <= Exact) return std::max(1, static_cast<int>(std::lround(px)));
  const float steps = std::round(std::log(px / Exact) / std::log(Step));
  return static_cast<int>(std::lround(Exact * std::pow(Step, steps)));
}

// A button's own image darkens while pressed and fades while it cannot be pressed.
Color Feedback(const GameObject& o, Color c) {
  const auto* b = o.GetComponent<engine::UiButton>();
  if (!b) return c;
  if (!b->interactable) return c.WithAlpha(c.a * 0.5f);
  if (b->pressed) return {c.r * 0.8f, c.g * 0.8f, c.b * 0.8f, c.a};
  return c;
}

}  // namespace

FittedText FitUiText(TextCache& texts, const engine::UiText& tx, const engine::UiBox& b, float uiScale) {
  FittedText fit;
  const float exact = tx.fontSize * uiScale;
  if (exact < 3 || tx.text.empty()) return fit;
  fit.pixelSize = QuantiseTextSize(exact);
  float k = exact / static_cast<float>(fit.pixelSize);
  const TextCache::Entry* e = texts.Get(tx.text, fit.pixelSize, tx.bold, 0, tx.align);
  if (e && e->w * k > b.w + 1 && b.w > 0) {
    // Too wide for its box: wrap it at its spaces when the lines fit the box's height, else
    // shrink it onto one line (a word is never broken).
    const TextCache::Entry* wrapped = nullptr;
    if (tx.text.find(' ') != std::string::npos && b.w > exact)
      wrapped = texts.Get(tx.text, fit.pixelSize, tx.bold, static_cast<int>(b.w / k), tx.align);
    if (wrapped && wrapped->h * k <= b.h * 1.1f && wrapped->w * k <= b.w + 1) {
      e = wrapped;
      fit.wrapped = true;
    } else {
      k *= b.w / (e->w * k);
    }
  }
  fit.entry = e;
  fit.scale = k;
  return fit;
}

void AppendRoundedRectFan(std::vector<SDL_Vertex>& vertices, std::vector<int>& indices, float x, float y, float w,
                          float h, float radius, SDL_Color c) {
  radius = std::clamp(radius, 0.0f, std::min(w, h) / 2);
  const int steps = radius < 1 ? 1 : std::clamp(static_cast<int>(radius / 2), 3, 16);
  struct P {
    float x, y, nx, ny;
  };
  std::vector<P> ring;
  const float cx[4] = {x + w - radius, x + radius, x + radius, x + w - radius};
  const float cy[4] = {y + radius, y + radius, y + h - radius, y + h - radius};
  for (int k = 0; k < 4; ++k) {
    for (int s = 0; s <= steps; ++s) {
      // Corners in turn: top right, top left, bottom left, bottom right (y down).
      const float a = (-90.0f * k - 90.0f * s / steps) * engine::mathf::Deg2Rad;
      const float nx = std::cos(a), ny = std::sin(a);
      ring.push_back({cx[k] + nx * radius, cy[k] + ny * radius, nx, ny});
    }
  }
  const int base = static_cast<int>(vertices.size());
  SDL_Color clear = c;
  clear.a = 0;
  vertices.push_back({{x + w / 2, y + h / 2}, c, {0, 0}});
  const int n = static_cast<int>(ring.size());
  for (const P& p : ring) {
    vertices.push_back({{p.x - p.nx * 0.5f, p.y - p.ny * 0.5f}, c, {0, 0}});
    vertices.push_back({{p.x + p.nx * 0.5f, p.y + p.ny * 0.5f}, clear, {0, 0}});
  }
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    const int in0 = base + 1 + 2 * i, out0 = in0 + 1, in1 = base + 1 + 2 * j, out1 = in1 + 1;
    indices.insert(indices.end(), {base, in0, in1, in0, out0, out1, in0, out1, in1});
  }
}

// Collects triangles until the texture changes, then sends them in one call. The software
// renderer's batch sends nothing: it keeps the whole frame as a display list, one entry for each
// Quad or RoundedRect, for Compose to draw where the frame changed.
struct Renderer::Batch {
  SDL_Renderer* sdl;
  Stats& stats;
  bool software = false;
  int width = 0, height = 0;
  SDL_Texture* texture = nullptr;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  // Corners 0 to 3 go round a quad from the bottom left (screen y down). SDL's software renderer
  // draws a pair of triangles as a straight copy only when their shared edge runs from the top
  // left corner to the bottom right one (and the second triangle holds both); any other pair goes
  // through its triangle blitter, ten times slower.
  static constexpr int QuadOrder[6] = {0, 1, 2, 0, 2, 3};
  static constexpr int CopyOrder[6] = {3, 2, 1, 3, 1, 0};
  std::vector<DrawnItem> items;
  bool open = false;
  ArtAtlas* atlas = nullptr;  // software renderer: where panels' corner pictures come from
  // The size of the texture last asked about: a frame's quads come in runs of one texture.
  SDL_Texture* sized = nullptr;
  int sizedW = 0, sizedH = 0;
  bool sizedOk = false;

  bool TextureSize(SDL_Texture* t, int& w, int& h) {
    if (t != sized || !sizedOk) {
      sized = t;
      sizedOk = t && SDL_QueryTexture(t, nullptr, nullptr, &sizedW, &sizedH) == 0;
    }
    w = sizedW;
    h = sizedH;
    return sizedOk;
  }

  void Use(SDL_Texture* t) {
    if (software) {
      // Every drawn thing starts here: the one before it ends.
      Close();
      DrawnItem it;
      it.texture = t;
      it.firstVertex = static_cast<int>(vertices.size());
      it.firstIndex = static_cast<int>(indices.size());
      items.push_back(it);
      open = true;
    } else if (t != texture) {
      Flush();
    }
    texture = t;
  }
  void Close() {
    if (!open) return;
    open = false;
    DrawnItem& it = items.back();
    it.vertexEnd = static_cast<int>(vertices.size());
    it.indexEnd = static_cast<int>(indices.size());
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    float minU = 1e30f, minV = 1e30f, maxU = -1e30f, maxV = -1e30f;
    bool seen = false;  // anything not wholly transparent
    engine::DrawHasher h;
    h.Add(static_cast<const void*>(it.texture));
    for (int i = it.firstVertex; i < it.vertexEnd; ++i) {
      const SDL_Vertex& v = vertices[static_cast<size_t>(i)];
      minX = std::min(minX, v.position.x);
      maxX = std::max(maxX, v.position.x);
      minY = std::min(minY, v.position.y);
      maxY = std::max(maxY, v.position.y);
      minU = std::min(minU, v.tex_coord.x);
      maxU = std::max(maxU, v.tex_coord.x);
      minV = std::min(minV, v.tex_coord.y);
      maxV = std::max(maxV, v.tex_coord.y);
      h.Add(v.position.x);
      h.Add(v.position.y);
      h.Add(v.tex_coord.x);
      h.Add(v.tex_coord.y);
      seen = seen || v.color.a > 0;
      uint32_t c;
      std::memcpy(&c, &v.color, sizeof c);
      h.Word(c);
    }
    for (int i = it.firstIndex; i < it.indexEnd; ++i) h.Add(indices[static_cast<size_t>(i)] - it.firstVertex);
    h.Add(it.salt);
    it.signature = h.value();
    // Rounded out, and a pixel more for soft edges and the rasterisers' rounding.
    const int x0 = std::max(0, static_cast<int>(std::floor(minX)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(minY)) - 1);
    const int x1 = std::min(width, static_cast<int>(std::ceil(maxX)) + 1);
    const int y1 = std::min(height, static_cast<int>(std::ceil(maxY)) + 1);
    // Nothing on screen (or nothing drawn at all, or only at zero alpha, which blends to nothing):
    // no entry, and no damage where it fades or moves unseen.
    if (it.indexEnd == it.firstIndex || x1 <= x0 || y1 <= y0 || !seen) {
      vertices.resize(static_cast<size_t>(it.firstVertex));
      indices.resize(static_cast<size_t>(it.firstIndex));
      items.pop_back();
      return;
    }
    it.bounds = {x0, y0, x1 - x0, y1 - y0};
    it.u0 = minU;
    it.v0 = minV;
    it.u1 = maxU;
    it.v1 = maxV;
    FindCopy(it, minX, minY, maxX, maxY);
  }
  // SDL turns such quads into copies itself, but only some of them, and then not always its fast
  // blit: an item that is one is sent as one.
  void FindCopy(DrawnItem& it, float minX, float minY, float maxX, float maxY) {
    int tw = 0, th = 0;
    if (!TextureSize(it.texture, tw, th)) return;
    auto whole = [](float v) { return std::fabs(v - std::round(v)) < 0.001f; };
    if (!whole(minX) || !whole(minY) || !whole(maxX) || !whole(maxY) || maxX <= minX || maxY <= minY) return;
    const float su = (it.u1 - it.u0) / (maxX - minX), sv = (it.v1 - it.v0) / (maxY - minY);
    const SDL_Vertex& first = vertices[static_cast<size_t>(it.firstVertex)];
    for (int i = it.firstVertex; i < it.vertexEnd; ++i) {
      const SDL_Vertex& v = vertices[static_cast<size_t>(i)];
      if (std::memcmp(&v.color, &first.color, sizeof v.color) != 0) return;
      // Texture coordinates grow with x and y on screen: no turn, no mirror.
      if (std::fabs(it.u0 + (v.position.x - minX) * su - v.tex_coord.x) * tw > 0.01f) return;
      if (std::fabs(it.v0 + (v.position.y - minY) * sv - v.tex_coord.y) * th > 0.01f) return;
    }
    const float sx = it.u0 * tw, sy = it.v0 * th, sw = (it.u1 - it.u0) * tw, sh = (it.v1 - it.v0) * th;
    if (!whole(sx) || !whole(sy) || std::fabs(sw - (maxX - minX)) > 0.01f || std::fabs(sh - (maxY - minY)) > 0.01f) return;
    // The triangles cover the rectangle only when their area is its area.
    double area = 0;
    for (int i = it.firstIndex; i + 2 < it.indexEnd; i += 3) {
      const SDL_FPoint a = vertices[static_cast<size_t>(indices[static_cast<size_t>(i)])].position;
      const SDL_FPoint b = vertices[static_cast<size_t>(indices[static_cast<size_t>(i + 1)])].position;
      const SDL_FPoint c = vertices[static_cast<size_t>(indices[static_cast<size_t>(i + 2)])].position;
      area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
    }
    if (std::fabs(area - static_cast<double>(maxX - minX) * (maxY - minY)) > 0.5) return;
    it.copy = true;
    it.from = {static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)), static_cast<int>(std::lround(sw)),
               static_cast<int>(std::lround(sh))};
    it.to = {static_cast<int>(std::lround(minX)), static_cast<int>(std::lround(minY)), it.from.w, it.from.h};
    it.color = first.color;
  }
  void Quad(SDL_Texture* t, const SDL_FPoint (&p)[4], const SDL_FPoint (&uv)[4], SDL_Color c) {
    Use(t);
    const int base = static_cast<int>(vertices.size());
    for (int i = 0; i < 4; ++i) vertices.push_back({p[i], c, uv[i]});
    // SDL's software renderer turns axis-aligned quads into plain copies and loses a quarter or
    // three-quarter turn on the way; a skew far below a pixel keeps them on the triangle path.
    const bool axisAligned = (p[0].y == p[1].y && p[1].x == p[2].x) || (p[0].x == p[1].x && p[1].y == p[2].y);
    const bool upright = p[0].y == p[1].y && p[1].x > p[0].x && p[2].y < p[1].y;
    if (software && axisAligned && !upright) vertices[base].position.x += 0.01f;
    // An upright picture shown at the size it was rasterised at: whole pixels at a whole-pixel
    // place let the software renderer blend a plain copy instead of resampling every pixel.
    bool copy = false;
    if (software && upright && t) {
      int tw = 0, th = 0;
      if (TextureSize(t, tw, th)) {
        const float rw = std::fabs(uv[1].x - uv[0].x) * static_cast<float>(tw);
        const float rh = std::fabs(uv[1].y - uv[2].y) * static_cast<float>(th);
        const float w = p[1].x - p[0].x, h = p[1].y - p[2].y;
        if (std::fabs(w - rw) < 1.5f && std::fabs(h - rh) < 1.5f) {
          const float x0 = std::round(p[0].x + (w - std::round(rw)) / 2), y1 = std::round(p[0].y - (h - std::round(rh)) / 2);
          const float x1 = x0 + std::round(rw), y0 = y1 - std::round(rh);
          vertices[base].position = {x0, y1};
          vertices[base + 1].position = {x1, y1};
          vertices[base + 2].position = {x1, y0};
          vertices[base + 3].position = {x0, y0};
          copy = true;
        }
      }
    }
    if (software && t)
      SplitLarge(t, base, copy);
    else
      for (int i : QuadOrder) indices.push_back(base + i);
    ++stats.quads;
  }
  // SDL's software triangle blitter works in 32-bit integers: a triangle's doubled-pixel area
  // times the largest texel coordinate it reads must stay below 2^31, or the texel address
  // overflows and the blit reads outside the texture (a screen-sized picture from the far end
  // of an atlas page crashes it). Such quads go out as a grid of smaller ones, each well inside
  // the limit; the grid is the same affine map, so the picture is unchanged. The grid of a
  // picture placed on whole pixels at its own size (`whole`) runs along whole pixels too.
  void SplitLarge(SDL_Texture* t, int base, bool whole) {
    int tw = 0, th = 0;
    TextureSize(t, tw, th);
    const SDL_Vertex q[4] = {vertices[base], vertices[base + 1], vertices[base + 2], vertices[base + 3]};
    auto cross = [](SDL_FPoint a, SDL_FPoint b, SDL_FPoint c) {
      return std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    };
    float texel = 1;
    for (const SDL_Vertex& v : q)
      texel = std::max({texel, std::fabs(v.tex_coord.x) * static_cast<float>(tw), std::fabs(v.tex_coord.y) * static_cast<float>(th)});
    // Fixed point with one fraction bit: the area SDL computes is four times the pixel one.
    const float area = 4 * std::max(cross(q[0].position, q[1].position, q[2].position), cross(q[0].position, q[2].position, q[3].position));
    constexpr float Limit = 1 << 29;  // a quarter of the range: truncation and rounding stay clear
    const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(area * texel / Limit))), 1, 64);
    if (n == 1) {
      for (int i : whole ? CopyOrder : QuadOrder) indices.push_back(base + i);
      return;
    }
    vertices.resize(static_cast<size_t>(base));
    // Corners 0 to 3 go round the quad; (a, b) in [0, 1]^2 runs from corner 0 along 0-1 and 0-3.
    auto at = [&q](float a, float b) {
      SDL_Vertex v = q[0];
      v.position = {q[0].position.x + a * (q[1].position.x - q[0].position.x) + b * (q[3].position.x - q[0].position.x),
                    q[0].position.y + a * (q[1].position.y - q[0].position.y) + b * (q[3].position.y - q[0].position.y)};
      v.tex_coord = {q[0].tex_coord.x + a * (q[1].tex_coord.x - q[0].tex_coord.x) + b * (q[3].tex_coord.x - q[0].tex_coord.x),
                     q[0].tex_coord.y + a * (q[1].tex_coord.y - q[0].tex_coord.y) + b * (q[3].tex_coord.y - q[0].tex_coord.y)};
      return v;
    };
    const float w = std::hypot(q[1].position.x - q[0].position.x, q[1].position.y - q[0].position.y);
    const float h = std::hypot(q[3].position.x - q[0].position.x, q[3].position.y - q[0].position.y);
    auto step = [whole, n](int i, float length) {
      return whole && length > 0 ? std::round(static_cast<float>(i) * length / static_cast<float>(n)) / length
                                 : static_cast<float>(i) / static_cast<float>(n);
    };
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) vertices.push_back(at(step(i, w), step(j, h)));
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const int v0 = base + j * (n + 1) + i, v1 = v0 + 1, v3 = v0 + n + 1, v2 = v3 + 1;
        if (whole)
          indices.insert(indices.end(), {v3, v2, v1, v3, v1, v0});
        else
          indices.insert(indices.end(), {v0, v1, v2, v0, v2, v3});
      }
  }
  // Puts `o`'s display list before this one's.
  void Prepend(const Batch& o) {
    const int nv = static_cast<int>(o.vertices.size()), ni = static_cast<int>(o.indices.size());
    for (DrawnItem& it : items) {
      it.firstVertex += nv;
      it.vertexEnd += nv;
      it.firstIndex += ni;
      it.indexEnd += ni;
    }
    for (int& i : indices) i += nv;
    vertices.insert(vertices.begin(), o.vertices.begin(), o.vertices.end());
    indices.insert(indices.begin(), o.indices.begin(), o.indices.end());
    items.insert(items.begin(), o.items.begin(), o.items.end());
  }
  void Flush() {
    if (software) {
      Close();
      return;
    }
    if (!vertices.empty()) {
      SDL_RenderGeometry(sdl, texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                         static_cast<int>(indices.size()));
      ++stats.drawCalls;
    }
    vertices.clear();
    indices.clear();
  }
  // A filled rounded rectangle in screen pixels (y down), with a one-pixel soft edge.
  void RoundedRect(float x, float y, float w, float h, float radius, SDL_Color c) {
    if (w <= 0 || h <= 0 || c.a == 0) return;
    ++stats.quads;
    if (software && atlas && RoundedRectOfCopies(x, y, w, h, radius, c)) return;
    Use(nullptr);
    AppendRoundedRectFan(vertices, indices, x, y, w, h, radius, c);
  }
  // SDL's software renderer fills triangles slowly, and rectangles and straight copies fast: the
  // rectangle goes on whole pixels, its straight parts as fills and its corners as copies of a
  // picture of the corners kept by the atlas. False when that picture cannot be had.
  bool RoundedRectOfCopies(float x, float y, float w, float h, float radius, SDL_Color c) {
    const int x0 = static_cast<int>(std::lround(x)), y0 = static_cast<int>(std::lround(y));
    const int x1 = static_cast<int>(std::lround(x + w)), y1 = static_cast<int>(std::lround(y + h));
    const int pw = x1 - x0, ph = y1 - y0;
    if (pw <= 0 || ph <= 0) return true;  // thinner than half a pixel: nothing to fill
    const float r = std::clamp(radius, 0.0f, std::min(pw, ph) / 2.0f);
    const int square = r < 0.5f ? 0 : std::min({static_cast<int>(std::ceil(r - 1e-3f)), pw / 2, ph / 2});
    const TurnedEntry* corners = square > 0 ? atlas->Corners(r, square, {c.r, c.g, c.b, c.a}) : nullptr;
    if (square > 0 && !corners) return false;
    Fill(x0 + square, y0, pw - 2 * square, square, c);
    Fill(x0, y0 + square, pw, ph - 2 * square, c);
    Fill(x0 + square, y1 - square, pw - 2 * square, square, c);
    if (!corners) return true;
    const float du = (corners->u1 - corners->u0) / 2, dv = (corners->v1 - corners->v0) / 2;
    for (int k = 0; k < 4; ++k) {
      const bool right = k & 1, bottom = k & 2;
      const float sx = static_cast<float>(right ? x1 - square : x0), sy = static_cast<float>(bottom ? y1 - square : y0);
      const float ua = corners->u0 + (right ? du : 0), va = corners->v0 + (bottom ? dv : 0);
      const SDL_FPoint p[4] = {{sx, sy + square}, {sx + square, sy + square}, {sx + square, sy}, {sx, sy}};
      const SDL_FPoint uv[4] = {{ua, va + dv}, {ua + du, va + dv}, {ua + du, va}, {ua, va}};
      Quad(corners->texture, p, uv, {255, 255, 255, 255});
      --stats.quads;  // counted once, as the rectangle
    }
    return true;
  }
  // The two triangles of an untextured rectangle of whole pixels; the caller says what the item is.
  DrawnItem& UntexturedRect(int x, int y, int w, int h, SDL_Color c) {
    Use(nullptr);
    const int base = static_cast<int>(vertices.size());
    const float fx0 = static_cast<float>(x), fy0 = static_cast<float>(y);
    const float fx1 = static_cast<float>(x + w), fy1 = static_cast<float>(y + h);
    vertices.push_back({{fx0, fy1}, c, {0, 0}});
    vertices.push_back({{fx1, fy1}, c, {0, 0}});
    vertices.push_back({{fx1, fy0}, c, {0, 0}});
    vertices.push_back({{fx0, fy0}, c, {0, 0}});
    for (int i : CopyOrder) indices.push_back(base + i);
    return items.back();
  }
  // A plain rectangle of whole pixels, which SDL's software renderer fills as one.
  void Fill(int x, int y, int w, int h, SDL_Color c) {
    if (w <= 0 || h <= 0) return;
    DrawnItem& it = UntexturedRect(x, y, w, h, c);
    it.fill = true;
    it.to = {x, y, w, h};
    it.color = c;
  }
  // A turned picture with no room in the atlas, its top left corner at (x, y): resampled into
  // the frame as it is composed.
  void InPlace(const TurnedEntry& te, int x, int y) {
    DrawnItem& it = UntexturedRect(x, y, te.width, te.height, {255, 255, 255, 255});
    it.inPlace = &te;
    it.to = {x, y, te.width, te.height};
    it.salt = te.identity;
  }
};

namespace {

// Adds what the objects of `o`'s subtree draw: where they are, and each component's drawn fields.
void HashTree(const GameObject& o, engine::DrawHasher& h) {
  if (!o.activeSelf() || o.destroying()) return;
  h.Add(&o);
  const engine::Transform& t = o.transform();
  h.Add(t.localPosition);
  h.Add(t.localRotation);
  h.Add(t.localScale);
  for (const auto& c : o.components()) {
    h.Add(c.get());
    h.Add(c->enabled);
    c->HashDrawn(h);
  }
  for (const auto& child : o.children()) HashTree(*child, h);
}

}  // namespace

uint64_t Renderer::Signature(const std::vector<engine::Scene*>& scenes) {
  const engine::Context& ctx = engine::Ctx();
  engine::DrawHasher h;
  const engine::Screen& screen = ctx.screen;
  h.Add(screen.width);
  h.Add(screen.height);
  h.Add(screen.safeTop);
  h.Add(screen.safeBottom);
  h.Add(screen.safeLeft);
  h.Add(screen.safeRight);
  h.Add(ctx.resources.spriteGeneration);
  if (const engine::Camera* camera = FindCamera(scenes)) {
    h.Add(camera);
    camera->HashDrawn(h);
    h.Add(camera->gameObject() ? camera->transform().position() : engine::Vector3{});
  }
  for (engine::Scene* scene : scenes) {
    if (!scene) continue;
    for (const auto& root : scene->roots()) HashTree(*root, h);
  }
  return h.value();
}

Renderer::Renderer(SDL_Renderer* renderer) : sdl_(renderer), atlas_(renderer), texts_(renderer) {
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}
Renderer::~Renderer() {
  if (layer_) SDL_DestroyTexture(layer_);
}

void Renderer::Draw(const std::vector<engine::Scene*>& scenes) {
  engine::Context& ctx = engine::Ctx();
  width_ = ctx.screen.width;
  height_ = ctx.screen.height;
  stats_ = {};
  const engine::Camera* camera = FindCamera(scenes);
  const float ortho = camera && camera->orthographicSize > 0 ? camera->orthographicSize : 8.0f;
  ppu_ = height_ / (2 * ortho);
  const engine::Vector3 cam = camera && camera->gameObject() ? camera->transform().position() : engine::Vector3{};
  camX_ = cam.x;
  camY_ = cam.y;

  const SDL_Color bg = ToSdl(camera ? camera->background : Color::Black());
  if (!software_) {
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(sdl_);
    // Untextured geometry (panels) blends with the draw blend mode.
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
  }

  const std::vector<WorldItem> items = CollectWorld(scenes);
  atlas_.Begin(ctx.resources.spriteGeneration);
  for (const WorldItem& it : items) {
    if (!it.sprite) continue;
    const engine::Vector3 s = it.object->transform().lossyScale();
    const float k = std::max(std::fabs(s.x), std::fabs(s.y));
    atlas_.Want(*it.sprite->sprite, ppu_ * std::max(k, 0.25f));
  }
  // Pictures on the canvas are rasterised at their box size.
  for (engine::Scene* scene : scenes) {
    if (!scene) continue;
    for (const auto& root : scene->roots())
      root->VisitHierarchy(false, [&](const GameObject& o) {
        const auto* img = o.GetComponent<engine::UiImage>();
        if (img && img->enabled && img->sprite && o.GetComponent<engine::UiRect>()) {
          const engine::UiBox b = engine::UiSystem::Rect(o);
          const Vector2 sz = img->sprite->size;
          if (sz.x > 0 && sz.y > 0)
            atlas_.Want(*img->sprite, img->preserveAspect ? std::min(b.w / sz.x, b.h / sz.y)
                                                          : std::max(b.w / sz.x, b.h / sz.y));
        }
        return true;
      });
  }
  atlas_.Prepare();

  Batch batch{sdl_, stats_, software_, width_, height_};
  if (software_) {
    batch.atlas = &atlas_;
    Batch layer{sdl_, stats_, true, width_, height_};
    DrawSoftware(items, scenes, layer, batch, bg);
  } else {
    DrawWorld(items, batch);
    DrawUi(scenes, batch);
    batch.Flush();
  }
  texts_.EndFrame();
}

void Renderer::DrawWorld(const std::vector<WorldItem>& items, Batch& batch) { DrawItems(items, 0, items.size(), batch); }

namespace {

constexpr int Tile = 32;  // damage is tracked on a grid of tiles this many pixels across
// A frame with this many pixels to compose or more is shared out over the workers.
constexpr int64_t ThreadedPixels = 1 << 18;

// The target's pixels as our kernels see them, when they can: 32-bit words with the colour
// channels in either order, needing no lock, and covering the screen.
bool TargetPicture(SDL_Surface* s, int width, int height, blit::Picture& out) {
  if (!s || !s->pixels || SDL_MUSTLOCK(s) || s->w < width || s->h < height) return false;
  switch (s->format->format) {
    case SDL_PIXELFORMAT_ARGB8888:
    case SDL_PIXELFORMAT_RGB888:
      out.rgba = false;
      break;
    case SDL_PIXELFORMAT_ABGR8888:
    case SDL_PIXELFORMAT_BGR888:
      out.rgba = true;
      break;
    default:
      return false;
  }
  out.pixels = static_cast<uint8_t*>(s->pixels);
  out.pitch = s->pitch;
  out.width = width;
  out.height = height;
  return true;
}


struct Tiles {
  int cols = 0, rows = 0, width = 0, height = 0;
  std::vector<uint8_t> dirty;
  Tiles(int w, int h) : cols((w + Tile - 1) / Tile), rows((h + Tile - 1) / Tile), width(w), height(h) {
    dirty.assign(static_cast<size_t>(cols) * rows, 0);
  }
  void Mark(const SDL_Rect& r) {
    for (int ty = r.y / Tile; ty <= (r.y + r.h - 1) / Tile; ++ty)
      for (int tx = r.x / Tile; tx <= (r.x + r.w - 1) / Tile; ++tx) dirty[static_cast<size_t>(ty) * cols + tx] = 1;
  }
  void Add(const Tiles& o) {
    for (size_t i = 0; i < dirty.size(); ++i) dirty[i] |= o.dirty[i];
  }
  // Past this share of the screen a whole redraw costs about the same and is simpler.
  bool MostOfTheScreen() const {
    size_t n = 0;
    for (uint8_t d : dirty) n += d;
    return n * 10 > dirty.size() * 6;
  }
  // Runs of dirty tiles along each row, grown downwards while the next row has the same run.
  std::vector<SDL_Rect> Rects() const {
    std::vector<SDL_Rect> out;
    std::vector<int> open(static_cast<size_t>(cols) + 1, -1), openEnd(open.size(), -1);
    std::vector<int> next(open.size()), nextEnd(open.size());
    for (int ty = 0; ty < rows; ++ty) {
      std::fill(next.begin(), next.end(), -1);
      std::fill(nextEnd.begin(), nextEnd.end(), -1);
      for (int tx = 0; tx < cols;) {
        if (!dirty[static_cast<size_t>(ty) * cols + tx]) {
          ++tx;
          continue;
        }
        int end = tx;
        while (end < cols && dirty[static_cast<size_t>(ty) * cols + end]) ++end;
        const int y = ty * Tile, h = std::min(height, y + Tile) - y;
        const int above = open[static_cast<size_t>(tx)];
        if (above >= 0 && openEnd[static_cast<size_t>(tx)] == end) {
          out[static_cast<size_t>(above)].h = y + h - out[static_cast<size_t>(above)].y;
          next[static_cast<size_t>(tx)] = above;
        } else {
          out.push_back({tx * Tile, y, std::min(width, end * Tile) - tx * Tile, h});
          next[static_cast<size_t>(tx)] = static_cast<int>(out.size()) - 1;
        }
        nextEnd[static_cast<size_t>(tx)] = end;
        tx = end;
      }
      open.swap(next);
      openEnd.swap(nextEnd);
    }
    return out;
  }
};

}  // namespace

// Marks where `now` differs from `before`: what appeared, went or changed, and what is drawn
// before something it used to be drawn after (its place is drawn again in the new order).
static void MarkDifferences(const std::vector<Renderer::DrawnItem>& before, const std::vector<Renderer::DrawnItem>& now,
                            Tiles& tiles) {
  // Equal items pair off first to first: both lists sorted by signature, then place, and merged.
  auto bySignature = [](const std::vector<Renderer::DrawnItem>& list) {
    std::vector<std::pair<uint64_t, int>> out(list.size());
    for (size_t i = 0; i < list.size(); ++i) out[i] = {list[i].signature, static_cast<int>(i)};
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto old = bySignature(before), fresh = bySignature(now);
  std::vector<int> pairedWith(now.size(), -1);
  for (size_t i = 0, j = 0; i < old.size() && j < fresh.size();) {
    if (old[i].first < fresh[j].first) {
      ++i;
    } else if (fresh[j].first < old[i].first) {
      ++j;
    } else {
      pairedWith[static_cast<size_t>(fresh[j].second)] = old[i].second;
      ++i;
      ++j;
    }
  }
  std::vector<uint8_t> kept(before.size(), 0);
  int latest = -1;
  for (size_t n = 0; n < now.size(); ++n) {
    const Renderer::DrawnItem& it = now[n];
    const int was = pairedWith[n];
    if (was < 0) {
      tiles.Mark(it.bounds);
      continue;
    }
    kept[static_cast<size_t>(was)] = 1;
    if (was < latest)
      tiles.Mark(it.bounds);
    else
      latest = was;
  }
  for (size_t i = 0; i < before.size(); ++i)
    if (!kept[i]) tiles.Mark(before[i].bounds);
}

// Marks the items that read atlas pixels the last Prepare wrote again: the same texture and
// place may show other pixels now.
static void MarkWritten(const std::vector<Renderer::DrawnItem>& items, const std::vector<ArtAtlas::Region>& written,
                        Tiles& tiles) {
  for (const ArtAtlas::Region& r : written) {
    int tw = 0, th = 0;
    if (SDL_QueryTexture(r.texture, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0) continue;
    const float u0 = static_cast<float>(r.x) / tw, u1 = static_cast<float>(r.x + r.w) / tw;
    const float v0 = static_cast<float>(r.y) / th, v1 = static_cast<float>(r.y + r.h) / th;
    for (const Renderer::DrawnItem& it : items)
      if (it.texture == r.texture && it.u0 < u1 && it.u1 > u0 && it.v0 < v1 && it.v1 > v0) tiles.Mark(it.bounds);
  }
}

// The software frame persists between frames: only where it differs from the last one is it
// cleared and drawn again. The background, the zone and the board's cells, which rarely change
// and lie under everything, are kept in a layer of their own, so a damaged pixel costs one copy
// of the layer and the pictures over it.
void Renderer::DrawSoftware(const std::vector<WorldItem>& items, const std::vector<engine::Scene*>& scenes, Batch& layer,
                            Batch& batch, SDL_Color bg) {
  lastPoses_.swap(poses_);
  poses_.clear();
  lastTextSizes_.swap(textSizes_);
  textSizes_.clear();
  blit::Picture target;
  const bool own = TargetPicture(target_, width_, height_, target);
  own_ = own;
  textWords_.clear();
  textSources_.clear();
  textEntries_.clear();
  size_t end = 0;
  while (end < items.size() && items[end].sprite && items[end].sprite->sprite &&
         items[end].sprite->sprite->folder == "BoardParts")
    ++end;
  DrawItems(items, 0, end, layer);
  layer.Flush();
  DrawItems(items, end, items.size(), batch);
  DrawUi(scenes, batch);
  batch.Flush();
  atlas_.FinishTurned();
  stats_.items = static_cast<int>(layer.items.size() + batch.items.size());

  uint32_t background;
  std::memcpy(&background, &bg, sizeof background);
  // An atlas started afresh may give old textures and places to other pictures: all is drawn again.
  whole_ = redrawWhole_ || width_ != lastW_ || height_ != lastH_ || background != lastBackground_ || atlas_.cleared();
  bool layerWhole = whole_ || !layerUsed_;
  const bool useLayer = end > 0;
  // Our kernels compose the frame where the target's pixels are 32-bit words and they can be
  // written directly; the board layer is then pixels of our own.
  whole_ = whole_ || own != lastOwn_;
  bool layered = false;
  if (own) {
    layered = useLayer;
    const size_t size = static_cast<size_t>(width_) * height_;
    if (layered && (layerPixels_.size() != size || layerW_ != width_ || layerH_ != height_ || layerRgba_ != target.rgba)) {
      layerPixels_.assign(size, 0);
      layerW_ = width_;
      layerH_ = height_;
      layerRgba_ = target.rgba;
      layerWhole = true;
    }
  } else {
    if (useLayer && (!layer_ || layerW_ != width_ || layerH_ != height_)) {
      if (layer_) SDL_DestroyTexture(layer_);
      layer_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width_, height_);
      layerW_ = width_;
      layerH_ = height_;
      if (layer_) SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_NONE);
      layerWhole = true;
    }
    layered = useLayer && layer_;
  }
  if (!layered) {
    // No layer (no board, no texture for it, or pictures in it only SDL can draw): its pictures
    // are drawn with the rest.
    batch.Prepend(layer);
    whole_ = whole_ || layerUsed_;
  }

  Tiles layerTiles(width_, height_), frameTiles(width_, height_);
  if (layered && !layerWhole) {
    MarkDifferences(lastLayer_, layer.items, layerTiles);
    MarkWritten(lastLayer_, atlas_.written(), layerTiles);
    MarkWritten(layer.items, atlas_.written(), layerTiles);
    layerWhole = layerTiles.MostOfTheScreen();
  }
  if (layered && layerWhole) whole_ = true;
  if (!whole_) {
    MarkDifferences(last_, batch.items, frameTiles);
    MarkWritten(last_, atlas_.written(), frameTiles);
    MarkWritten(batch.items, atlas_.written(), frameTiles);
    frameTiles.Add(layerTiles);
    whole_ = frameTiles.MostOfTheScreen();
  }

  const SDL_Rect screen{0, 0, width_, height_};
  damage_ = whole_ ? std::vector<SDL_Rect>{} : frameTiles.Rects();
  const std::vector<SDL_Rect> frameRects = whole_ ? std::vector<SDL_Rect>{screen} : damage_;
  if (own) {
    const blit::Picture layerPicture{reinterpret_cast<uint8_t*>(layerPixels_.data()), width_ * 4, width_, height_, target.rgba};
    // Where SDL must draw (what is not a copy or a fill): those pieces are composed on this thread.
    std::vector<SDL_Rect> bySdl;
    for (const DrawnItem& it : layer.items)
      if (layered && !OwnKernelsDraw(it)) bySdl.push_back(it.bounds);
    for (const DrawnItem& it : batch.items)
      if (!OwnKernelsDraw(it)) bySdl.push_back(it.bounds);
    FlushSdl();
    ComposeOwn(batch, frameRects, target, layered ? &layer : nullptr, layerPicture,
               layered && !layerWhole ? &layerTiles.dirty : nullptr, bg, bySdl);
    if (layered && (layerWhole || std::find(layerTiles.dirty.begin(), layerTiles.dirty.end(), 1) != layerTiles.dirty.end()))
      ++stats_.layerRedraws;
    UnlockAll();
  } else {
    if (layered) {
      const std::vector<SDL_Rect> rects = layerWhole ? std::vector<SDL_Rect>{screen} : layerTiles.Rects();
      if (!rects.empty() && SDL_SetRenderTarget(sdl_, layer_) == 0) {
        Compose(layer, rects, layerWhole, nullptr, bg);
        SDL_SetRenderTarget(sdl_, nullptr);
        ++stats_.layerRedraws;
      }
    }
    Compose(batch, frameRects, whole_, layered ? layer_ : nullptr, bg);
  }

  last_ = std::move(batch.items);
  lastLayer_ = layered ? std::move(layer.items) : std::vector<DrawnItem>{};
  layerUsed_ = layered;
  lastOwn_ = own;
  lastW_ = width_;
  lastH_ = height_;
  lastBackground_ = background;
  redrawWhole_ = false;
}

void Renderer::CopyBySdl(const DrawnItem& it) {
  SDL_SetTextureColorMod(it.texture, it.color.r, it.color.g, it.color.b);
  SDL_SetTextureAlphaMod(it.texture, it.color.a);
  SDL_RenderCopy(sdl_, it.texture, &it.from, &it.to);
  SDL_SetTextureColorMod(it.texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(it.texture, 255);
}

void Renderer::QueueTriangles(const Batch& batch, const DrawnItem& it) {
  const int base = static_cast<int>(scratchVertices_.size()) - it.firstVertex;
  scratchVertices_.insert(scratchVertices_.end(), batch.vertices.begin() + it.firstVertex,
                          batch.vertices.begin() + it.vertexEnd);
  for (int i = it.firstIndex; i < it.indexEnd; ++i) scratchIndices_.push_back(batch.indices[static_cast<size_t>(i)] + base);
}

// Draws `rects` of the current target: each one cleared with the camera's colour (or copied from
// `under`), then every item that meets it, in order, clipped to it. Items in a row with one
// texture go out in one call.
void Renderer::Compose(const Batch& batch, const std::vector<SDL_Rect>& rects, bool whole, SDL_Texture* under,
                       SDL_Color background) {
  for (const SDL_Rect& rect : rects) {
    SDL_RenderSetClipRect(sdl_, whole ? nullptr : &rect);
    if (under) {
      SDL_RenderCopy(sdl_, under, &rect, &rect);
    } else {
      SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(sdl_, background.r, background.g, background.b, 255);
      if (whole)
        SDL_RenderClear(sdl_);
      else
        SDL_RenderFillRect(sdl_, &rect);
    }
    // Untextured geometry (panels) blends with the draw blend mode.
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    stats_.damagedPixels += static_cast<int64_t>(rect.w) * rect.h;
    SDL_Texture* texture = nullptr;
    auto flush = [&] {
      if (scratchIndices_.empty()) return;
      SDL_RenderGeometry(sdl_, texture, scratchVertices_.data(), static_cast<int>(scratchVertices_.size()),
                         scratchIndices_.data(), static_cast<int>(scratchIndices_.size()));
      ++stats_.drawCalls;
      scratchVertices_.clear();
      scratchIndices_.clear();
    };
    for (const DrawnItem& it : batch.items) {
      if (!whole && !SDL_HasIntersection(&it.bounds, &rect)) continue;
      if (it.copy) {
        flush();
        CopyBySdl(it);
        ++stats_.copies;
        ++stats_.redrawn;
        continue;
      }
      if (it.texture != texture) flush();
      texture = it.texture;
      QueueTriangles(batch, it);
      ++stats_.redrawn;
    }
    flush();
  }
  SDL_RenderSetClipRect(sdl_, nullptr);
}

const blit::Picture* Renderer::Pixels(SDL_Texture* texture) {
  if (!texture) return nullptr;
  auto [at, fresh] = locked_.try_emplace(texture);
  Locked& l = at->second;
  if (fresh) {
    // The software renderer's streaming textures lock as a pointer into their own pixels: no copy.
    Uint32 format = 0;
    int access = 0, w = 0, h = 0;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_QueryTexture(texture, &format, &access, &w, &h) == 0 && access == SDL_TEXTUREACCESS_STREAMING &&
        (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_ABGR8888) &&
        SDL_GetTextureBlendMode(texture, &mode) == 0 && mode == SDL_BLENDMODE_BLEND &&
        SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
      l.picture = {static_cast<uint8_t*>(pixels), pitch, w, h, format == SDL_PIXELFORMAT_ABGR8888};
      l.ok = true;
    }
  }
  return l.ok ? &l.picture : nullptr;
}

void Renderer::UnlockAll() {
  for (auto& [texture, l] : locked_)
    if (l.ok) SDL_UnlockTexture(texture);
  locked_.clear();
}

void Renderer::FlushSdl() {
  SDL_RenderFlush(sdl_);
  sdlPending_ = false;
}

void Renderer::ComposePart(const Batch& batch, const SDL_Rect& r, int top, const blit::Picture& target,
                           const blit::Picture* under, SDL_Color bg, PartStats& st) {
  if (under)
    blit::Copy(target, r.x, r.y, *under, r.x, r.y, r.w, r.h);
  else if (bg.a)
    blit::Fill(target, r.x, r.y, r.w, r.h, {bg.r, bg.g, bg.b, 255}, false);
  SDL_Texture* texture = nullptr;
  bool clipped = false;
  // Triangles queued for SDL, sent before anything else is drawn.
  auto send = [&] {
    if (scratchIndices_.empty()) return;
    SDL_RenderGeometry(sdl_, texture, scratchVertices_.data(), static_cast<int>(scratchVertices_.size()),
                       scratchIndices_.data(), static_cast<int>(scratchIndices_.size()));
    scratchVertices_.clear();
    scratchIndices_.clear();
    sdlPending_ = true;
  };
  const int rx1 = r.x + r.w, ry1 = r.y + r.h;
  for (const DrawnItem& it : batch.items) {
    const SDL_Rect& b = it.bounds;
    if (b.x >= rx1 || b.y >= ry1 || b.x + b.w <= r.x || b.y + b.h <= r.y) continue;
    // Counted once per rectangle: in the band that holds its first row there.
    const bool counted = std::max(b.y, top) >= r.y;
    st.redrawn += counted;
    const blit::Picture* src = it.copy ? FindLocked(it.texture) : nullptr;
    if (it.fill || src || it.inPlace) {
      if (sdlPending_ || !scratchIndices_.empty()) {
        send();
        FlushSdl();
      }
      const int x0 = std::max(r.x, it.to.x), y0 = std::max(r.y, it.to.y);
      const int x1 = std::min(rx1, it.to.x + it.to.w), y1 = std::min(ry1, it.to.y + it.to.h);
      if (x1 <= x0 || y1 <= y0) continue;
      const blit::Colour c{it.color.r, it.color.g, it.color.b, it.color.a};
      if (it.fill) {
        blit::Fill(target, x0, y0, x1 - x0, y1 - y0, c, true);
      } else if (it.inPlace) {
        // Only what this piece shows is sampled (the same words the whole picture has there), then
        // blended as a turned copy is: its tint is in its pixels.
        const TurnedEntry& te = *it.inPlace;
        thread_local std::vector<uint32_t> window;
        const int w = x1 - x0, h = y1 - y0;
        window.resize(static_cast<size_t>(w) * h);
        ResampleFastWindow(*te.source, te.map, te.tint, window.data(), w, y0 - it.to.y, y1 - it.to.y, x0 - it.to.x,
                           x1 - it.to.x);
        const blit::Picture part{reinterpret_cast<uint8_t*>(window.data()), w * 4, w, h, false};
        blit::Blend(target, x0, y0, part, 0, 0, w, h, {255, 255, 255, 255});
        st.inPlace += y0 == std::max(it.to.y, top);
      } else {
        blit::Blend(target, x0, y0, *src, it.from.x + (x0 - it.to.x), it.from.y + (y0 - it.to.y), x1 - x0, y1 - y0, c);
        st.copies += y0 == std::max(it.to.y, top);
      }
      continue;
    }
    // What only SDL draws, in its place (never on a worker: such frames are composed on this thread).
    st.bySdl += counted;
    if (!clipped) {
      SDL_RenderSetClipRect(sdl_, &r);
      SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
      clipped = true;
    }
    if (it.copy) {
      send();
      CopyBySdl(it);
      sdlPending_ = true;
      st.copies += counted;
      continue;
    }
    if (it.texture != texture) send();
    texture = it.texture;
    QueueTriangles(batch, it);
  }
  send();
  if (clipped) {
    // The clip goes with the piece: SDL's drawing of it is done before the next piece's.
    FlushSdl();
    SDL_RenderSetClipRect(sdl_, nullptr);
  }
}

void Renderer::ComposeOwn(const Batch& batch, const std::vector<SDL_Rect>& rects, const blit::Picture& target,
                          const Batch* layer, const blit::Picture& layerPixels, const std::vector<uint8_t>* layerDirty,
                          SDL_Color bg, const std::vector<SDL_Rect>& bySdl) {
  // Bands of rows one tile high: a band's overdraw stays in the cache, and bands share out over
  // threads. The pieces are the same whatever the thread count, and so are the pixels. Pieces
  // where SDL draws are composed first, on this thread; the rest are shared out.
  struct Part {
    SDL_Rect rect;
    int top;  // of the rectangle it is cut from
  };
  std::vector<Part> ours, sdls;
  int64_t pixels = 0, ourPixels = 0;
  for (const SDL_Rect& rect : rects) {
    const int x0 = std::max(0, rect.x), y0 = std::max(0, rect.y);
    const int x1 = std::min(target.width, rect.x + rect.w), y1 = std::min(target.height, rect.y + rect.h);
    if (x1 <= x0 || y1 <= y0) continue;
    pixels += int64_t{x1 - x0} * (y1 - y0);
    for (int y = y0; y < y1;) {
      const int end = std::min(y1, (y / Tile + 1) * Tile);
      const Part part{{x0, y, x1 - x0, end - y}, y0};
      const bool sdl = std::any_of(bySdl.begin(), bySdl.end(), [&](const SDL_Rect& b) {
        return b.x < x1 && b.x + b.w > x0 && b.y < end && b.y + b.h > y;
      });
      if (sdl) {
        // SDL scales or turns a picture whole for each call: runs of its bands go as one piece.
        if (!sdls.empty() && sdls.back().top == y0 && sdls.back().rect.y + sdls.back().rect.h == y)
          sdls.back().rect.h += end - y;
        else
          sdls.push_back(part);
      } else {
        ours.push_back(part);
        ourPixels += int64_t{x1 - x0} * (end - y);
      }
      y = end;
    }
  }
  // The layer is drawn again where it changed: straight into the frame (where SDL can draw too),
  // then kept from there. Elsewhere the frame starts from the kept layer.
  const int cols = (target.width + Tile - 1) / Tile;
  auto layerChanged = [&](const SDL_Rect& r) {
    if (!layerDirty) return true;
    for (int ty = r.y / Tile; ty <= (r.y + r.h - 1) / Tile; ++ty)
      for (int tx = r.x / Tile; tx <= (r.x + r.w - 1) / Tile; ++tx)
        if ((*layerDirty)[static_cast<size_t>(ty) * cols + tx]) return true;
    return false;
  };
  auto compose = [&](const Part& p, PartStats& st) {
    if (layer && layerChanged(p.rect)) {
      ComposePart(*layer, p.rect, p.top, target, nullptr, bg, st);
      blit::Copy(layerPixels, p.rect.x, p.rect.y, target, p.rect.x, p.rect.y, p.rect.w, p.rect.h);
      ComposePart(batch, p.rect, p.top, target, nullptr, {0, 0, 0, 0}, st);
    } else {
      ComposePart(batch, p.rect, p.top, target, layer ? &layerPixels : nullptr, bg, st);
    }
  };
  PartStats sdlStats;
  for (const Part& p : sdls) compose(p, sdlStats);
  std::vector<PartStats> partStats(ours.size());
  auto run = [&](int i) { compose(ours[static_cast<size_t>(i)], partStats[static_cast<size_t>(i)]); };
  Workers& workers = workers_ ? *workers_ : Workers::Shared();
  const int n = static_cast<int>(ours.size());
  if (ourPixels >= ThreadedPixels && workers.count() > 1)
    workers.For(n, run);
  else
    for (int i = 0; i < n; ++i) run(i);
  partStats.push_back(sdlStats);
  stats_.damagedPixels += pixels;
  stats_.parts += static_cast<int>(ours.size() + sdls.size());
  for (const PartStats& p : partStats) {
    stats_.redrawn += p.redrawn;
    stats_.copies += p.copies;
    stats_.bySdl += p.bySdl;
    stats_.inPlace += p.inPlace;
  }
}

void Renderer::DrawItems(const std::vector<WorldItem>& items, size_t from, size_t to, Batch& batch) {
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  auto toScreen = [&](Vector2 p) -> SDL_FPoint { return {(p.x - camX_) * ppu_ + w / 2, h / 2 - (p.y - camY_) * ppu_}; };
  auto quad = [&](SDL_Texture* tex, const engine::Transform& t, Vector2 lo, Vector2 hi, const SDL_FPoint (&uv)[4],
                  SDL_Color color) {
    const engine::Vector3 pos = t.position();
    const engine::Vector3 scale = t.lossyScale();
    const float rot = t.rotation();
    const Vector2 local[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    SDL_FPoint p[4];
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (int i = 0; i < 4; ++i) {
      const Vector2 v = engine::mathf::Rotate({local[i].x * scale.x, local[i].y * scale.y}, rot);
      p[i] = toScreen({pos.x + v.x, pos.y + v.y});
      minX = std::min(minX, p[i].x);
      maxX = std::max(maxX, p[i].x);
      minY = std::min(minY, p[i].y);
      maxY = std::max(maxY, p[i].y);
    }
    if (maxX < 0 || maxY < 0 || minX > w || minY > h) {
      ++stats_.culled;
      return;
    }
    batch.Quad(tex, p, uv, color);
  };

  for (size_t i = from; i < to; ++i) {
    const WorldItem& it = items[i];
    const engine::Transform& t = it.object->transform();
    if (it.sprite) {
      const AtlasEntry* e = atlas_.Get(*it.sprite->sprite);
      if (!e) continue;
      if (software_ && DrawTurned(*it.sprite, *e, t, batch)) continue;
      const SDL_FPoint uv[4] = {{e->u0, e->v1}, {e->u1, e->v1}, {e->u1, e->v0}, {e->u0, e->v0}};
      quad(e->texture, t, {-e->half.x, -e->half.y}, {e->half.x, e->half.y}, uv, ToSdl(it.sprite->color));
    } else if (it.text) {
      const float scale = std::fabs(t.lossyScale().y);
      const float exact = it.text->size * ppu_ * scale / TextCache::CapHeight;
      if (exact < 3) continue;
      const int still = software_ ? StillTextSize(it.text, exact) : 0;
      const int px = still > 0 ? still : QuantiseTextSize(exact);
      const TextCache::Entry* e = texts_.Get(it.text->text, px, false);
      if (!e) continue;
      // The texture is drawn at the exact size: convert back to world units at this scale.
      const float k = exact / px / (ppu_ * std::max(scale, 1e-4f));
      const float tw = e->w * k, th = e->h * k;
      float x0 = -tw / 2;
      if (it.text->align == engine::TextAlign::Left) x0 = 0;
      if (it.text->align == engine::TextAlign::Right) x0 = -tw;
      const SDL_FPoint uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      const engine::Vector3 ts = t.lossyScale();
      if (software_ && px != exact && t.rotation() == 0 && ts.x > 0 && ts.y > 0) {
        // Upright and scaled: its screen rectangle, y down.
        const engine::Vector3 pos = t.position();
        const float sx = (pos.x + x0 * ts.x - camX_) * ppu_ + w / 2, sy = h / 2 - (pos.y + th / 2 * ts.y - camY_) * ppu_;
        if (ScaledTextInPlace(*e, sx, sy, tw * ts.x * ppu_, th * ts.y * ppu_, ToSdl(it.text->color), batch)) continue;
      }
      quad(e->texture, t, {x0, -th / 2}, {x0 + tw, th / 2}, uv, ToSdl(it.text->color));
    }
  }
}

// The software renderer blends a picture fast only as a straight copy: one shown turned, scaled
// off its raster's size or mirrored is resampled into an upright picture of its own (kept while it
// stays as it is) and copied with its centre on the nearest pixel corner.
bool Renderer::DrawTurned(const engine::SpriteRenderer& sprite, const AtlasEntry& e, const engine::Transform& t,
                          Batch& batch) {
  const engine::Vector3 scale = t.lossyScale();
  const engine::Vector3 pos = t.position();
  const float cx = (pos.x - camX_) * ppu_ + width_ / 2.0f, cy = height_ / 2.0f - (pos.y - camY_) * ppu_;
  return TurnedCopy(&sprite, *sprite.sprite, e, cx, cy, t.rotation(), ppu_ * scale.x, ppu_ * scale.y,
                    ToSdl(sprite.color), batch);
}

bool Renderer::TurnedCopy(const void* who, const engine::Sprite& sprite, const AtlasEntry& e, float centreX,
                          float centreY, float degrees, float ex, float ey, SDL_Color c, Batch& batch) {
  const float turns = degrees / 360.0f;
  const bool upright = turns == std::round(turns) && ex > 0 && ey > 0;
  if (upright && std::fabs(2 * e.half.x * ex - e.width) < 1.5f && std::fabs(2 * e.half.y * ey - e.height) < 1.5f)
    return false;  // already a copy
  const float cx = std::round(centreX), cy = std::round(centreY);
  const float reach = std::hypot(e.half.x * ex, e.half.y * ey) + 2;
  if (cx + reach < 0 || cy + reach < 0 || cx - reach > width_ || cy - reach > height_) {
    ++stats_.culled;
    return true;
  }
  if (c.a == 0) return true;  // blends to nothing: not worth a picture
  // Turning or changing size since the last frame: made on a coarser grid.
  const Pose pose{degrees, ex, ey};
  const auto last = lastPoses_.find(who);
  const bool moving = last != lastPoses_.end() && !(last->second == pose);
  poses_[who] = pose;
  // Our own compositor can resample a picture that finds no room as it draws it.
  Tint tint{c.r, c.g, c.b, c.a};
  const TurnedEntry* te = atlas_.Turned(sprite, degrees, {ex, ey}, tint, moving, own_);
  if (!te) return false;
  const float x0 = cx - te->width / 2, y0 = cy - te->height / 2;
  if (!te->texture) {
    batch.InPlace(*te, static_cast<int>(x0), static_cast<int>(y0));
    return true;
  }
  const float x1 = x0 + te->width, y1 = y0 + te->height;
  const SDL_FPoint p[4] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
  const SDL_FPoint uv[4] = {{te->u0, te->v1}, {te->u1, te->v1}, {te->u1, te->v0}, {te->u0, te->v0}};
  batch.Quad(te->texture, p, uv, {tint.r, tint.g, tint.b, tint.a});
  return true;
}

bool Renderer::ScaledTextInPlace(const TextCache::Entry& e, float x, float y, float w, float h, SDL_Color c,
                                 Batch& batch) {
  if (!own_ || !(w > 0.5f) || !(h > 0.5f) || c.a == 0 || e.w <= 0 || e.h <= 0) return false;
  const float cx = std::round(x + w / 2), cy = std::round(y + h / 2);
  if (cx + w < 0 || cy + h < 0 || cx - w > width_ || cy - h > height_) return false;
  const blit::Picture* pixels = Pixels(e.texture);
  if (!pixels || pixels->rgba || pixels->width < e.w || pixels->height < e.h) return false;
  ResampleSource& source = textSources_.emplace_back();
  source = BorderedWords(pixels->pixels, e.w, e.h, static_cast<size_t>(pixels->pitch), textWords_.emplace_back());
  // Centred on the pixel corner nearest its centre, as a turned copy is.
  TurnedEntry& te = textEntries_.emplace_back();
  te.width = 2 * (static_cast<int>(std::ceil(w / 2)) + 1);
  te.height = 2 * (static_cast<int>(std::ceil(h / 2)) + 1);
  te.source = &source;
  te.map = {te.width, te.height, 1, 0, static_cast<float>(e.w) / w, static_cast<float>(e.h) / h};
  te.tint = {c.r, c.g, c.b, c.a};
  engine::DrawHasher hash;
  hash.Add(static_cast<const void*>(e.texture));
  hash.Add(e.w);
  hash.Add(e.h);
  hash.Add(w);
  hash.Add(h);
  uint32_t tint;
  std::memcpy(&tint, &c, sizeof tint);
  hash.Word(tint);
  te.identity = hash.value();
  batch.InPlace(te, static_cast<int>(cx) - te.width / 2, static_cast<int>(cy) - te.height / 2);
  return true;
}

// The size steps keep a growing or shrinking text from making a texture every frame; a text whose
// size holds is made at that size instead, so the software renderer copies it instead of scaling it
// through its triangle blitter.
int Renderer::StillTextSize(const void* text, float exact) {
  textSizes_[text] = exact;
  const auto last = lastTextSizes_.find(text);
  if (last == lastTextSizes_.end() || last->second != exact) return 0;
  return std::max(1, static_cast<int>(std::lround(exact)));
}

void Renderer::DrawUi(const std::vector<engine::Scene*>& scenes, Batch& batch) {
  const float h = static_cast<float>(height_);
  const float uiScale = engine::UiSystem::Scale();
  // The kept objects' canvas (the notice plate) goes over the scene's own screens: last.
  for (auto it = scenes.rbegin(); it != scenes.rend(); ++it) {
    engine::Scene* scene = *it;
    if (!scene) continue;
    for (const auto& root : scene->roots()) {
      root->VisitHierarchy(false, [&](const GameObject& o) {
        if (o.destroying()) return false;
        if (!o.GetComponent<engine::UiRect>()) return true;
        const float alpha = engine::UiSystem::Alpha(o);
        if (alpha <= 0.002f) return false;  // a hidden group hides its children
        const engine::UiBox b = engine::UiSystem::Rect(o);
        const float top = h - (b.y + b.h);  // screen pixels, y down
        if (const auto* img = o.GetComponent<engine::UiImage>(); img && img->enabled) {
          if (img->sprite) {
            if (const AtlasEntry* e = atlas_.Get(*img->sprite)) {
              const Vector2 sz = img->sprite->size;
              float sx = b.w / sz.x, sy = b.h / sz.y;
              if (img->preserveAspect) sx = sy = std::min(sx, sy);
              const float cx = b.x + b.w / 2, cy = top + b.h / 2;
              const SDL_Color color = ToSdl(Feedback(o, img->color), alpha);
              // Turned (hex pieces of a level picture) or scaled off its raster: a resampled copy.
              const bool copied =
                  software_ && TurnedCopy(img, *img->sprite, *e, cx, cy, o.transform().rotation(), sx, sy, color, batch);
              const float hx = e->half.x * sx, hy = e->half.y * sy;
              SDL_FPoint p[4] = {{cx - hx, cy + hy}, {cx + hx, cy + hy}, {cx + hx, cy - hy}, {cx - hx, cy - hy}};
              // Turned pictures (hex pieces of a level picture) turn about their centre;
              // counter-clockwise on screen, where y grows downwards.
              if (const float rot = o.transform().rotation(); rot != 0) {
                const float rad = -rot * engine::mathf::Deg2Rad, c = std::cos(rad), sn = std::sin(rad);
                for (SDL_FPoint& q : p) {
                  const float dx = q.x - cx, dy = q.y - cy;
                  q = {cx + dx * c - dy * sn, cy + dx * sn + dy * c};
                }
              }
              const SDL_FPoint uv[4] = {{e->u0, e->v1}, {e->u1, e->v1}, {e->u1, e->v0}, {e->u0, e->v0}};
              if (!copied) batch.Quad(e->texture, p, uv, color);
            }
          } else {
            batch.RoundedRect(b.x, top, b.w, b.h, img->cornerRadius * uiScale, ToSdl(Feedback(o, img->color), alpha));
          }
        }
        if (const auto* sl = o.GetComponent<engine::UiSlider>(); sl && sl->enabled) {
          const float r = b.h / 2;
          batch.RoundedRect(b.x, top, b.w, b.h, r, ToSdl(sl->background, alpha));
          const float fw = std::max(b.h, b.w * engine::mathf::Clamp01(sl->Normalized()));
          batch.RoundedRect(b.x, top, fw, b.h, r, ToSdl(sl->fill, alpha));
          const float knob = b.h * 1.5f;
          batch.RoundedRect(b.x + fw - r - knob / 2, top + b.h / 2 - knob / 2, knob, knob, knob / 2,
                            ToSdl(Color::White(), alpha));
        }
        if (const auto* tx = o.GetComponent<engine::UiText>(); tx && tx->enabled && !tx->text.empty()) {
          FittedText fit = FitUiText(texts_, *tx, b, uiScale);
          if (software_ && fit.entry && !fit.wrapped && fit.scale != 1)
            if (const int px = StillTextSize(tx, fit.DrawnSize()); px > 0)
              if (const TextCache::Entry* e = texts_.Get(tx->text, px, tx->bold, 0, tx->align);
                  e && (b.w <= 0 || e->w <= b.w + 1)) {
                fit.entry = e;
                fit.scale = 1;
                fit.pixelSize = px;
              }
          if (const TextCache::Entry* e = fit.entry) {
            const float k = fit.scale;
            const float w = e->w * k, th = e->h * k;
            float x = b.x + (b.w - w) / 2;
            if (tx->align == engine::TextAlign::Left) x = b.x;
            if (tx->align == engine::TextAlign::Right) x = b.x + b.w - w;
            const float y = top + (b.h - th) / 2;
            const SDL_FPoint p[4] = {{x, y + th}, {x + w, y + th}, {x + w, y}, {x, y}};
            const SDL_FPoint uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            if (!(software_ && k != 1 && ScaledTextInPlace(*e, x, y, w, th, ToSdl(tx->color, alpha), batch)))
              batch.Quad(e->texture, p, uv, ToSdl(tx->color, alpha));
          }
        }
        return true;
      });
    }
  }
}

}  // namespace app
