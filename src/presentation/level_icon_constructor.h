// The small hex picture of one level as far as the player's best run got: the cells of the
// change steps reached, each with its connection picture, and the core in the middle. Built from
// canvas elements, so it shows on the map and in popups alike.
#pragma once
#include <vector>

#include "board/cell_transform.h"
#include "engine/camera.h"
#include "engine/object.h"
#include "levels/level_description.h"
#include "presentation/sprite_identifier.h"

namespace Assets::Scripts::LevelSelectScene {

class LevelIconConstructor {
 public:
  // The cells of the steps whose ElementsToClean is at most `maxCleanedElements`, in the order
  // they were first added (the centre not included unless a step adds it).
  static std::vector<CellTransform> ReachedCells(const Level::LevelDescription& description, int maxCleanedElements);

  // Draws the picture under `parent` (a canvas element) from copies of `elementTemplate` (a
  // canvas element with an image). `canvas` gives the canvas height; `camera` the world scale.
  // `levelCompleted` picks the blue hex set, else the white one. Returns the scale applied to
  // the picture (at most `maxWidth` wide), or 0 when there is nothing to draw.
  static float Construct(const Level::LevelDescription& description, SpriteIdentifier& identifier,
                         const engine::GameObject& elementTemplate, engine::GameObject* parent,
                         const engine::Camera& camera, int maxWidth, bool levelCompleted,
                         const engine::GameObject& canvas, int maxCleanedElements);
};

}  // namespace Assets::Scripts::LevelSelectScene
