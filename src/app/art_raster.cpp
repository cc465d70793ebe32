// Anti-aliased rasterising of vector art and the texture atlas of rasterised pictures.
#include "app/art_raster.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/workers.h"
#include "engine/context.h"

namespace app {

namespace {

using engine::Vector2;
using Contour = std::vector<Vector2>;

struct Canvas {
  int w, h;
  std::vector<float> px;  // premultiplied RGBA
};

// Fills the union (non-zero winding) of `contours`, given in pixel coordinates, with colour `c`.
void FillContours(Canvas& cv, const std::vector<Contour>& contours, engine::Color c, int rows) {
  if (c.a <= 0) return;
  struct Edge {
    float x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (const Contour& ct : contours) {
    if (ct.size() < 3) continue;
    for (size_t i = 0; i < ct.size(); ++i) {
      const Vector2 a = ct[i], b = ct[(i + 1) % ct.size()];
      minX = std::min(minX, a.x);
      maxX = std::max(maxX, a.x);
      minY = std::min(minY, a.y);
      maxY = std::max(maxY, a.y);
      if (a.y == b.y) continue;
      edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1});
    }
  }
  if (edges.empty()) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(minX)));
  const int x1 = std::min(cv.w, static_cast<int>(std::ceil(maxX)) + 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
  const int y1 = std::min(cv.h, static_cast<int>(std::ceil(maxY)) + 1);
  if (x0 >= x1 || y0 >= y1) return;
  const int bw = x1 - x0;
  std::vector<float> cov(bw + 1), run(bw + 2);
  std::vector<std::pair<float, int>> cross;
  const float w = 1.0f / rows;
  // Edges by their top; a row only looks at the edges that span it.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  std::vector<const Edge*> active;
  size_t next = 0;
  for (int y = y0; y < y1; ++y) {
    while (next < edges.size() && edges[next].y0 < y + 1) active.push_back(&edges[next++]);
    std::erase_if(active, [y](const Edge* e) { return e->y1 <= y; });
    if (active.empty()) continue;
    std::fill(cov.begin(), cov.end(), 0.0f);
    std::fill(run.begin(), run.end(), 0.0f);
    bool any = false;
    for (int s = 0; s < rows; ++s) {
      const float sy = y + (s + 0.5f) / rows;
      cross.clear();
      for (const Edge* e : active)
        if (sy >= e->y0 && sy < e->y1) cross.push_back({e->x0 + (sy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir});
      if (cross.size() < 2) continue;
      std::sort(cross.begin(), cross.end());
      int winding = 0;
      float start = 0;
      for (const auto& [x, dir] : cross) {
        const int before = winding;
        winding += dir;
        if (before == 0 && winding != 0) {
          start = x;
        } else if (before != 0 && winding == 0) {
          // Span [start, x) in pixels, relative to the box.
          const float xa = std::clamp(start - x0, 0.0f, static_cast<float>(bw));
          const float xb = std::clamp(x - x0, 0.0f, static_cast<float>(bw));
          if (xb <= xa) continue;
          any = true;
          const int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
          if (ia == ib) {
            cov[ia] += (xb - xa) * w;
          } else {
            cov[ia] += (ia + 1 - xa) * w;
            run[ia + 1] += w;
            run[ib] -= w;
            cov[ib] += (xb - ib) * w;
          }
        }
      }
    }
    if (!any) continue;
    float acc = 0;
    float* row = &cv.px[(static_cast<size_t>(y) * cv.w + x0) * 4];
    for (int i = 0; i < bw; ++i) {
      acc += run[i];
      const float k = std::min(1.0f, cov[i] + acc) * c.a;
      if (k <= 0) continue;
      float* p = row + i * 4;
      p[0] = c.r * k + p[0] * (1 - k);
      p[1] = c.g * k + p[1] * (1 - k);
      p[2] = c.b * k + p[2] * (1 - k);
      p[3] = k + p[3] * (1 - k);
    }
  }
}

Contour Disc(Vector2 c, float r) {
  const int n = std::clamp(static_cast<int>(std::ceil(r * 2.5f)), 8, 64);
  Contour p;
  for (int i = 0; i < n; ++i) {
    const float a = 2 * engine::mathf::Pi * i / n;
    p.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return p;
}

// A stroke as a union of same-orientation pieces: a rectangle per segment, a disc per join.
std::vector<Contour> StrokeContours(const Contour& pts, float width, bool closed) {
  std::vector<Contour> out;
  const float h = width / 2;
  const size_t n = pts.size();
  if (n < 2 || h <= 0) return out;
  const size_t segments = closed ? n : n - 1;
  // Pixel space has y down, which mirrors every piece alike; only consistency matters.
  for (size_t i = 0; i < segments; ++i) {
    const Vector2 a = pts[i], b = pts[(i + 1) % n];
    const Vector2 d = b - a;
    const float len = d.Length();
    if (len < 1e-6f) continue;
    const Vector2 u = d / len, nrm{-u.y, u.x};
    out.push_back({a - nrm * h, b - nrm * h, b + nrm * h, a + nrm * h});
  }
  for (size_t i = 0; i < n; ++i) {
    if (!closed && (i == 0 || i == n - 1)) continue;
    out.push_back(Disc(pts[i], h));
  }
  // A rectangle turned the other way (y flip) must match the discs: flip the discs if needed.
  if (!out.empty()) {
    auto area = [](const Contour& c) {
      float s = 0;
      for (size_t i = 0; i < c.size(); ++i) {
        const Vector2 a = c[i], b = c[(i + 1) % c.size()];
        s += a.x * b.y - b.x * a.y;
      }
      return s;
    };
    const bool positive = area(out.front()) > 0;
    for (Contour& c : out)
      if ((area(c) > 0) != positive) std::reverse(c.begin(), c.end());
  }
  return out;
}

}  // namespace

int RotationalOrder(const engine::VectorArt& art) {
  float reach = 0;
  for (const engine::VectorPath& p : art.paths)
    for (const Vector2 v : p.points) reach = std::max(reach, v.Length());
  if (!(reach > 0)) return 1;
  const float eps = reach * 1e-4f;
  auto near = [eps](Vector2 a, Vector2 b) { return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps; };
  // Each path's points turned must be its points shifted round by some count (an open path's ends
  // would go elsewhere: such art counts as turning onto itself only by a full turn).
  auto turnsOnto = [&](int n) {
    const float rad = 2 * engine::mathf::Pi / static_cast<float>(n), c = std::cos(rad), sn = std::sin(rad);
    auto turned = [&](Vector2 v) { return Vector2{v.x * c - v.y * sn, v.x * sn + v.y * c}; };
    for (const engine::VectorPath& p : art.paths) {
      const size_t m = p.points.size();
      if (m == 0) continue;
      if (!p.closed) return false;
      const Vector2 first = turned(p.points[0]);
      bool onto = false;
      for (size_t j = 0; j < m && !onto; ++j) {
        if (!near(first, p.points[j])) continue;
        onto = true;
        for (size_t i = 1; i < m && onto; ++i) onto = near(turned(p.points[i]), p.points[(i + j) % m]);
      }
      if (!onto) return false;
    }
    return true;
  };
  for (const int n : {6, 4, 3, 2})
    if (turnsOnto(n)) return n;
  return 1;
}

uint8_t ToByte(float v) { return static_cast<uint8_t>(static_cast<int>(static_cast<double>(v) + 0.5)); }

Image RasterizeArt(const engine::VectorArt& art, engine::Vector2 size, float pixelsPerUnit, int pad, int rows) {
  Image img;
  const int cw = std::max(1, static_cast<int>(std::lround(size.x * pixelsPerUnit)));
  const int ch = std::max(1, static_cast<int>(std::lround(size.y * pixelsPerUnit)));
  img.width = cw + 2 * pad;
  img.height = ch + 2 * pad;
  const float sx = cw / size.x, sy = ch / size.y;
  Canvas cv{img.width, img.height, std::vector<float>(static_cast<size_t>(img.width) * img.height * 4, 0.0f)};
  auto toPixels = [&](Vector2 v) { return Vector2{(v.x + size.x / 2) * sx + pad, (size.y / 2 - v.y) * sy + pad}; };
  const float strokeScale = std::min(sx, sy);
  for (const engine::VectorPath& path : art.paths) {
    Contour pts;
    pts.reserve(path.points.size());
    for (Vector2 v : path.points) pts.push_back(toPixels(v));
    if (path.fill.a > 0 && path.closed && pts.size() >= 3) FillContours(cv, {pts}, path.fill, rows);
    if (path.stroke.a > 0 && path.strokeWidth > 0)
      FillContours(cv, StrokeContours(pts, path.strokeWidth * strokeScale, path.closed), path.stroke, rows);
  }
  img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
  const size_t count = static_cast<size_t>(img.width) * img.height;
  for (size_t i = 0; i < count; ++i) {
    const float* c = &cv.px[i * 4];
    const float a = c[3];
    if (a <= 1e-4f) continue;
    uint8_t* out = &img.rgba[i * 4];
    for (int k = 0; k < 3; ++k) out[k] = ToByte(std::clamp(c[k] / a, 0.0f, 1.0f) * 255);
    out[3] = ToByte(std::clamp(a, 0.0f, 1.0f) * 255);
  }
  // Transparent pixels take their neighbours' colour, so filtering does not darken edges. Only
  // covered neighbours are read, and only transparent pixels are written: done in place.
  const int w = img.width, h = img.height;
  uint8_t* px = img.rgba.data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = px + (static_cast<size_t>(y) * w + x) * 4;
      if (p[3] != 0) continue;
      int sum[3] = {0, 0, 0}, n = 0;
      for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny)
        for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
          const uint8_t* q = px + (static_cast<size_t>(ny) * w + nx) * 4;
          if (q[3] == 0) continue;
          sum[0] += q[0];
          sum[1] += q[1];
          sum[2] += q[2];
          ++n;
        }
      if (n)
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(sum[k] / n);
    }
  return img;
}

