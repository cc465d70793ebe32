// The rate-us popup's content: a question and the three answers.
#pragma once
#include "engine/object.h"

namespace Assets::Scripts {
class RateUsPopupLogic;
}

namespace scenes {

// A hidden popup "RateUsPopup" under `canvas`, carrying its RateUsPopupLogic; each answer hides
// the popup before the continuation runs.
Assets::Scripts::RateUsPopupLogic* BuildRateUsPopup(engine::GameObject* canvas);

}  // namespace scenes
