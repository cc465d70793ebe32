// The background music, synthesised at start-up: a few calm electronic pieces made of pads,
// plucked arpeggios, bass, bells and soft drums on a chord loop, with a delay and a small room.
// No audio files; the same tracks every start.
#pragma once
#include <string>
#include <vector>

#include "engine/resources.h"

namespace music {

constexpr int SampleRate = 22050;

struct TrackInfo {
  std::string name;  // clip name under the audio folder, e.g. "Music_Drift"
  float seconds;     // length of the piece
};

// The tracks in their play-list order.
const std::vector<TrackInfo>& Tracks();
// The resource path of a track: "AudioFX" + '\' + name, as the music player loads it.
std::string ClipPath(const std::string& name);
// Mono samples of one track at `sampleRate`; empty for an unknown name.
std::vector<float> Synthesize(const std::string& name, int sampleRate = SampleRate);
// Registers every track; with `withSamples` false only names and durations (headless).
void RegisterMusic(engine::Resources& resources, bool withSamples);

}  // namespace music
