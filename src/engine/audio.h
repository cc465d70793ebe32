// Audio: clips played once after a delay at a volume, and one music source. The backend is the
// front end's mixer; without one the audio stays silent but still keeps the clips' durations, so
// "is it playing" answers the same headless.
#pragma once
#include <vector>

#include "engine/resources.h"

namespace engine {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void PlayClip(const AudioClip& clip, float volume) = 0;
  virtual void PlayMusic(const AudioClip& clip, float volume) = 0;
  virtual void PauseMusic(bool paused) = 0;
  virtual void StopMusic() = 0;
};

class Audio {
 public:
  void SetBackend(AudioBackend* backend) { backend_ = backend; }
  AudioBackend* backend() const { return backend_; }

  // Plays `clip` once, `delay` seconds of frame clock from now. Returns a play id.
  int Play(const AudioClip* clip, float delay, float volume);
  // True from the start of play until the clip's duration has passed.
  bool IsPlaying(int playId) const;
  int PlayingCount() const;

  void PlayMusic(const AudioClip* clip, float volume);
  void PauseMusic(bool paused);
  void StopMusic();
  bool MusicPlaying() const;   // started, not paused, not yet at its end
  bool MusicPaused() const { return musicPaused_; }
  const AudioClip* MusicClip() const { return music_; }

  // Engine internals: starts due clips, forgets finished ones.
  void Update();

 private:
  struct Voice {
    int id;
    const AudioClip* clip;
    double start;
    float volume;
    bool started;
  };
  AudioBackend* backend_ = nullptr;
  std::vector<Voice> voices_;
  int nextId_ = 1;
  const AudioClip* music_ = nullptr;
  double musicStart_ = 0, musicPausedAt_ = 0;
  bool musicPaused_ = false;
};

}  // namespace engine
