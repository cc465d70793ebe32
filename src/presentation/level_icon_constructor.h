// The small hex picture of a level: its board as far as a run got, drawn with the level-select
// hex pictures around the level's core, fitted to a maximum width.
#pragma once
#include "engine/camera.h"
#include "engine/object.h"
#include "board/level_description.h"
#include "presentation/sprite_identifier.h"

namespace Assets::Scripts::LevelSelectScene {

class LevelIconConstructor {
 public:
  // Draws the picture under `parent` (a UI element) from copies of `elementTemplate` (a UI image
  // with a rectangle). `canvas` is the canvas frame whose height sizes the cells; `camera` the
  // world camera. Blue hexes when `levelCompleted`, white ones otherwise.
  static void Construct(const Level::LevelDescription& description, SpriteIdentifier& identifier,
                        const engine::GameObject& elementTemplate, engine::GameObject* parent, const engine::Camera& camera,
                        int maxWidth, bool levelCompleted, const engine::GameObject& canvas, int maxCleanedElements);

  // The cells the picture shows: the Add and Remove entries of every step reached with
  // `maxCleanedElements`, in list order, plus nothing else.
  static std::vector<CellTransform> ReachedCells(const Level::LevelDescription& description, int maxCleanedElements);
};

}  // namespace Assets::Scripts::LevelSelectScene
