// Touch gesture recognition.
#include "play/touch_controller.h"

#include <cmath>

#include "engine/context.h"

// Turns the frame's touches into five callbacks by following one finger and summing its movement
// until the sum is long enough for a swipe or the finger lifts as a tap. The sum, the finger id
// and the flag for a fired action live on between TouchUpdate calls and are reset on release. The
// callbacks share one type, so swapped arguments still compile: the order here is rotate, move,
// drop, each pair right first.
TouchController::TouchController(Action rotateRight, Action rotateLeft, Action moveRight, Action moveLeft,
                                 Action dropDown, int rotationGestMagnitude, int dropDownGestMagnitude)
    : rotationGestureMagnitude(rotationGestMagnitude),
      dropdownGestureMagnitude(dropDownGestMagnitude),
      moveRightAction(std::move(moveRight)),
      moveLeftAction(std::move(moveLeft)),
      dropDownAction(std::move(dropDown)),
      rotateRightAction(std::move(rotateRight)),
      rotateLeftAction(std::move(rotateLeft)) {}

std::vector<engine::Touch> TouchController::GetTouches() const { return engine::Ctx().input.touches(); }

bool TouchController::InTouchableZone(const engine::Touch& touch) const {
  const double h = engine::Ctx().screen.height;
  const double y = touch.position.y;
  // Both limits count as inside, and y grows upwards: on a height of 1920 the zone runs from 384
  // to 1344. Only taps are tested against it.
  return y >= 0.2 * h && y <= 0.7 * h;
}

void TouchController::TouchUpdate() {
  using engine::TouchPhase;
  const auto& screen = engine::Ctx().screen;
  for (const engine::Touch& t : GetTouches()) {
    const bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    // A finger already down can be taken over once the tracked one lifts, even later in the same
    // frame, since its phase need not be Began.
    if (activeFingerId == -1) {
      if (ended) continue;
      activeFingerId = t.fingerId;
      curGestureDelta = t.deltaPosition;
      continue;
    }
    if (t.fingerId != activeFingerId) continue;
    if (ended) {
      // The sum counts from its last reset, not from where the finger went down. With a magnitude
      // of 216 a tap may drift up to 21.6.
      const bool tap = !actionTriggered && curGestureDelta.Length() <= rotationGestureMagnitude * 0.1f;
      if (tap && InTouchableZone(t)) {
        if (t.position.x >= static_cast<float>(screen.width / 2))
          Fire(moveRightAction);
        else
          Fire(moveLeftAction);
      }
      actionTriggered = false;
      activeFingerId = -1;
      curGestureDelta = {};
      continue;
    }
    curGestureDelta = curGestureDelta + t.deltaPosition;
    const float dx = curGestureDelta.x, dy = curGestureDelta.y;
    const float length = curGestureDelta.Length();
    if (!(length > static_cast<float>(rotationGestureMagnitude))) continue;
    if (std::fabs(dx) > std::fabs(dy)) {
      actionTriggered = true;
      const bool upper = t.position.y >= 0.34f * static_cast<float>(screen.height);
      if (dx < 0)
        Fire(upper ? rotateLeftAction : rotateRightAction);
      else
        Fire(upper ? rotateRightAction : rotateLeftAction);
      // Starting again from zero lets one long swipe turn the board once per threshold;
      // actionTriggered stays set, so the release is no tap.
      curGestureDelta = {};
    } else {
      if (!(length > static_cast<float>(dropdownGestureMagnitude))) continue;
      // Down is negative y. (10,-217) drops because 217 > 70; (40,-217) does not because 217 <
      // 280, and its movement is discarded below.
      if (dy < 0 && std::fabs(dy) > 7 * std::fabs(dx)) {
        Fire(dropDownAction);
        actionTriggered = true;
      }
      curGestureDelta = {};
    }
  }
}
