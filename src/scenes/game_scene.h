// The game scene "main": camera, background, board, spawner, controller, the HUD with its
// thumb-reach buttons, the bomb button, the lump generator, and the popups (pause, countdown, level
// end, hints, bomb offer, energy).
#pragma once
#include "engine/camera.h"
#include "engine/scene.h"

class GameController;
class Board;
class Spawner;
class LumpGenerator;
class BombsLeftToUse;

namespace scenes {

struct GameSceneOptions {
  bool levelBuildMode = false;
  // Levels 0 and 1 teach the controls step by step; the simulator plays them as plain levels.
  bool guidedTutorials = true;
};

struct GameSceneParts {
  GameController* controller = nullptr;
  Board* board = nullptr;
  Spawner* spawner = nullptr;
  engine::Camera* camera = nullptr;
  engine::GameObject* canvas = nullptr;
  LumpGenerator* lumps = nullptr;
  BombsLeftToUse* bombs = nullptr;
};

GameSceneParts BuildGameScene(engine::Scene& scene, const GameSceneOptions& options = {});

// The options every later load of "main" uses (the front end sets them from its flags).
GameSceneOptions& DefaultGameSceneOptions();

}  // namespace scenes
