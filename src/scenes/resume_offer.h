// The offer, at start, to continue a run that did not end (the app was killed or quit midway):
// "Continue your run?" with the level and the score, and two buttons.
#pragma once
#include <functional>
#include <string>

#include "engine/scene.h"

namespace scenes {

// Adds the offer, shown, over the scene on a canvas of its own; a button hides it and calls its
// function. Returns the popup.
engine::GameObject* AddResumeOffer(engine::Scene& scene, const std::string& levelName, long long score,
                                   std::function<void()> onContinue, std::function<void()> onDecline);

}  // namespace scenes
