// The button of the one-time hint that shapes must land inside the playing zone: the shape starts
// again from the top and play resumes at once.
#pragma once
#include "engine/object.h"

class GameController;

class NoOutOfBorder : public engine::Component {
 public:
  ENGINE_COMPONENT(NoOutOfBorder)
  GameController* m_gameController = nullptr;
  void GotIt();
};
