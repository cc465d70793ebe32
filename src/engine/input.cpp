// Per-frame input state.
#include "engine/input.h"

#include <algorithm>

namespace engine {

void Input::SetTouches(std::vector<Touch> t) {
  touches_ = std::move(t);
  Refilter();
}

void Input::ClaimTouch(int fingerId) {
  if (std::find(claimed_.begin(), claimed_.end(), fingerId) == claimed_.end()) claimed_.push_back(fingerId);
  Refilter();
}

void Input::Refilter() {
  gameTouches_.clear();
  for (const auto& t : touches_)
    if (std::find(claimed_.begin(), claimed_.end(), t.fingerId) == claimed_.end()) gameTouches_.push_back(t);
}

void Input::EndFrame() {
  keyDown_.fill(false);
  mouseDown_.fill(false);
  mouseUp_.fill(false);
  mouseWheel = 0;
  // Lifted fingers are gone (and so is the UI's hold on them); the rest stay, stationary until the
  // front end moves them.
  for (const auto& t : touches_)
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) std::erase(claimed_, t.fingerId);
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (auto& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  Refilter();
}

}  // namespace engine
