// The button of the one-time hint that shapes must not fall past the board: the shape starts again
// from the top and play resumes at once.
#pragma once
#include "engine/object.h"

class GameController;

class NoShapeSkipScript : public engine::Component {
 public:
  ENGINE_COMPONENT(NoShapeSkipScript)
  GameController* m_gameController = nullptr;
  void GotIt();
};
