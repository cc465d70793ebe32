// Draws the live scenes with SDL: world sprites and world texts through the main camera, then the
// UI canvas, batched into few geometry calls from the picture atlas.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "app/art_raster.h"
#include "app/text_cache.h"
#include "engine/camera.h"
#include "engine/scene.h"

struct SDL_Renderer;

namespace app {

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

class Renderer {
 public:
  explicit Renderer(SDL_Renderer* renderer);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Clears and draws one frame of `scenes` at the size of engine::Ctx().screen; does not present.
  void Draw(const std::vector<engine::Scene*>& scenes);

  // A hash of everything Draw reads: equal signatures draw equal frames, so an unchanged screen
  // need not be drawn again.
  static uint64_t Signature(const std::vector<engine::Scene*>& scenes);

  struct Stats {
    int drawCalls = 0;  // geometry calls of the last frame
    int quads = 0;      // sprites and texts drawn
    int culled = 0;     // sprites outside the screen
    int layerRedraws = 0;  // times the cached board layer was drawn again (software renderer)
  };
  const Stats& stats() const { return stats_; }
  ArtAtlas& atlas() { return atlas_; }
  TextCache& texts() { return texts_; }

 private:
  struct Batch;
  void DrawWorld(const std::vector<WorldItem>& items, Batch& batch);
  void DrawItems(const std::vector<WorldItem>& items, size_t from, size_t to, Batch& batch);
  // Software renderer only: the leading board pictures through a cached layer; returns how many
  // items it drew.
  size_t DrawBoardLayer(const std::vector<WorldItem>& items, Batch& batch);
  void DrawUi(const std::vector<engine::Scene*>& scenes, Batch& batch);
  // Software renderer only: a turned, scaled or mirrored picture as a straight copy; false when it
  // is drawn as it is (already a copy, or no turned picture could be made).
  bool DrawTurned(const engine::SpriteRenderer& sprite, const AtlasEntry& e, const engine::Transform& t, Batch& batch);

  SDL_Renderer* sdl_;
  ArtAtlas atlas_;
  TextCache texts_;
  Stats stats_;
  // View of this frame.
  float ppu_ = 1, camX_ = 0, camY_ = 0;
  int width_ = 0, height_ = 0;
  bool software_ = false;
  SDL_Texture* layer_ = nullptr;
  int layerW_ = 0, layerH_ = 0;
  uint64_t layerSignature_ = 0;
};

}  // namespace app
