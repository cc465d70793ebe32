// The stand-in for a rewarded video on this device: a full-screen "Sponsored break" card that
// counts down a few seconds with a progress bar and can be skipped for no reward; it reports
// Finished or Skipped.
#pragma once
#include <functional>
#include <string>

#include "engine/object.h"
#include "engine/services.h"
#include "engine/ui.h"

namespace scenes {

class LocalVideoPlayback : public engine::Component {
 public:
  ENGINE_COMPONENT(LocalVideoPlayback)
  static constexpr float Length = 4;  // seconds

  std::function<void(engine::ShowResult)> done;
  // A bar that fills as the video plays (not a slider: nothing here is to be dragged).
  engine::UiRect* progressFill = nullptr;
  float progressWidth = 0;
  engine::UiText* caption = nullptr;
  engine::UiText* countdown = nullptr;  // the seconds left, large

  void Start() override;
  void Update() override;
  void Skip() { Finish(engine::ShowResult::Skipped); }

 private:
  void Finish(engine::ShowResult result);
  double startedAt_ = 0;
};

// Shows the card over the current scene; `done` gets the result once.
void PresentLocalVideo(const std::string& placement, std::function<void(engine::ShowResult)> done);

}  // namespace scenes
