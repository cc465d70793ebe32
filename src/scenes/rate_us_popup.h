// The rate-us popup's content: a question and the three answers.
#pragma once
#include "engine/object.h"

class LevelCompletePopupLogic;
namespace Assets::Scripts {
class RateUsPopupLogic;
}

namespace scenes {

// A hidden popup "RateUsPopup" under `canvas`, carrying its RateUsPopupLogic; each answer hides
// the popup before the continuation runs.
Assets::Scripts::RateUsPopupLogic* BuildRateUsPopup(engine::GameObject* canvas);

// Plugs the play-time controller and this rate-us popup into the level-end popup: the run's time
// is counted, and leaving goes through the rate-us popup when it is due.
void ConnectRateUs(LevelCompletePopupLogic& levelEnd, Assets::Scripts::RateUsPopupLogic* rateUs);

}  // namespace scenes
