// The level choice: every level as a tile with its number and stars; a tap starts it.
#pragma once
#include "engine/scene.h"

namespace scenes {
void BuildLevelListScene(engine::Scene& scene);
}
