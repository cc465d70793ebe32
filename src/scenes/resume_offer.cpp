// The offer to continue a run.
#include "scenes/resume_offer.h"

#include "scenes/ui_kit.h"

namespace scenes {

namespace theme = ui_kit::theme;

// Builds the popup on a canvas of its own, without a backdrop, and fills the panel with the title,
// the level name and the score. Either button first hides the popup and then calls its callback,
// if one was given. The handlers keep copies of the callbacks and a Ref to the popup, because they
// run long after this function has returned.
engine::GameObject* AddResumeOffer(engine::Scene& scene, const std::string& levelName, long long score,
                                   std::function<void()> onContinue, std::function<void()> onDecline) {
  engine::GameObject* canvas = ui_kit::MakeCanvas(scene, "ResumeCanvas", false);
  engine::GameObject* popup = ui_kit::MakePopup(canvas, "ResumeOfferPopup", {900, 820});
  engine::GameObject* panel = popup->Find("Panel");
  ui_kit::MakeLabel(panel, "Title", {{0.5f, 1}, {0, -120}, {820, 110}}, "Continue your run?", 76, theme::Accent,
                    engine::TextAlign::Center, true);
  ui_kit::MakeLabel(panel, "Level", {{0.5f, 0.5f}, {0, 110}, {820, 90}}, levelName, 60);
  ui_kit::MakeLabel(panel, "Score", {{0.5f, 0.5f}, {0, 10}, {820, 90}}, "Score " + std::to_string(score), 60);
  engine::Ref<engine::GameObject> self(popup);
  // Labels at the size of the bomb offer's pair, so that "Continue" has room inside its face.
  ui_kit::MakeButton(panel, "Continue", {{0.5f, 0}, {210, 130}, {380, 150}}, "Continue", [self, onContinue] {
    // Hidden before the callback runs, so whatever onContinue starts finds the offer already
    // closed.
    if (self) self->SetActive(false);
    if (onContinue) onContinue();
  }).label->fontSize = 58;
  ui_kit::MakeButton(
      panel, "Decline", {{0.5f, 0}, {-210, 130}, {380, 150}}, "End it",
      [self, onDecline] {
        if (self) self->SetActive(false);
        if (onDecline) onDecline();
      },
      ui_kit::ButtonStyle::Secondary)
      .label->fontSize = 58;
  // MakePopup hands the popup back inactive; without this the offer would stay hidden.
  popup->SetActive(true);
  return popup;
}

}  // namespace scenes
