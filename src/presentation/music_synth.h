// The background music, synthesised as it plays: a few calm electronic pieces made of pads,
// plucked arpeggios, bass, bells and soft drums on a chord loop, with a delay and a small room.
// No audio files; the same tracks every start.
#pragma once
#include <cstddef>
#include <memory>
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
// Mono samples of one whole track at `sampleRate`, rendered at once; empty for an unknown name.
std::vector<float> Synthesize(const std::string& name, int sampleRate = SampleRate);

// A track rendered as it plays, a block at a time: the samples of Synthesize, in memory that does
// not grow with the track (its notes and the effects' delay lines, a few hundred KB).
class Stream {
 public:
  // nullptr for an unknown name or rate.
  static std::unique_ptr<Stream> Open(const std::string& name, int sampleRate = SampleRate);
  ~Stream();
  // The next samples, up to `count`; fewer only at the end of the track.
  size_t Read(float* out, size_t count);
  size_t Position() const;
  size_t Length() const;

 private:
  struct State;
  explicit Stream(std::unique_ptr<State> s);
  std::unique_ptr<State> s_;
};

// The loudest sample of a track before its gain (the whole track is played through).
float RawPeak(const std::string& name, int sampleRate);
// The track named by a clip path, or nullptr.
const TrackInfo* TrackForClip(const std::string& path);
// Registers every track by name and length; the samples are streamed as they play.
void RegisterMusic(engine::Resources& resources);

}  // namespace music