// The atlas ----------------------------------------------------------------------------------------

namespace {
constexpr int Pad = 2;
constexpr int Gap = 1;
}  // namespace

ArtAtlas::ArtAtlas(SDL_Renderer* renderer) : renderer_(renderer), workers_(&Workers::Shared()) {
  SDL_RendererInfo info;
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) {
    if (info.max_texture_width > 0)
      maxTexture_ = std::min(PageSize, std::min(info.max_texture_width, info.max_texture_height));
    // The software renderer's frame is composed by our own kernels, which read pages straight
    // from their pixels: such pages are streaming textures, and grow by a copy of those pixels.
    lockable_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    growable_ = lockable_ || (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  }
}

ArtAtlas::~ArtAtlas() { Clear(); }

void ArtAtlas::Clear() {
  cleared_ = true;
  for (Page& p : pages_)
    if (p.texture) SDL_DestroyTexture(p.texture);
  pages_.clear();
  slots_.clear();
  ClearTurned();
}

void ArtAtlas::ClearTurned() {
  pending_.clear();
  pendingPixels_ = 0;
  for (TurnedPage& p : turnedPages_)
    if (p.texture) SDL_DestroyTexture(p.texture);
  turnedPages_.clear();
  for (LargeTurned& l : large_)
    if (l.texture) SDL_DestroyTexture(l.texture);
  large_.clear();
  turned_.clear();
  cellClasses_.clear();
  inPlace_.clear();
  sources_.clear();
}

