// Draws the live scenes with SDL: world sprites and world texts through the main camera, then the
// UI canvas, batched into few geometry calls from the picture atlas.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include <SDL_render.h>

#include "app/art_raster.h"
#include "app/blit.h"
#include "app/text_cache.h"
#include "engine/camera.h"
#include "engine/scene.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace app {

class Workers;

// One thing to draw in the world.
struct WorldItem {
  const engine::GameObject* object = nullptr;
  const engine::SpriteRenderer* sprite = nullptr;  // either this
  const engine::WorldText* text = nullptr;         // or this
  float z = 0;
  int order = 0;
  int sequence = 0;  // hierarchy order across the scenes
};

// Every active sprite and world text of the scenes, in draw order: far z first (larger z is
// farther), then sorting order, then hierarchy order (scenes in the order given).
std::vector<WorldItem> CollectWorld(const std::vector<engine::Scene*>& scenes);
// The camera that shows the world: the current (last) scene's main camera, else an earlier one's.
const engine::Camera* FindCamera(const std::vector<engine::Scene*>& scenes);

// How a canvas text is drawn in its box (pixels): its texture, drawn at `scale` times its
// `pixelSize` font (below 1 where a text too wide for its box is shrunk onto one line), and
// whether it was wrapped at its spaces onto more lines instead. No entry: nothing is drawn.
struct FittedText {
  const TextCache::Entry* entry = nullptr;
  float scale = 1;
  int pixelSize = 0;
  bool wrapped = false;
  float DrawnSize() const { return scale * static_cast<float>(pixelSize); }
};
FittedText FitUiText(TextCache& texts, const engine::UiText& text, const engine::UiBox& box, float uiScale);

// A filled rounded rectangle in screen pixels (y down) with a one-pixel soft edge, as a fan of
// triangles (what the GPU path draws).
void AppendRoundedRectFan(std::vector<SDL_Vertex>& vertices, std::vector<int>& indices, float x, float y, float w,
                          float h, float radius, SDL_Color c);

class Renderer {
 public:
  explicit Renderer(SDL_Renderer* renderer);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears and draws one frame of `scenes` at the size of engine::Ctx().screen; does not present.
  // The software renderer draws into a frame that persists: it redraws only the rectangles where
  // the frame differs from the last one (damage()), or the whole frame (wholeFrame()).
  void Draw(const std::vector<engine::Scene*>& scenes);
  // The next frame is drawn whole (the target was lost or resized, or the window was exposed).
  void Invalidate() { redrawWhole_ = true; }
  bool software() const { return software_; }
  // The surface the software renderer draws into (the window's, or the one a test draws into).
  // Given one of 32-bit pixels, the frame is composed by our own kernels straight on its pixels
  // (SDL still draws what is not a copy or a fill, in its place); without, all goes through SDL.
  void SetTarget(SDL_Surface* target) { target_ = target; }
  // The threads a large software frame is shared out over (Workers::Shared() unless set).
  void UseWorkers(Workers* workers) { workers_ = workers; }
  bool wholeFrame() const { return whole_; }
  const std::vector<SDL_Rect>& damage() const { return damage_; }

  // A hash of everything Draw reads: equal signatures draw equal frames, so an unchanged screen
  // need not be drawn again.
  static uint64_t Signature(const std::vector<engine::Scene*>& scenes);

  struct Stats {
    int drawCalls = 0;  // geometry calls of the last frame
    int copies = 0;     // pictures sent as plain copies instead (software renderer)
    int quads = 0;      // sprites and texts drawn
    int culled = 0;     // sprites outside the screen
    int layerRedraws = 0;  // times the board layer was drawn again, whole or in part (software renderer)
    int items = 0;      // things drawn to the frame (software renderer): sprites, texts, panels
    int redrawn = 0;    // of them drawn again into the damage
    int64_t damagedPixels = 0;  // pixels cleared and drawn again
    int bySdl = 0;      // of the redrawn, those SDL drew (triangles) rather than our kernels
    int parts = 0;      // pieces the frame was composed in (over several threads when many)
    int inPlace = 0;    // of the redrawn, pictures resampled as they were composed (no room for them)
  };
  const Stats& stats() const { return stats_; }
  ArtAtlas& atlas() { return atlas_; }
  TextCache& texts() { return texts_; }

 private:
  struct Batch;

 public:
  // One thing the software frame draws: its triangles in the frame's vertex list, the pixels they
  // can touch (soft edges included) and a hash of what they draw.
  struct DrawnItem {
    SDL_Texture* texture = nullptr;
    int firstVertex = 0, vertexEnd = 0, firstIndex = 0, indexEnd = 0;
    SDL_Rect bounds{};
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // the texture coordinates it reads
    uint64_t signature = 0;
    // A picture placed upright on whole pixels at its own size goes out as a plain copy.
    bool copy = false;
    // Or a rectangle `to` of whole pixels filled with `color`, blended.
    bool fill = false;
    // Or a turned picture `inPlace` resampled into `to` as it is composed.
    const TurnedEntry* inPlace = nullptr;
    SDL_Rect from{}, to{};
    SDL_Color color{};
    uint64_t salt = 0;  // more of what it draws, for the signature
  };

