// Short-lived effects of the game scene: the boom on the cells of a collapsing ring or of a lost
// board, the appearance of new core extensions, the hook that hands a cell back to sprite
// selection when its animation ends, and timed removal of effect objects.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "board/cell_transform.h"
#include "board/element.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/sequence.h"
#include "presentation/animator.h"

class Board;
class ElementContainer;
class SelfDestroy;

class Effects {
 public:
  static constexpr float BoomLifeTimeSeconds = 1.1f;
  static constexpr float NewElementStepSeconds = 0.1f;
  static constexpr const char* EntryState = "Entry";
  static constexpr const char* NewElementController = "Effects/VFX_New_Map_Element_Controller";
  static constexpr const char* BombExplosionController = "Effects/VFX_Bomb_Explosion";
  static constexpr const char* BombExplosionCalmController = "Effects/VFX_Bomb_Explosion_Calm";
  // The bomb's blast as the reduced-motion setting wants it.
  static std::string BombExplosionPath();
  // A ring's boom for reduced motion: a fade, no flash.
  static std::string CalmBoomControllerPath(int ring);

  using PreparedBoom = std::tuple<CellTransform, Animator*, SelfDestroy*>;

  // The controller path of a boom on a ring: "Effects/VFX_Boom_{k}_Controller", or the short
  // variant, with k = (ring - 1) mod 5.
  static std::string BoomControllerPath(int ring, bool shortVariant);
  // The turn of a boom into its cell's 60-degree sector: -60 * trunc(bearing / 60).
  static float BoomAngle(const CellTransform& cell);
  static float BoomAngleForBearing(double bearingDegrees);

  // One boom per cell, not yet playing, in cell order. Every cell must hold an element.
  static std::vector<PreparedBoom> PrepareBoomAnimation(const std::vector<CellTransform>& cells, Board& board,
                                                        const engine::GameObject* boomTemplate, bool useShort);
  // Prepares the booms, then starts each one and its 1.1 s removal timer.
  static std::vector<PreparedBoom> LaunchBoomAnimation(const std::vector<CellTransform>& cells, Board& board,
                                                       const engine::GameObject* boomTemplate, bool useShort);
  static std::vector<PreparedBoom> LaunchBoomAnimation(const std::vector<CellTransform>& cells, Board* board,
                                                       const engine::GameObject* boomTemplate, bool useShort) {
    return LaunchBoomAnimation(cells, *board, boomTemplate, useShort);
  }
  static void DisableSpriteRenderer(engine::GameObject* object);
  // Shows again the sprite of the element now on each cell; cells without one are skipped.
  static void EnableSpriteRenderers(const std::vector<CellTransform>& cells, Board& board);
  static void EnableSpriteRenderers(const std::vector<CellTransform>& cells, Board* board) {
    EnableSpriteRenderers(cells, *board);
  }
  // Plays "AudioFX/NewMapElement" and animates each element of `container` in turn, 0.1 s apart;
  // ends after the last element's wait.
  static engine::Sequence LaunchNewElementAnimation(ElementContainer& container, Board& board);

  // The scene's boom template: an element with a plain hex sprite that the boom tints.
  static engine::GameObject* CreateBoomTemplate(engine::Scene& scene);
};

// A falling piece's own animation: when the piece's object starts, each of its elements plays
// the appearance ("Effects/VFX_Shape_Appear_Controller", a fade in place with reduced motion).
class ShapeAppearAnimation : public engine::Component, public ContainerAnimation {
 public:
  ENGINE_COMPONENT(ShapeAppearAnimation)
  static constexpr const char* Controller = "Effects/VFX_Shape_Appear_Controller";
  static constexpr const char* CalmController = "Effects/VFX_Shape_Appear_Calm_Controller";
  void PlayOwnAnimation(ElementContainer& container) override;
};

// Removes its animator and refreshes its cell's sprite when an effect animation ends.
class DestroyAnimationAndUpdateSprite : public engine::Component, public AnimationEventReceiver {
 public:
  ENGINE_COMPONENT(DestroyAnimationAndUpdateSprite)
  Board* board = nullptr;
  CellTransform coords;

  void DestroyAnimationAndInvalidate();
  bool OnAnimationEvent(const std::string& method) override;
};

// Removes its object once a wall-clock time has passed, so a pause does not hold it up.
class SelfDestroy : public engine::Component {
 public:
  ENGINE_COMPONENT(SelfDestroy)
  std::optional<int64_t> DestroyAt;  // wall-clock ticks

  void StartTimer(int64_t countTime, float lifeTimeInSeconds);
  void Update() override;
};