void ArtAtlas::Begin(int spriteGeneration) {
  FinishTurned();
  inPlace_.clear();
  generation_ = spriteGeneration;
  wanted_.clear();
  ++frame_;
  written_.clear();
  cleared_ = false;
}

void ArtAtlas::Want(const engine::Sprite& sprite, float pixelsPerUnit) {
  if (!sprite.art || sprite.id < 0 || !(pixelsPerUnit > 0)) return;
  auto [it, fresh] = wanted_.try_emplace(sprite.id, &sprite, pixelsPerUnit);
  if (!fresh) it->second.second = std::max(it->second.second, pixelsPerUnit);
}

SDL_Texture* ArtAtlas::NewPageTexture(int rows) {
  // A render target (or streaming pixels), so that a growing page can copy its pictures into the
  // larger one.
  const int access = lockable_ ? SDL_TEXTUREACCESS_STREAMING : growable_ ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC;
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, access, maxTexture_, rows);
  if (!t) return nullptr;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  // Not cleared whole: a page's pixels are written where pictures go, with their gaps.
  return t;
}

bool ArtAtlas::Grow(size_t index, int rows) {
  Page& p = pages_[index];
  int grown = p.rows;
  while (grown < rows) grown = std::min(grown * 2, maxTexture_);
  SDL_Texture* bigger = NewPageTexture(grown);
  if (!bigger) return false;
  // A plain copy of the rows in use (no blending: transparent pixels stay as they are).
  const SDL_Rect used{0, 0, maxTexture_, std::min(p.rows, p.shelfY + p.shelfH)};
  bool ok = used.h == 0;
  if (!ok && lockable_) {
    void *from = nullptr, *to = nullptr;
    int fromPitch = 0, toPitch = 0;
    if (SDL_LockTexture(p.texture, &used, &from, &fromPitch) == 0) {
      if (SDL_LockTexture(bigger, &used, &to, &toPitch) == 0) {
        for (int y = 0; y < used.h; ++y)
          std::memcpy(static_cast<uint8_t*>(to) + static_cast<size_t>(y) * toPitch,
                      static_cast<const uint8_t*>(from) + static_cast<size_t>(y) * fromPitch, static_cast<size_t>(used.w) * 4);
        SDL_UnlockTexture(bigger);
        ok = true;
      }
      SDL_UnlockTexture(p.texture);
    }
  } else if (!ok) {
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_NONE);
    ok = SDL_SetRenderTarget(renderer_, bigger) == 0 && SDL_RenderCopy(renderer_, p.texture, &used, &used) == 0;
    SDL_SetRenderTarget(renderer_, target);
  }
  if (!ok) {
    SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
    SDL_DestroyTexture(bigger);
    return false;
  }
  for (Region& r : written_)
    if (r.texture == p.texture) r.texture = bigger;
  SDL_DestroyTexture(p.texture);
  for (auto& [id, slot] : slots_) {
    if (slot.page != static_cast<int>(index)) continue;
    AtlasEntry& e = slot.entry;
    e.texture = bigger;
    const float bottom = std::round(e.v1 * p.rows);
    e.v0 = static_cast<float>(slot.y) / grown;
    e.v1 = bottom / grown;
  }
  p.texture = bigger;
  p.rows = grown;
  return true;
}

bool ArtAtlas::Allocate(int w, int h, Slot& slot) {
  if (w + Gap > maxTexture_ || h + Gap > maxTexture_) return false;
  for (size_t i = 0;; ++i) {
    if (i == pages_.size()) {
      if (static_cast<int>(pages_.size()) >= MaxPages) return false;
      Page page;
      page.rows = growable_ ? std::min(FirstPageRows, maxTexture_) : maxTexture_;
      page.texture = NewPageTexture(page.rows);
      if (!page.texture) return false;
      pages_.push_back(page);
    }
    Page& p = pages_[i];
    if (p.cursorX + w + Gap > maxTexture_) {
      p.shelfY += p.shelfH;
      p.shelfH = 0;
      p.cursorX = 0;
    }
    if (p.shelfY + h + Gap > maxTexture_) continue;
    if (p.shelfY + h + Gap > p.rows && !Grow(i, p.shelfY + h + Gap)) continue;
    slot.page = static_cast<int>(i);
    slot.x = p.cursorX;
    slot.y = p.shelfY;
    slot.w = w;
    slot.h = h;
    p.cursorX += w + Gap;
    p.shelfH = std::max(p.shelfH, h + Gap);
    // The gap to the right of and below the picture is cleared, so that filtering at its edge
    // never reads whatever the page held there.
    const std::vector<uint8_t> zero(static_cast<size_t>(std::max(w, h) + Gap) * Gap * 4, 0);
    const SDL_Rect right{slot.x + w, slot.y, std::min(Gap, maxTexture_ - slot.x - w), std::min(h + Gap, p.rows - slot.y)};
    const SDL_Rect below{slot.x, slot.y + h, w, std::min(Gap, p.rows - slot.y - h)};
    if (right.w > 0 && right.h > 0) SDL_UpdateTexture(p.texture, &right, zero.data(), right.w * 4);
    if (below.w > 0 && below.h > 0) SDL_UpdateTexture(p.texture, &below, zero.data(), below.w * 4);
    return true;
  }
}

