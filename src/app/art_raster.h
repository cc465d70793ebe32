// Turns pictures' vector art into pixels: an anti-aliased scanline rasteriser (no SDL) and a
// texture atlas that keeps every picture rasterised at the size it is shown on screen.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/sprite.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace app {

// RGBA bytes in memory order, straight (not premultiplied) alpha, rows top to bottom.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Rasterises `art` for a picture of `size` units at `pixelsPerUnit`, with `pad` transparent pixels
// around it (art may reach into the pad). Fills are non-zero winding; strokes have round joins and
// flat ends. Coverage is exact across a row and sampled `rows` times down each pixel.
Image RasterizeArt(const engine::VectorArt& art, engine::Vector2 size, float pixelsPerUnit, int pad = 2,
                   int rows = 5);

// Where a picture sits in the atlas and how to map it.
struct AtlasEntry {
  SDL_Texture* texture = nullptr;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture coordinates of the whole image, pad included
  engine::Vector2 half;                  // half extent in picture units, pad included
  float pixelsPerUnit = 0;               // what it was rasterised at
};

class ArtAtlas {
 public:
  static constexpr int PageSize = 2048;
  // A page starts this many rows high and doubles when a picture does not fit (a software
  // texture holds every row in memory, and the main screen needs a tenth of a whole page).
  static constexpr int FirstPageRows = 256;
  static constexpr int MaxPages = 4;
  static constexpr float Tolerance = 0.06f;  // re-rasterise when the shown size moves this much
  static constexpr int SettleFrames = 6;     // and has stayed there this many frames

  explicit ArtAtlas(SDL_Renderer* renderer);
  ~ArtAtlas();
  ArtAtlas(const ArtAtlas&) = delete;
  ArtAtlas& operator=(const ArtAtlas&) = delete;

  // Frame protocol: Begin, Want for every picture to draw, Prepare (rasterises what is missing or
  // the wrong size), then Get while drawing. Entries stay valid until the next Prepare.
  void Begin(int spriteGeneration);
  void Want(const engine::Sprite& sprite, float pixelsPerUnit);
  void Prepare();
  const AtlasEntry* Get(const engine::Sprite& sprite) const;

  int rasterisations() const { return rasterisations_; }
  // What the last Prepare wrote: page areas whose old pixels are gone, or every page (cleared).
  struct Region {
    SDL_Texture* texture = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
  };
  const std::vector<Region>& written() const { return written_; }
  bool cleared() const { return cleared_; }
  int pages() const { return static_cast<int>(pages_.size()); }
  int pageRows(int page) const { return pages_[page].rows; }

 private:
  struct Slot {
    AtlasEntry entry;
    int x = 0, y = 0, w = 0, h = 0;  // pixels in its page
    int page = -1;
    std::shared_ptr<const engine::VectorArt> art;  // what was rasterised, to notice new art
    engine::Vector2 size;
    // A new shown size waits until it holds for a few frames (a window being dragged, a scale
    // animation), while the old pixels are drawn scaled.
    float pendingPpu = 0;
    int pendingFrames = 0;
  };
  struct Page {
    SDL_Texture* texture = nullptr;
    int rows = 0;  // its height; the width is always maxTexture_
    int shelfY = 0, shelfH = 0, cursorX = 0;
  };
  SDL_Texture* NewPageTexture(int rows);
  // Makes page `index` at least `rows` high, keeping its pictures where they are.
  bool Grow(size_t index, int rows);
  bool Allocate(int w, int h, Slot& slot);
  void Clear();
  float FitPixelsPerUnit(const engine::Sprite& sprite, float ppu) const;
  bool Rasterise(const engine::Sprite& sprite, float ppu, Slot& slot);

  SDL_Renderer* renderer_;
  std::vector<Page> pages_;
  std::map<int, Slot> slots_;                      // by sprite id
  std::map<int, std::pair<const engine::Sprite*, float>> wanted_;  // this frame's requests
  int generation_ = -1;
  int rasterisations_ = 0;
  std::vector<Region> written_;
  bool cleared_ = false;
  int maxTexture_ = PageSize;
  bool growable_ = false;  // the renderer draws into textures, so a page can grow
  bool warnedFull_ = false;
};

}  // namespace app
