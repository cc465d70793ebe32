// Turns pictures' vector art into pixels: an anti-aliased scanline rasteriser (no SDL) and a
// texture atlas that keeps every picture rasterised at the size it is shown on screen.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/resampler.h"
#include "engine/sprite.h"

#include <SDL_rect.h>

struct SDL_Renderer;
struct SDL_Texture;

namespace app {

class Workers;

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

// How many turns of the art onto itself make a full turn: 6 for a hexagon, 4 for a square, 1 for
// art that no turn short of a full one maps onto itself. Every path must map onto itself.
int RotationalOrder(const engine::VectorArt& art);

// std::lround of a value in [0, 255], as a byte: in double the half added is exact, so the result
// is the same without a call into the maths library for every channel of every pixel.
uint8_t ToByte(float v);

// Where a picture sits in the atlas and how to map it.
struct AtlasEntry {
  SDL_Texture* texture = nullptr;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture coordinates of the whole image, pad included
  engine::Vector2 half;                  // half extent in picture units, pad included
  float pixelsPerUnit = 0;               // what it was rasterised at
  int width = 0, height = 0;             // pixels of the image, pad included
};

// A picture as the software renderer shows it turned, scaled or mirrored: resampled from its upright
// raster into an upright image, which goes to the screen as a straight copy.
struct TurnedEntry {
  SDL_Texture* texture = nullptr;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  int width = 0, height = 0;  // even: the picture's centre is the pixel corner (width/2, height/2)
  // Or, with no texture, a picture no room could be had for, which the compositor resamples row by
  // row as it draws it: from `source` through `map`, tinted (valid until the next Begin), and a
  // hash of what it shows (picture, rasterisation, angle, size, tint).
  const ResampleSource* source = nullptr;
  ResampleMap map;
  Tint tint;
  uint64_t identity = 0;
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

  // Software renderer: `sprite` turned by `degrees` (counter-clockwise) and shown at `pixelsPerUnit`
  // along its own x and y (negative: mirrored), tinted by `tint`. The angle and size are quantised
  // so that the picture's edge moves less than a quarter pixel, or half a pixel for a picture
  // `moving` (turning or changing size since the last frame). A picture in motion is made untinted
  // and, where its art turns onto itself (a hexagon), within that turn: `tint` is then left as what
  // the copy must still be tinted with (else white). Null when it cannot be made (no upright
  // raster this frame, larger than LargeTurnedSize, or no room left this frame); the caller draws
  // it some other way. Valid until the next Begin. With `inPlace`, a picture that finds no room
  // (larger than LargeTurnedSize, or the pages full) is an entry with no texture, its tint in it.
  static constexpr int TurnedPageSize = 512;
  // With 12, a busy level's explosion shards and panel corners often found no room and went to
  // triangles (p99 about 2x); with 32 instead of 24, the busy level makes half as many pictures.
  static constexpr int MaxTurnedPages = 32;
  // Pictures larger than a page each take a texture of this size, of which there are at most two.
  static constexpr int LargeTurnedSize = 1024;
  static constexpr size_t MaxLargeTurned = 2;
  const TurnedEntry* Turned(const engine::Sprite& sprite, float degrees, engine::Vector2 pixelsPerUnit, Tint& tint,
                            bool moving = false, bool inPlace = false);
  // Software renderer: the four corners of a rounded rectangle of `radius` pixels in `colour`, as
  // one picture of two `square`s across (a corner in each quarter), for straight copies.
  const TurnedEntry* Corners(float radius, int square, Tint colour);
  // The pixels of the turned pictures Turned returned since the last call: all made at once, on
  // the workers, before the frame is drawn (the places were taken in drawing order, so the frame
  // is the same whatever the number of threads). Begin calls it too.
  void FinishTurned();
  // How turned pictures are made: by the fast resampler or the plain loop (the tests compare
  // them), on `workers` (the shared pool unless set) when a frame's pictures have `threadedPixels`
  // pixels or more, else on the calling thread.
  static constexpr int64_t ThreadedTurnedPixels = int64_t{1} << 18;
  void SetResampling(Workers& workers, bool plain, int64_t threadedPixels = ThreadedTurnedPixels);
  int turnedResamples() const { return turnedResamples_; }
  int turnedPages() const { return static_cast<int>(turnedPages_.size()); }
  size_t turnedEntries() const { return turned_.size(); }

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
    int version = 0;  // which rasterisation the pixels are
    int order = 1;    // RotationalOrder of the art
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