float ArtAtlas::FitPixelsPerUnit(const engine::Sprite& sprite, float ppu) const {
  // The largest picture must fit a page.
  const float fit = std::min((maxTexture_ - 2 * Pad - Gap) / std::max(sprite.size.x, 0.01f),
                             (maxTexture_ - 2 * Pad - Gap) / std::max(sprite.size.y, 0.01f));
  return std::min(ppu, fit);
}

bool ArtAtlas::Rasterise(const engine::Sprite& sprite, float ppu, Slot& slot) {
  ppu = FitPixelsPerUnit(sprite, ppu);
  const Image img = RasterizeArt(*sprite.art, sprite.size, ppu, Pad);
  ++rasterisations_;
  if (slot.page >= 0 && img.width <= slot.w && img.height <= slot.h) {
    // Reuse the old place; clear it first so no old pixels sit next to the new ones.
    std::vector<uint8_t> zero(static_cast<size_t>(slot.w) * slot.h * 4, 0);
    const SDL_Rect all{slot.x, slot.y, slot.w, slot.h};
    SDL_UpdateTexture(pages_[slot.page].texture, &all, zero.data(), slot.w * 4);
    written_.push_back({pages_[slot.page].texture, slot.x, slot.y, slot.w, slot.h});
  } else {
    Slot fresh;
    if (!Allocate(img.width, img.height, fresh)) return false;
    slot.page = fresh.page;
    slot.x = fresh.x;
    slot.y = fresh.y;
    slot.w = fresh.w;
    slot.h = fresh.h;
  }
  const SDL_Rect rect{slot.x, slot.y, img.width, img.height};
  SDL_Texture* tex = pages_[slot.page].texture;
  SDL_UpdateTexture(tex, &rect, img.rgba.data(), img.width * 4);
  const float cw = static_cast<float>(img.width - 2 * Pad), ch = static_cast<float>(img.height - 2 * Pad);
  const float sx = cw / sprite.size.x, sy = ch / sprite.size.y;
  AtlasEntry& e = slot.entry;
  e.texture = tex;
  e.u0 = static_cast<float>(slot.x) / maxTexture_;
  const float rows = static_cast<float>(pages_[slot.page].rows);
  e.v0 = static_cast<float>(slot.y) / rows;
  e.u1 = static_cast<float>(slot.x + img.width) / maxTexture_;
  e.v1 = static_cast<float>(slot.y + img.height) / rows;
  e.half = {sprite.size.x / 2 + Pad / sx, sprite.size.y / 2 + Pad / sy};
  e.pixelsPerUnit = ppu;
  e.width = img.width;
  e.height = img.height;
  slot.version = rasterisations_;
  slot.pendingPpu = 0;
  slot.pendingFrames = 0;
  if (slot.art != sprite.art) slot.order = RotationalOrder(*sprite.art);
  slot.art = sprite.art;
  slot.size = sprite.size;
  return true;
}

void ArtAtlas::Prepare() {
  if (!renderer_) return;
  auto stale = [this](Slot& s, const engine::Sprite& sp, float wanted) {
    if (s.page < 0 || s.art != sp.art || !(s.size == sp.size)) return true;
    // Compared at the size it can have: a picture drawn larger than a page stays as it is.
    const float ppu = FitPixelsPerUnit(sp, wanted);
    const float r = ppu / s.entry.pixelsPerUnit;
    if (r <= 1 + Tolerance && r >= 1 - 2 * Tolerance) {
      s.pendingFrames = 0;
      return false;
    }
    if (s.pendingPpu > 0 && std::fabs(ppu / s.pendingPpu - 1) < 0.01f) {
      ++s.pendingFrames;
    } else {
      s.pendingPpu = ppu;
      s.pendingFrames = 0;
    }
    return s.pendingFrames >= SettleFrames;
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool full = false;
    // Larger pictures first packs the shelves better after a fresh start.
    std::vector<std::pair<const engine::Sprite*, float>> todo;
    for (const auto& [id, want] : wanted_) {
      auto it = slots_.find(id);
      if (it == slots_.end() || (attempt == 0 ? stale(it->second, *want.first, want.second) : it->second.page < 0))
        todo.push_back(want);
    }
    std::sort(todo.begin(), todo.end(), [](const auto& a, const auto& b) {
      return a.first->size.y * a.second > b.first->size.y * b.second;
    });
    for (const auto& [sprite, ppu] : todo) {
      Slot& slot = slots_[sprite->id];
      if (!Rasterise(*sprite, ppu, slot)) {
        slots_.erase(sprite->id);
        full = true;
        break;
      }
    }
    if (!full) return;
    // Out of room: start over with only what this frame draws.
    Clear();
  }
  if (!warnedFull_) engine::Ctx().log.Error("Picture atlas is full; some pictures are not drawn");
  warnedFull_ = true;
}

