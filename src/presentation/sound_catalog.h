// The game's sound effects, synthesised from a few oscillators and noise: no audio files. Every
// clip has its duration headless too, so "is it playing" answers the same with no sound card.
#pragma once
#include <string>
#include <vector>

#include "engine/resources.h"

namespace sound {

// The paths of every effect, e.g. "AudioFX/ButtonClick2".
const std::vector<std::string>& EffectPaths();
// Registers every effect; with `withSamples` false only names and durations (headless).
void RegisterSounds(engine::Resources& resources, bool withSamples);
// One effect's samples (mono, 44.1 kHz, -1..1).
std::vector<float> Synthesize(const std::string& path);

}  // namespace sound
