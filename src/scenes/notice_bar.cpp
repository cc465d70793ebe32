// The notice plate: the newest notice for a few seconds, then the next one, then nothing.
#include "scenes/notice_bar.h"

#include "engine/context.h"
#include "scenes/ui_kit.h"

namespace scenes {

// Shows the engine's notices one after another, each for eight seconds. Update walks the list with
// shown_ as its cursor and puts a waiting notice up as soon as the plate is hidden or its time is
// over. BuildNoticeBar puts the component on the canvas root, not on the plate it hides and shows.
void NoticeBar::Update() {
  const auto& all = engine::Ctx().notices.All();
  engine::GameObject* plate = label ? label->gameObject()->parent() : nullptr;
  if (!plate) return;
  const double now = engine::Ctx().Time();
  if (shown_ < all.size() && (!plate->activeSelf() || now >= hideAt_)) {
    label->text = all[shown_++];
    hideAt_ = now + ShowSeconds;
    plate->SetActive(true);
  } else if (plate->activeSelf() && now >= hideAt_) {
    plate->SetActive(false);
  }
  // Hiding happens in Update, so a frame is requested for the moment the plate is due.
  if (plate->activeSelf()) engine::Ctx().clock.WakeBy(hideAt_);
}

NoticeBar* BuildNoticeBar(engine::Scene& scene) {
  engine::GameObject* frame = ui_kit::MakeCanvas(scene, "Notices", false);
  engine::GameObject* root = frame->parent();
  engine::GameObject* plate = ui_kit::MakePanel(frame, "Plate", {.anchor = {0.5f, 1}, .offset = {0, -40}, .size = {1000, 260}, .pivot = {0.5f, 1}},
                                                ui_kit::theme::PanelRaised);
  engine::UiText* text = ui_kit::MakeLabel(plate, "Text", {.size = {940, 220}}, "", ui_kit::theme::SmallSize);
  plate->SetActive(false);
  auto* bar = root->AddComponent<NoticeBar>();
  bar->label = text;
  engine::Ctx().scenes.DontDestroyOnLoad(root);
  return bar;
}

}  // namespace scenes