const AtlasEntry* ArtAtlas::Get(const engine::Sprite& sprite) const {
  auto it = slots_.find(sprite.id);
  if (it == slots_.end() || it->second.page < 0) return nullptr;
  return &it->second.entry;
}

// Turned pictures ----------------------------------------------------------------------------------

size_t ArtAtlas::TurnedKeyHash::operator()(const TurnedKey& k) const {
  uint64_t h = 1469598103934665603ull;
  for (const int v : {k.id, k.version, k.angle, k.halfX, k.halfY,
                      (k.tint.r << 24) | (k.tint.g << 16) | (k.tint.b << 8) | k.tint.a}) {
    h ^= static_cast<uint32_t>(v);
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

namespace {
// Cells a page is cut into along each side.
constexpr int CellsAcross[] = {32, 16, 8, 4, 3, 2, 1};
int CellsFor(int size) {
  for (const int n : CellsAcross)
    if (ArtAtlas::TurnedPageSize / n >= size) return n;
  return 0;
}
}  // namespace

int ArtAtlas::CellClassFor(int w, int h) {
  // Square cells for pictures nearly square (all but a few are), so that fewer classes share out
  // the pages.
  if (std::max(w, h) * 10 <= std::min(w, h) * 13) w = h = std::max(w, h);
  const int cw = TurnedPageSize / CellsFor(w), ch = TurnedPageSize / CellsFor(h);
  for (int i = 0; i < static_cast<int>(cellClasses_.size()); ++i)
    if (cellClasses_[static_cast<size_t>(i)].w == cw && cellClasses_[static_cast<size_t>(i)].h == ch) return i;
  cellClasses_.push_back({cw, ch});
  return static_cast<int>(cellClasses_.size()) - 1;
}

void ArtAtlas::SetPageClass(int index, int cls) {
  TurnedPage& p = turnedPages_[static_cast<size_t>(index)];
  const CellClass& c = cellClasses_[static_cast<size_t>(cls)];
  p.cls = cls;
  p.cols = TurnedPageSize / c.w;
  const int count = p.cols * (TurnedPageSize / c.h);
  p.cells.assign(static_cast<size_t>(count), nullptr);
  p.free.resize(static_cast<size_t>(count));
  // Taken from the back: the first cells first.
  for (int i = 0; i < count; ++i) p.free[static_cast<size_t>(i)] = count - 1 - i;
  p.live = 0;
}

void ArtAtlas::Forget(TurnedItem& item, bool markWritten) {
  if (item.page >= 0) {
    TurnedPage& p = turnedPages_[static_cast<size_t>(item.page)];
    CellClass& c = cellClasses_[static_cast<size_t>(p.cls)];
    (item.older ? item.older->newer : c.oldest) = item.newer;
    (item.newer ? item.newer->older : c.newest) = item.older;
    p.cells[static_cast<size_t>(item.cell)] = nullptr;
    p.free.push_back(item.cell);
    --p.live;
    // Whatever showed it must be drawn again.
    if (markWritten)
      written_.push_back({p.texture, (item.cell % p.cols) * c.w, (item.cell / p.cols) * c.h, c.w, c.h});
  }
  turned_.erase(*item.key);
}

void ArtAtlas::EmptyTurnedPage(int index) {
  TurnedPage& p = turnedPages_[static_cast<size_t>(index)];
  written_.push_back({p.texture, 0, 0, TurnedPageSize, TurnedPageSize});
  for (TurnedItem* item : std::vector<TurnedItem*>(p.cells))
    if (item) Forget(*item, false);
}

bool ArtAtlas::TakeCell(int cls, int& page, int& cell) {
  int empty = -1;
  for (int i = 0; i < static_cast<int>(turnedPages_.size()); ++i) {
    const TurnedPage& p = turnedPages_[static_cast<size_t>(i)];
    if (p.cls == cls && !p.free.empty()) {
      page = i;
      cell = p.free.back();
      turnedPages_[static_cast<size_t>(i)].free.pop_back();
      return true;
    }
    if (p.live == 0 && empty < 0) empty = i;
  }
  if (empty < 0 && static_cast<int>(turnedPages_.size()) < MaxTurnedPages) {
    TurnedPage fresh;
    fresh.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                      lockable_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, TurnedPageSize,
                                      TurnedPageSize);
    if (fresh.texture) {
      SDL_SetTextureBlendMode(fresh.texture, SDL_BLENDMODE_BLEND);
      turnedPages_.push_back(std::move(fresh));
      empty = static_cast<int>(turnedPages_.size()) - 1;
    }
  }
  if (empty < 0) {
    // What was drawn from least recently, and not this frame (its pixels are still to be copied):
    // the class's oldest picture, or a whole page of another class all older than that.
    TurnedItem* oldest = cellClasses_[static_cast<size_t>(cls)].oldest;
    if (oldest && oldest->usedFrame >= frame_) oldest = nullptr;
    int victim = -1;
    for (int i = 0; i < static_cast<int>(turnedPages_.size()); ++i) {
      const TurnedPage& p = turnedPages_[static_cast<size_t>(i)];
      if (p.cls != cls && p.usedFrame < frame_ &&
          (victim < 0 || p.usedFrame < turnedPages_[static_cast<size_t>(victim)].usedFrame))
        victim = i;
    }
    if (victim >= 0 && (!oldest || turnedPages_[static_cast<size_t>(victim)].usedFrame < oldest->usedFrame)) {
      EmptyTurnedPage(victim);
      empty = victim;
    } else if (oldest) {
      page = oldest->page;
      Forget(*oldest, true);
      TurnedPage& p = turnedPages_[static_cast<size_t>(page)];
      cell = p.free.back();
      p.free.pop_back();
      return true;
    } else {
      return false;
    }
  }
  SetPageClass(empty, cls);
  page = empty;
  TurnedPage& p = turnedPages_[static_cast<size_t>(page)];
  cell = p.free.back();
  p.free.pop_back();
  return true;
}

bool ArtAtlas::ReadBack(const Slot& slot, Source& src) {
  if (!lockable_ || slot.page < 0) return false;
  const AtlasEntry& e = slot.entry;
  const SDL_Rect rect{slot.x, slot.y, e.width, e.height};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(pages_[static_cast<size_t>(slot.page)].texture, &rect, &pixels, &pitch) != 0) return false;
  src.view = BorderedSource(static_cast<const uint8_t*>(pixels), e.width, e.height, src.argb, static_cast<size_t>(pitch));
  SDL_UnlockTexture(pages_[static_cast<size_t>(slot.page)].texture);
  return true;
}

