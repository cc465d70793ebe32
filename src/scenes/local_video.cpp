// The simulated rewarded video.
#include "scenes/local_video.h"

#include <cmath>

#include "engine/context.h"
#include "engine/scene.h"
#include "scenes/ui_kit.h"

namespace scenes {

namespace theme = ui_kit::theme;

void LocalVideoPlayback::Start() { startedAt_ = engine::Ctx().Time(); }

void LocalVideoPlayback::Update() {
  const double t = engine::Ctx().Time() - startedAt_;
  if (progress) progress->value = static_cast<float>(std::min(1.0, t / Length));
  if (caption) caption->text = "Reward in " + std::to_string(static_cast<int>(std::ceil(std::max(0.0, Length - t))));
  if (t + engine::FrameClock::Tolerance >= Length) Finish(engine::ShowResult::Finished);
}

void LocalVideoPlayback::Finish(engine::ShowResult result) {
  if (!done) return;
  auto report = std::move(done);
  done = nullptr;
  // The card goes first: what the result starts (a scene load, a popup) finds it gone.
  engine::Destroy(gameObject()->parent() ? gameObject()->parent() : gameObject());
  report(result);
}

void PresentLocalVideo(const std::string& placement, std::function<void(engine::ShowResult)> done) {
  engine::Scene* scene = engine::Ctx().scenes.Current();
  if (!scene) {
    if (done) done(engine::ShowResult::Failed);
    return;
  }
  engine::GameObject* frame = ui_kit::MakeCanvas(*scene, "VideoCanvas");
  frame->parent()->GetComponent<engine::UiImage>()->color = engine::Color::Hex(0x02060c);
  frame->parent()->GetComponent<engine::UiImage>()->raycastTarget = true;  // the video takes every touch
  auto* playback = frame->AddComponent<LocalVideoPlayback>();
  playback->done = std::move(done);
  ui_kit::MakeIcon(frame, "Logo", {{0.5f, 0.5f}, {0, 330}, {360, 360}}, ui_kit::Icon("Logo"));
  ui_kit::MakeLabel(frame, "Title", {{0.5f, 0.5f}, {0, 60}, {1000, 120}}, "Rewarded video", 84, theme::Text,
                    engine::TextAlign::Center, true);
  ui_kit::MakeLabel(frame, "Placement", {{0.5f, 0.5f}, {0, -40}, {1000, 60}}, "(" + placement + ", played on this device)", 36,
                    theme::TextDim);
  engine::GameObject* bar = ui_kit::MakeRect(frame, "Progress", {{0.5f, 0.5f}, {0, -160}, {760, 28}});
  playback->progress = bar->AddComponent<engine::UiSlider>();
  playback->caption = ui_kit::MakeLabel(frame, "Caption", {{0.5f, 0.5f}, {0, -250}, {800, 70}}, "", 48, theme::Accent);
  ui_kit::MakeButton(frame, "SkipButton", {{0.5f, 0}, {0, 220}, {420, 140}}, "Skip", [playback] { playback->Skip(); },
                     ui_kit::ButtonStyle::Secondary);
}

}  // namespace scenes
