// The level authoring mode's band on the game screen: what a click does and where the lines go.
#pragma once
#include "engine/object.h"

namespace scenes {

inline constexpr const char* AuthoringBandName = "AuthoringBand";
void BuildAuthoringBand(engine::GameObject* canvas);

}  // namespace scenes