const TurnedEntry* ArtAtlas::Turned(const engine::Sprite& sprite, float degrees, Vector2 ppu, Tint& tint, bool moving,
                                    bool inPlace) {
  auto slotIt = slots_.find(sprite.id);
  if (!renderer_ || slotIt == slots_.end() || slotIt->second.page < 0 || !slotIt->second.art) return nullptr;
  const Slot& slot = slotIt->second;
  // A picture in motion (an explosion's shards, fading and spinning) is made untinted and takes its
  // tint in the copy, and art that turns onto itself is made within that turn, so that one picture
  // serves many frames and neighbours. Its pixels are then within a step of the tinted resample.
  const Tint wanted = tint;
  Tint made = tint;
  if (moving) {
    made = {};
    if (slot.order > 1 && ppu.x == ppu.y && std::isfinite(degrees)) degrees = std::fmod(degrees, 360.0f / slot.order);
  }
  const AtlasEntry& up = slot.entry;
  if (static_cast<int64_t>(up.width) * up.height > int64_t{LargeTurnedSize} * LargeTurnedSize) return nullptr;
  // Half extents on screen in eighths of a pixel, and the angle in steps that move the corner
  // (the farthest point from the centre) by at most an eighth of a pixel either way. A picture in
  // motion is made on a grid four times coarser in size and twice in angle (its edge off by at most
  // half a pixel in all, which motion hides), so that frames and neighbours in a burst share more.
  const float ex0 = up.half.x * std::fabs(ppu.x), ey0 = up.half.y * std::fabs(ppu.y);
  if (!std::isfinite(degrees) || !std::isfinite(ex0) || !std::isfinite(ey0)) return nullptr;
  int qx = static_cast<int>(std::lround(ex0 * 8)), qy = static_cast<int>(std::lround(ey0 * 8));
  if (moving) {
    const int cx = static_cast<int>(std::lround(ex0 * 2)) * 4, cy = static_cast<int>(std::lround(ey0 * 2)) * 4;
    if (cx > 0 && cy > 0) {
      qx = cx;
      qy = cy;
    }
  }
  if (qx == 0 || qy == 0) return nullptr;
  const float hx = qx / 8.0f, hy = qy / 8.0f;
  // The angle is kept in fine steps; a coarse one is every other fine one.
  const int coarse = std::max(4, static_cast<int>(std::ceil(2 * engine::mathf::Pi * std::hypot(hx, hy) / 0.5f)));
  const int steps = 2 * coarse;
  float turns = std::fmod(degrees / 360.0f, 1.0f);
  if (turns < 0) turns += 1;
  const int angle = moving ? 2 * (static_cast<int>(std::lround(turns * coarse)) % coarse)
                           : static_cast<int>(std::lround(turns * steps)) % steps;
  TurnedKey key{sprite.id, slot.version, angle, ppu.x < 0 ? -qx : qx, ppu.y < 0 ? -qy : qy, made};
  tint = made == wanted ? Tint{} : wanted;
  if (auto it = turned_.find(key); it != turned_.end()) {
    TouchTurned(it->second);
    return &it->second.entry;
  }

  const float rad = 2 * engine::mathf::Pi * static_cast<float>(angle) / static_cast<float>(steps);
  const float c = std::cos(rad), sn = std::sin(rad);
  const int w = 2 * (static_cast<int>(std::ceil(std::fabs(c) * hx + std::fabs(sn) * hy)) + 1);
  const int h = 2 * (static_cast<int>(std::ceil(std::fabs(sn) * hx + std::fabs(c) * hy)) + 1);
  Source& src = sources_[sprite.id];
  if (src.version != slot.version) {
    // The upright raster's own bytes, read back from its page where its pixels are in memory (the
    // zone's raster took 22 ms to make again), else the same rasterised again.
    src.version = slot.version;
    if (!ReadBack(slot, src)) {
      const Image img = RasterizeArt(*slot.art, slot.size, up.pixelsPerUnit, Pad);
      src.view = BorderedSource(img.rgba.data(), img.width, img.height, src.argb);
    }
  }

  // Each output pixel's centre, taken back through the turn and scale into the upright image, is
  // sampled bilinearly (as a filtered GPU texture would be).
  const float ex = (ppu.x < 0 ? -hx : hx) / up.half.x, ey = (ppu.y < 0 ? -hy : hy) / up.half.y;
  ResampleMap map;
  map.width = w;
  map.height = h;
  map.cos = c;
  map.sin = sn;
  map.texelsX = static_cast<float>(src.view.width) / (2 * up.half.x) / ex;
  map.texelsY = static_cast<float>(src.view.height) / (2 * up.half.y) / ey;
  // Its place is taken now, in drawing order; its pixels are made with the frame's others.
  SDL_Rect rect;
  const TurnedEntry* entry = Place(key, w, h, rect);
  if (!entry) {
    if (!inPlace) return nullptr;
    // Made as it is drawn, its tint in its pixels.
    TurnedEntry& e = inPlace_.emplace_back();
    e.width = w;
    e.height = h;
    e.source = &src.view;
    e.map = map;
    e.tint = wanted;
    TurnedKey shown = key;
    shown.tint = wanted;
    e.identity = TurnedKeyHash{}(shown);
    tint = {};
    return &e;
  }
  pending_.push_back({src.view, map, made, entry->texture, rect, pendingPixels_, key});
  pendingPixels_ += static_cast<size_t>(w) * h;
  ++turnedResamples_;
  return entry;
}

