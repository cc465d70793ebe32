// The simulated rewarded video.
#include "scenes/local_video.h"

#include <cmath>

#include "engine/context.h"
#include "engine/scene.h"
#include "scenes/ui_kit.h"

namespace scenes {

namespace theme = ui_kit::theme;

// Puts a full-screen card over the current scene and counts four seconds down on it, ending in one
// report to the caller. PresentLocalVideo builds the card and hands the callback to a
// LocalVideoPlayback on the canvas frame; Start notes the time, and Update derives the bar, the
// number and the caption from the time passed since. Running out of time and the skip button both
// end in Finish, which empties the callback, so whichever comes first decides the result.
void LocalVideoPlayback::Start() { startedAt_ = engine::Ctx().Time(); }

void LocalVideoPlayback::Update() {
  const double t = engine::Ctx().Time() - startedAt_;
  // Rounded up, so a second counts until it is used up: at t = 1.5 this gives 3. The tolerance
  // keeps a hair of rounding error from showing 3 as 4 when t is just under 1.
  const int left = static_cast<int>(std::ceil(std::max(0.0, Length - t - engine::FrameClock::Tolerance)));
  if (progressFill) progressFill->size.x = progressWidth * static_cast<float>(std::min(1.0, t / Length));
  // Held at 1 or more, so the player does not see a 0 on the last frame.
  if (countdown) countdown->text = std::to_string(std::max(1, left));
  if (caption) caption->text = left > 1 ? "seconds to your reward" : "second to your reward";
  if (t + engine::FrameClock::Tolerance >= Length) Finish(engine::ShowResult::Finished);
}

void LocalVideoPlayback::Finish(engine::ShowResult result) {
  if (!done) return;
  auto report = std::move(done);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly; the check at
  // the top relies on that.
  done = nullptr;
  // The card goes first: what the result starts (a scene load, a popup) finds it gone.
  engine::Destroy(gameObject()->parent() ? gameObject()->parent() : gameObject());
  // Called through the local copy, because the component that held the callback has been given up
  // for destruction by now.
  report(result);
}

void PresentLocalVideo(const std::string& /*placement*/, std::function<void(engine::ShowResult)> done) {
  // Without a scene there is nothing to build the card in, so the caller hears Failed at once.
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
  // A break in the game, told as one: whose it is, how long it lasts, what staying brings, and
  // that skipping brings nothing.
  ui_kit::MakeIcon(frame, "Logo", {{0.5f, 0.5f}, {0, 470}, {300, 300}}, ui_kit::Icon("Logo"));
  ui_kit::MakeLabel(frame, "Title", {{0.5f, 0.5f}, {0, 230}, {1000, 120}}, "Sponsored break", 84, theme::Text,
                    engine::TextAlign::Center, true);
  ui_kit::MakeLabel(frame, "Subtitle", {{0.5f, 0.5f}, {0, 120}, {1000, 70}}, "Stay to the end for your reward", 48,
                    theme::TextDim);
  playback->countdown = ui_kit::MakeLabel(frame, "Countdown", {{0.5f, 0.5f}, {0, -60}, {400, 260}},
                                          std::to_string(static_cast<int>(std::ceil(LocalVideoPlayback::Length))), 220,
                                          theme::Accent, engine::TextAlign::Center, true);
  playback->caption = ui_kit::MakeLabel(frame, "Caption", {{0.5f, 0.5f}, {0, -210}, {800, 70}}, "seconds to your reward",
                                        48, theme::Accent);
  engine::GameObject* bar =
      ui_kit::MakePanel(frame, "Progress", {{0.5f, 0.5f}, {0, -310}, {760, 24}}, theme::PanelRaised, 12);
  playback->progressWidth = 760;
  // Anchor and pivot sit at the left edge, so widening the fill grows it to the right; at t = 1 it
  // is 190 of 760 units wide.
  playback->progressFill =
      ui_kit::MakePanel(bar, "Fill", {{0, 0.5f}, {}, {0, 24}, {0, 0.5f}}, theme::Accent, 12)->GetComponent<engine::UiRect>();
  ui_kit::MakeButton(frame, "SkipButton", {{0.5f, 0}, {0, 220}, {720, 150}}, "Skip (no reward)", [playback] { playback->Skip(); },
                     ui_kit::ButtonStyle::Secondary);
}

}  // namespace scenes
