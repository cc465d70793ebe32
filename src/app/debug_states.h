// A tester's aid behind the hidden --debug-state flag: stages a state of the game scene for
// screenshots and timing ("boom", "combo", "won", "lost", "busy", "paused", "video", "plume").
#pragma once
#include <string>

#include "scenes/game_scene.h"

namespace app {

// Known state names; false for anything else.
bool IsDebugState(const std::string& name);
// Adds the driver that stages `state` once the level has started.
void AddDebugState(engine::Scene& scene, const scenes::GameSceneParts& parts, const std::string& state);

}  // namespace app