void ArtAtlas::SetResampling(Workers& workers, bool plain, int64_t threadedPixels) {
  FinishTurned();
  workers_ = &workers;
  plainResampler_ = plain;
  threadedPixels_ = threadedPixels;
}

void ArtAtlas::FinishTurned() {
  if (pending_.empty()) return;
  // Pixels go straight into their page where its pixels can be written in place (the software
  // renderer's streaming textures lock as a pointer into their own pixels), else into a buffer
  // that is uploaded after.
  locks_.clear();
  bool buffered = false;
  for (Pending& job : pending_) {
    job.out = nullptr;
    job.inPage = false;
    if (lockable_) {
      auto at = std::find_if(locks_.begin(), locks_.end(), [&](const Lock& l) { return l.texture == job.texture; });
      if (at == locks_.end()) {
        void* pixels = nullptr;
        int pitch = 0;
        const bool ok = SDL_LockTexture(job.texture, nullptr, &pixels, &pitch) == 0;
        locks_.push_back({job.texture, ok ? static_cast<uint32_t*>(pixels) : nullptr, pitch / 4});
        at = locks_.end() - 1;
      }
      if (at->pixels) {
        job.out = at->pixels + static_cast<size_t>(job.rect.y) * at->stride + job.rect.x;
        job.stride = at->stride;
        job.inPage = true;
      }
    }
    buffered = buffered || !job.out;
  }
  if (buffered && pixels_.size() < pendingPixels_) pixels_.resize(pendingPixels_);
  for (Pending& job : pending_)
    if (!job.out) {
      job.out = pixels_.data() + job.offset;
      job.stride = job.rect.w;
    }
  // Parts of about the same work: small pictures whole, large ones in bands of rows.
  constexpr int PartPixels = 8192;
  parts_.clear();
  for (int j = 0; j < static_cast<int>(pending_.size()); ++j) {
    const ResampleMap& m = pending_[static_cast<size_t>(j)].map;
    const int rows = plainResampler_ ? m.height : std::max(1, PartPixels / std::max(1, m.width));
    for (int r = 0; r < m.height; r += rows) parts_.push_back({j, r, std::min(m.height, r + rows)});
  }
  auto make = [&](int i) {
    const Part& part = parts_[static_cast<size_t>(i)];
    const Pending& job = pending_[static_cast<size_t>(part.job)];
    if (plainResampler_)
      ResamplePlain(job.source, job.map, job.tint, job.out, job.stride);
    else
      ResampleFastRows(job.source, job.map, job.tint, job.out, job.stride, part.row0, part.row1);
  };
  // Most frames make a few small pictures, a fraction of a millisecond here: on a busy machine,
  // waking the workers for them costs more whenever one of them is scheduled late.
  if (static_cast<int64_t>(pendingPixels_) >= threadedPixels_)
    workers_->For(static_cast<int>(parts_.size()), make);
  else
    for (int i = 0; i < static_cast<int>(parts_.size()); ++i) make(i);
  for (const Lock& l : locks_)
    if (l.pixels) SDL_UnlockTexture(l.texture);
  for (const Pending& job : pending_) {
    if (job.inPage) continue;
    if (SDL_UpdateTexture(job.texture, &job.rect, job.out, job.rect.w * 4) != 0) {
      // Its place shows whatever was there: forgotten, and drawn again next frame.
      if (!warnedTurned_) engine::Ctx().log.Error(std::string("A turned picture could not be stored: ") + SDL_GetError());
      warnedTurned_ = true;
      if (auto it = turned_.find(job.key); it != turned_.end()) Forget(it->second, false);
      written_.push_back({job.texture, job.rect.x, job.rect.y, job.rect.w, job.rect.h});
    }
  }
  pending_.clear();
  pendingPixels_ = 0;
}

void ArtAtlas::TouchTurned(TurnedItem& item) {
  item.usedFrame = frame_;
  if (item.page < 0) {
    large_[static_cast<size_t>(-1 - item.page)].usedFrame = frame_;
    return;
  }
  turnedPages_[static_cast<size_t>(item.page)].usedFrame = frame_;
  CellClass& c = cellClasses_[static_cast<size_t>(turnedPages_[static_cast<size_t>(item.page)].cls)];
  if (c.newest == &item) return;
  // The newest in its class's order of use.
  (item.older ? item.older->newer : c.oldest) = item.newer;
  item.newer->older = item.older;
  item.older = c.newest;
  item.newer = nullptr;
  c.newest->newer = &item;
  c.newest = &item;
}

