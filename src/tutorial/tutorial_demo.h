// A developer aid: plays the guided levels by itself, one allowed action at a time with a pause
// between them, so that every hint can be looked at (and captured) without a finger. Attached
// only when the scene is built with the demo switch on.
#pragma once
#include <functional>
#include <string>

#include "engine/object.h"

class GameController;
class BombsLeftToUse;

namespace Assets::Scripts::Tutorial {

class Level1Tutorial;
class Level2Tutorial;

class TutorialDemo : public engine::Component {
 public:
  ENGINE_COMPONENT(TutorialDemo)
  GameController* controller = nullptr;
  Level1Tutorial* first = nullptr;
  Level2Tutorial* second = nullptr;
  BombsLeftToUse* bombs = nullptr;
  float pause = 2.0f;  // seconds between two actions
  // When set: stop acting once this hint is up (under `hints`), so it stays on screen.
  std::string stopAt;
  engine::GameObject* hints = nullptr;
  // When set: opens the page tutorial instead of playing.
  std::function<void()> openPages;

  void Update() override;

 private:
  double m_nextAction = 1.5;
};

}  // namespace Assets::Scripts::Tutorial
