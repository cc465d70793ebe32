// A tester's aid behind the hidden --debug-state flag: stages a state of the game scene for
// screenshots and timing ("boom", "combo", "won", "lost", "busy", "paused", "video", "plume",
// "offer"), or of the level map ("endless": its endless levels' popup open).
#pragma once
#include <string>

#include "scenes/game_scene.h"

namespace app {

// Known state names; false for anything else.
bool IsDebugState(const std::string& name);
// A state of the level map rather than of the game scene.
bool IsMapDebugState(const std::string& name);
// Adds the driver that stages `state` once the level has started.
void AddDebugState(engine::Scene& scene, const scenes::GameSceneParts& parts, const std::string& state);

}  // namespace app