// A picture larger than a page (the zone turned with the board) gets a texture of its own, of
// which there are a few, each reused for the next large picture once it was not drawn for a frame.
const TurnedEntry* ArtAtlas::PlaceLarge(const TurnedKey& key, int w, int h, SDL_Rect& rect) {
  if (w > LargeTurnedSize || h > LargeTurnedSize) return nullptr;
  int slot = -1;
  for (int i = 0; i < static_cast<int>(large_.size()); ++i)
    if (large_[static_cast<size_t>(i)].usedFrame < frame_ &&
        (slot < 0 || large_[static_cast<size_t>(i)].usedFrame < large_[static_cast<size_t>(slot)].usedFrame))
      slot = i;
  if (slot < 0) {
    if (large_.size() >= MaxLargeTurned) return nullptr;
    LargeTurned fresh;
    fresh.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                      lockable_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, LargeTurnedSize,
                                      LargeTurnedSize);
    if (!fresh.texture) return nullptr;
    SDL_SetTextureBlendMode(fresh.texture, SDL_BLENDMODE_BLEND);
    large_.push_back(fresh);
    slot = static_cast<int>(large_.size()) - 1;
  } else {
    // Whatever showed its old picture must be drawn again.
    LargeTurned& old = large_[static_cast<size_t>(slot)];
    if (auto it = turned_.find(old.key); it != turned_.end()) Forget(it->second, false);
    written_.push_back({old.texture, 0, 0, LargeTurnedSize, LargeTurnedSize});
  }
  LargeTurned& l = large_[static_cast<size_t>(slot)];
  l.usedFrame = frame_;
  l.key = key;
  rect = {0, 0, w, h};
  constexpr float Size = LargeTurnedSize;
  auto [it, fresh] = turned_.try_emplace(key);
  TurnedItem& item = it->second;
  item.entry = {l.texture, 0, 0, w / Size, h / Size, w, h};
  item.page = -1 - slot;
  item.usedFrame = frame_;
  item.key = &it->first;
  return &item.entry;
}

const TurnedEntry* ArtAtlas::Place(const TurnedKey& key, int w, int h, SDL_Rect& rect) {
  if (w + Gap > TurnedPageSize || h + Gap > TurnedPageSize) return PlaceLarge(key, w, h, rect);
  const int cls = CellClassFor(w + Gap, h + Gap);
  int page = 0, cell = 0;
  if (!TakeCell(cls, page, cell)) return nullptr;
  TurnedPage& tp = turnedPages_[static_cast<size_t>(page)];
  CellClass& c = cellClasses_[static_cast<size_t>(cls)];
  const int px = (cell % tp.cols) * c.w, py = (cell / tp.cols) * c.h;
  rect = {px, py, w, h};
  constexpr float Size = TurnedPageSize;
  auto [it, fresh] = turned_.try_emplace(key);
  TurnedItem& item = it->second;
  item.entry = {tp.texture, px / Size, py / Size, (px + w) / Size, (py + h) / Size, w, h};
  item.page = page;
  item.cell = cell;
  item.key = &it->first;
  item.older = c.newest;
  item.newer = nullptr;
  (c.newest ? c.newest->newer : c.oldest) = &item;
  c.newest = &item;
  tp.cells[static_cast<size_t>(cell)] = &item;
  ++tp.live;
  TouchTurned(item);
  return &item.entry;
}

const TurnedEntry* ArtAtlas::Corners(float radius, int square, Tint colour) {
  if (!renderer_ || square <= 0 || !(radius > 0) || 2 * square > TurnedPageSize - Gap) return nullptr;
  // Not a picture's key: a negative id.
  const TurnedKey key{-1, 0, 0, static_cast<int>(std::lround(radius * 8)), square, colour};
  if (auto it = turned_.find(key); it != turned_.end()) {
    TouchTurned(it->second);
    return &it->second.entry;
  }
  radius = key.halfX / 8.0f;
  const int w = 2 * square;
  scratch_.assign(static_cast<size_t>(w) * w, 0);
  const uint32_t rgb = (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | colour.b;
  for (int j = 0; j < square; ++j)
    for (int i = 0; i < square; ++i) {
      // The top left corner: its arc's centre is (radius, radius) from the box's corner; the edge
      // fades over a pixel, from inside by half a pixel to outside by half a pixel.
      const float px = i + 0.5f, py = j + 0.5f;
      const float d = px < radius && py < radius ? std::hypot(radius - px, radius - py) - radius : -std::min(px, py);
      const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
      const uint32_t a = static_cast<uint32_t>(std::lround(cover * colour.a));
      const uint32_t v = (a << 24) | rgb;
      scratch_[static_cast<size_t>(j) * w + i] = v;
      scratch_[static_cast<size_t>(j) * w + (w - 1 - i)] = v;
      scratch_[static_cast<size_t>(w - 1 - j) * w + i] = v;
      scratch_[static_cast<size_t>(w - 1 - j) * w + (w - 1 - i)] = v;
    }
  SDL_Rect rect;
  const TurnedEntry* entry = Place(key, w, w, rect);
  if (!entry || SDL_UpdateTexture(entry->texture, &rect, scratch_.data(), w * 4) != 0) return nullptr;
  return entry;
}

}  // namespace app