  // Turned pictures: keyed by picture, rasterisation, quantised angle and size, and tint.
  struct TurnedKey {
    int id = 0, version = 0, angle = 0, halfX = 0, halfY = 0;
    Tint tint;
    bool operator==(const TurnedKey&) const = default;
  };
  struct TurnedKeyHash {
    size_t operator()(const TurnedKey& k) const;
  };
  // A turned picture kept: on a page's cell (or large_[-1 - page]), in its cells' order of use.
  struct TurnedItem {
    TurnedEntry entry;
    int page = 0, cell = -1;
    int usedFrame = -1;
    const TurnedKey* key = nullptr;  // its key in turned_
    TurnedItem *older = nullptr, *newer = nullptr;
  };
  // Pictures of a size class take cells of one size, each page holding cells of one class, so that
  // any picture can be let go alone, the one drawn from least recently first, and its cell reused
  // (emptying whole pages re-made pictures that stayed on screen, and half of all resamples were
  // pictures made before).
  struct CellClass {
    int w = 0, h = 0;
    TurnedItem *oldest = nullptr, *newest = nullptr;
  };
  struct TurnedPage {
    SDL_Texture* texture = nullptr;
    int cls = -1, cols = 0;
    std::vector<int> free;            // cells not in use
    std::vector<TurnedItem*> cells;   // what lies in each cell
    int live = 0;
    int usedFrame = -1;  // the latest frame any of its pictures was drawn from
  };
  // A picture's upright pixels, kept while it is drawn turned: ARGB words with a transparent
  // border of one pixel, so the sampler needs no edge cases.
  struct Source {
    int version = -1;
    ResampleSource view;  // the sizes without the border, and the box of what is not transparent
    std::vector<uint32_t> argb;
  };
  // `src` made from a slot's raster as its page holds it; false where the page cannot be read.
  bool ReadBack(const Slot& slot, Source& src);
  int CellClassFor(int w, int h);
  // A free cell of class `cls`: a page's spare one, a new page, or the room of what was drawn from
  // least recently (a picture of the class, or a whole page of another); false when everything
  // was drawn from this frame.
  bool TakeCell(int cls, int& page, int& cell);
  void SetPageClass(int page, int cls);
  void Forget(TurnedItem& item, bool markWritten);
  void EmptyTurnedPage(int index);
  // Takes room for a picture of `w` x `h` under `key` (`rect` on its page), its pixels still to
  // be written.
  const TurnedEntry* Place(const TurnedKey& key, int w, int h, SDL_Rect& rect);
  const TurnedEntry* PlaceLarge(const TurnedKey& key, int w, int h, SDL_Rect& rect);
  void TouchTurned(TurnedItem& item);  // drawn from this frame
  struct LargeTurned {
    SDL_Texture* texture = nullptr;
    int usedFrame = -1;
    TurnedKey key;
  };
  std::vector<LargeTurned> large_;
  void ClearTurned();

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
  bool lockable_ = false;  // the software renderer: pages are streaming textures our kernels read
  bool warnedFull_ = false;
  int frame_ = 0;
  std::unordered_map<TurnedKey, TurnedItem, TurnedKeyHash> turned_;
  std::vector<TurnedPage> turnedPages_;
  std::vector<CellClass> cellClasses_;
  std::map<int, Source> sources_;  // by sprite id
  std::vector<uint32_t> scratch_;
  int turnedResamples_ = 0;
  std::deque<TurnedEntry> inPlace_;  // this frame's pictures resampled as they are drawn
  // Turned pictures placed but not yet made: their pixels go to `out` (rows `stride` apart), in
  // their page or at `offset` in pixels_.
  struct Pending {
    ResampleSource source;
    ResampleMap map;
    Tint tint;
    SDL_Texture* texture;
    SDL_Rect rect;
    size_t offset;
    TurnedKey key;
    uint32_t* out = nullptr;
    int stride = 0;
    bool inPage = false;
  };
  struct Lock {
    SDL_Texture* texture;
    uint32_t* pixels;  // null: it could not be locked
    int stride;
  };
  std::vector<Lock> locks_;
  std::vector<Pending> pending_;
  size_t pendingPixels_ = 0;
  std::vector<uint32_t> pixels_;
  struct Part {
    int job, row0, row1;
  };
  std::vector<Part> parts_;
  Workers* workers_;
  bool plainResampler_ = false;
  int64_t threadedPixels_ = ThreadedTurnedPixels;
  bool warnedTurned_ = false;
};

}  // namespace app
