// The rate-us popup's three buttons.
#include "services/rate_us_popup_logic.h"

#include "services/game_time_controller.h"

namespace Assets::Scripts {

void RateUsPopupLogic::RateUs() {
  GameTimeController::RateUs();
  Continue();
}

void RateUsPopupLogic::Never() {
  GameTimeController::NeverShowRateUsAgain();
  Continue();
}

void RateUsPopupLogic::Later() { Continue(); }

void RateUsPopupLogic::Continue() {
  // The continuation usually leaves the scene, which may destroy this popup: run a copy.
  if (auto next = _continueWith) next();
}

}  // namespace Assets::Scripts
