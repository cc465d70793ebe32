// Touch gestures of the game screen: taps move the piece, horizontal swipes turn the board
// (direction by the half of the screen), a steep downward swipe drops the piece. One finger at a
// time is tracked.
#pragma once
#include <functional>
#include <vector>

#include "engine/input.h"

class TouchController {
 public:
  using Action = std::function<void()>;
  TouchController() = default;
  TouchController(Action rotateRight, Action rotateLeft, Action moveRight, Action moveLeft, Action dropDown,
                  int rotationGestMagnitude, int dropDownGestMagnitude);

  void TouchUpdate();
  std::vector<engine::Touch> GetTouches() const;
  bool InTouchableZone(const engine::Touch& touch) const;

  int activeFingerId = -1;
  engine::Vector2 curGestureDelta;
  int rotationGestureMagnitude = 0;
  int dropdownGestureMagnitude = 0;
  bool actionTriggered = false;
  Action moveRightAction, moveLeftAction, dropDownAction, rotateRightAction, rotateLeftAction;

 private:
  static void Fire(const Action& a) {
    if (a) a();
  }
};