 private:
  void DrawWorld(const std::vector<WorldItem>& items, Batch& batch);
  void DrawItems(const std::vector<WorldItem>& items, size_t from, size_t to, Batch& batch);
  void DrawUi(const std::vector<engine::Scene*>& scenes, Batch& batch);
  // Software renderer only: a turned, scaled or mirrored picture as a straight copy; false when it
  // is drawn as it is (already a copy, or no turned picture could be made).
  bool DrawTurned(const engine::SpriteRenderer& sprite, const AtlasEntry& e, const engine::Transform& t, Batch& batch);
  // The same for any picture centred at a screen point, turned counter-clockwise by `degrees` and
  // shown at `ex` x `ey` pixels a unit; `who` (its renderer or image) tells whether it moves.
  bool TurnedCopy(const void* who, const engine::Sprite& sprite, const AtlasEntry& e, float centreX, float centreY,
                  float degrees, float ex, float ey, SDL_Color c, Batch& batch);
  void DrawSoftware(const std::vector<WorldItem>& items, const std::vector<engine::Scene*>& scenes, Batch& layer,
                    Batch& batch, SDL_Color background);
  // Through SDL: a copy with its colour and alpha mod for this call only; an item's triangles
  // added to the scratch lists that the next geometry call sends.
  void CopyBySdl(const DrawnItem& it);
  void QueueTriangles(const Batch& batch, const DrawnItem& it);
  void Compose(const Batch& batch, const std::vector<SDL_Rect>& rects, bool whole, SDL_Texture* under,
               SDL_Color background);
  // Our own compositor. The pixels of a texture the kernels can read (streaming, 32 bits, blended),
  // locked for this frame; null when SDL must draw from it.
  const blit::Picture* Pixels(SDL_Texture* texture);
  bool OwnKernelsDraw(const DrawnItem& it) { return it.fill || it.inPlace || (it.copy && Pixels(it.texture)); }
  // The same for a texture already asked about (no lock: safe on the workers).
  const blit::Picture* FindLocked(SDL_Texture* texture) const {
    const auto at = locked_.find(texture);
    return at != locked_.end() && at->second.ok ? &at->second.picture : nullptr;
  }
  void UnlockAll();
  // One piece of a frame: the rectangle refilled (from `under`, else with the background unless
  // that is clear), then every item that meets it, in order; what our kernels cannot draw goes
  // through SDL, so a piece with such items runs on this thread. `top` is the top row of the
  // rectangle it is cut from (items are counted in the piece that holds their first row there).
  struct PartStats {
    int redrawn = 0, copies = 0, bySdl = 0, inPlace = 0;
  };
  void ComposePart(const Batch& batch, const SDL_Rect& rect, int top, const blit::Picture& target,
                   const blit::Picture* under, SDL_Color background, PartStats& stats);
  // Composes `rects` of `target` in pieces (bands of rows), shared out over the workers when
  // there is much to draw, but for those that meet `bySdl` (where SDL draws), composed first on
  // this thread. With a `layer`, a piece starts from `layerPixels`, or where `layerDirty` (its
  // tiles; null: everywhere) says the layer changed, from the layer drawn again, which is kept.
  void ComposeOwn(const Batch& batch, const std::vector<SDL_Rect>& rects, const blit::Picture& target,
                  const Batch* layer, const blit::Picture& layerPixels, const std::vector<uint8_t>* layerDirty,
                  SDL_Color background, const std::vector<SDL_Rect>& bySdl);
  // SDL's queued drawing, done, before our kernels touch the pixels it draws into.
  void FlushSdl();

  SDL_Renderer* sdl_;
  ArtAtlas atlas_;
  TextCache texts_;
  Stats stats_;
  // View of this frame.
  float ppu_ = 1, camX_ = 0, camY_ = 0;
  int width_ = 0, height_ = 0;
  bool software_ = false;
  bool own_ = false;  // this software frame is composed by our kernels
  // The last software frame: what it and its board layer drew, for the next frame's damage.
  std::vector<DrawnItem> last_, lastLayer_;
  SDL_Texture* layer_ = nullptr;
  int layerW_ = 0, layerH_ = 0;
  bool layerUsed_ = false;
  int lastW_ = 0, lastH_ = 0;
  uint32_t lastBackground_ = 0;
  bool redrawWhole_ = true;
  bool whole_ = true;
  std::vector<SDL_Rect> damage_;
  // Our own compositor's target and board layer (its pixels in the target's channel order).
  SDL_Surface* target_ = nullptr;
  Workers* workers_ = nullptr;
  std::vector<uint32_t> layerPixels_;
  bool layerRgba_ = false;
  bool lastOwn_ = false;  // the last frame was composed by our kernels (its layer is layerPixels_)
  struct Locked {
    blit::Picture picture;
    bool ok = false;
  };
  std::unordered_map<SDL_Texture*, Locked> locked_;
  bool sdlPending_ = false;  // SDL has drawn since the last flush
  // The turn and scale each turned picture was drawn at, this frame and the last.
  struct Pose {
    float rotation = 0, x = 0, y = 0;
    bool operator==(const Pose&) const = default;
  };
  std::unordered_map<const void*, Pose> poses_, lastPoses_;
  // Software renderer: the exact size of a text (a UiText or WorldText) when it had the same one
  // last frame, else 0.
  int StillTextSize(const void* text, float exact);
  // A text shown scaled, upright, in the screen rectangle (x, y, w, h): resampled by our compositor
  // as it composes the frame, as a picture with no room in the atlas is; false where it cannot be.
  bool ScaledTextInPlace(const TextCache::Entry& e, float x, float y, float w, float h, SDL_Color c, Batch& batch);
  // This frame's such texts: their pixels with a transparent border, as the resampler reads them.
  std::deque<std::vector<uint32_t>> textWords_;
  std::deque<ResampleSource> textSources_;
  std::deque<TurnedEntry> textEntries_;
  std::unordered_map<const void*, float> textSizes_, lastTextSizes_;
  std::vector<SDL_Vertex> scratchVertices_;
  std::vector<int> scratchIndices_;
};

}  // namespace app
