// The rate-us popup's layout.
#include "scenes/rate_us_popup.h"

#include "play/level_complete_popup_logic.h"
#include "scenes/ui_kit.h"
#include "services/game_time_controller.h"
#include "services/rate_us_popup_logic.h"

namespace scenes {

using Assets::Scripts::GameTimeController;
using Assets::Scripts::RateUsPopupLogic;
using Assets::Scripts::TimeSpan;
using ui_kit::ButtonStyle;
namespace theme = ui_kit::theme;

// Builds the hidden rate-us popup and ties it to the end of a level. The buttons call
// RateUsPopupLogic, which carries both the answers and the continuation; ConnectRateUs hands the
// level-end popup the callbacks through which it asks whether the question is due, passes on what
// comes next and reports that the popup was shown.
RateUsPopupLogic* BuildRateUsPopup(engine::GameObject* canvas) {
  // No taller than the band between the score block and the bomb button, with even margins.
  engine::GameObject* popup = ui_kit::MakePopup(canvas, "RateUsPopup", {900, 980});
  auto* logic = popup->AddComponent<RateUsPopupLogic>();
  engine::GameObject* panel = popup->Find("Panel");
  ui_kit::MakeIcon(panel, "Logo", {{0.5f, 1}, {0, -170}, {200, 200}}, ui_kit::Icon("Logo"));
  ui_kit::MakeLabel(panel, "Title", {{0.5f, 1}, {0, -340}, {820, 110}}, "Enjoying corefall?", 76, theme::Accent,
                    engine::TextAlign::Center, true);
  ui_kit::MakeLabel(panel, "Body", {{0.5f, 1}, {0, -470}, {820, 130}}, "A rating in the store helps\nthe game find new players.",
                    46, theme::Text);
  // Makes a button handler from a member function of the logic. Hiding comes before the answer, so
  // whatever the answer goes on to open does not find this popup still showing.
  auto hideThen = [popup, logic](void (RateUsPopupLogic::*answer)()) {
    return [popup, logic, answer] {
      popup->SetActive(false);
      (logic->*answer)();
    };
  };
  ui_kit::MakeButton(panel, "RateButton", {{0.5f, 0}, {0, 340}, {640, 150}}, "RATE NOW", hideThen(&RateUsPopupLogic::RateUs));
  ui_kit::MakeButton(panel, "LaterButton", {{0.5f, 0}, {-165, 140}, {310, 130}}, "Later", hideThen(&RateUsPopupLogic::Later),
                     ButtonStyle::Secondary);
  ui_kit::MakeButton(panel, "NeverButton", {{0.5f, 0}, {165, 140}, {310, 130}}, "Never", hideThen(&RateUsPopupLogic::Never),
                     ButtonStyle::Secondary);
  return logic;
}

// Without a rate-us popup the level end gets a null object, while the callbacks are still set.
void ConnectRateUs(LevelCompletePopupLogic& levelEnd, RateUsPopupLogic* rateUs) {
  levelEnd.rateUs = rateUs ? rateUs->gameObject() : nullptr;
  levelEnd.canShowRateUsScreen = [] { return GameTimeController::CanShowRateUsScreen(); };
  // The lambda is stored in the level-end popup, so it holds a Ref and looks the popup up when
  // called instead of keeping a raw pointer.
  levelEnd.rateUsContinueWith = [popup = engine::Ref<RateUsPopupLogic>(rateUs)](std::function<void()> next) {
    if (RateUsPopupLogic* p = popup.get()) p->ContinueWith(std::move(next));
  };
  levelEnd.onRateUsPopupShown = [] { GameTimeController::OnRateUsPopupShown(); };
}

}  // namespace scenes
