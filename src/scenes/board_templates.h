// Builds the board's scene content: cell, out-of-zone and core templates, the playing-field
// renderer, and a Board wired to its camera, Spawner and SpriteIdentifier on one object. The game
// scene and the tests both use it.
#pragma once
#include "board/board.h"
#include "engine/camera.h"
#include "engine/scene.h"
#include "play/spawner.h"
#include "presentation/sprite_identifier.h"

namespace BoardTemplates {

struct BoardParts {
  engine::GameObject* object = nullptr;  // the board's object, at the board centre
  Board* board = nullptr;
  Spawner* spawner = nullptr;
  Assets::Scripts::SpriteIdentifier* sprites = nullptr;
  engine::Camera* camera = nullptr;
};

// A camera object "Main Camera" made the scene's main camera.
engine::Camera* CreateCamera(engine::Scene& scene, float orthographicSize = 8.0f);

// Creates the board object "Board" at `position` in `scene`. With no camera given, one is made.
BoardParts CreateBoard(engine::Scene& scene, engine::Camera* camera = nullptr, engine::Vector3 position = {});

}  // namespace BoardTemplates
