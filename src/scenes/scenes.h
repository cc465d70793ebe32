// Builders of the game's scenes, registered with the scene manager under their names.
#pragma once
#include "engine/scene.h"

// "main_screen": title, play, settings, version.
void BuildMainScreen(engine::Scene& scene);
// "settings": the sound, music and automatic-rotation switches and the way back.
void BuildSettingsScreen(engine::Scene& scene);
