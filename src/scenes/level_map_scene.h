// The level-select scene "level_simple_select": the scrolling zig-zag map of the simple levels
// over a parallax backdrop, the star total, the energy indicator and panel, the way back, the
// tutorial button and the one-time energy introduction.
#pragma once
#include "engine/scene.h"

namespace scenes {

// The camera size that sets the map's scale: entries a quarter of the screen apart.
inline constexpr float MapCameraSize = 10;
// The backdrop drifts at this share of the map's own movement (the speed controller doubles it).
inline constexpr float MapParallaxFactor = 0.15f;

void BuildLevelMapScene(engine::Scene& scene);

}  // namespace scenes
