// A plate at the top of every screen that tells the player, once each, what the engine's notices
// say (progress that cannot be saved, a second copy of the game on the same saves).
#pragma once
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace scenes {

class NoticeBar : public engine::Component {
 public:
  ENGINE_COMPONENT(NoticeBar)
  static constexpr double ShowSeconds = 8;
  engine::UiText* label = nullptr;
  void Update() override;

 private:
  size_t shown_ = 0;  // notices shown so far
  double hideAt_ = 0;
};

// Builds the bar in `scene` and keeps it across scene changes.
NoticeBar* BuildNoticeBar(engine::Scene& scene);

}  // namespace scenes
