// Clip and music playback on the frame clock.
#include "engine/audio.h"

#include <algorithm>

#include "engine/context.h"

namespace engine {

int Audio::Play(const AudioClip* clip, float delay, float volume) {
  if (!clip) return 0;
  const int id = nextId_++;
  voices_.push_back({id, clip, Ctx().clock.Time() + std::max(0.0f, delay), volume, false});
  if (delay <= 0) Update();
  return id;
}

bool Audio::IsPlaying(int playId) const {
  const double now = Ctx().clock.Time();
  for (const auto& v : voices_)
    if (v.id == playId) return now + FrameClock::Tolerance >= v.start && now < v.start + v.clip->duration;
  return false;
}

int Audio::PlayingCount() const {
  const double now = Ctx().clock.Time();
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [now](const Voice& v) {
    return v.started && now < v.start + v.clip->duration;
  }));
}

void Audio::Update() {
  const FrameClock& clock = Ctx().clock;
  for (auto& v : voices_) {
    if (!v.started && clock.Reached(v.start)) {
      v.started = true;
      if (backend_) backend_->PlayClip(*v.clip, v.volume);
    }
  }
  const double now = clock.Time();
  std::erase_if(voices_, [now](const Voice& v) { return v.started && now >= v.start + v.clip->duration; });
  // A loop that sleeps while the screen stands still is woken for what is due by the clock: a
  // delayed clip's start, and the music's end (the player goes on to the next track then).
  FrameClock& wake = Ctx().clock;
  for (const auto& v : voices_)
    if (!v.started) wake.WakeBy(v.start);
  if (music_ && !musicPaused_ && now < musicStart_ + music_->duration) wake.WakeBy(musicStart_ + music_->duration);
}

void Audio::PlayMusic(const AudioClip* clip, float volume) {
  music_ = clip;
  musicStart_ = Ctx().clock.Time();
  musicPaused_ = false;
  if (backend_ && clip) backend_->PlayMusic(*clip, volume);
}

void Audio::PauseMusic(bool paused) {
  if (!music_ || paused == musicPaused_) return;
  const double now = Ctx().clock.Time();
  if (paused)
    musicPausedAt_ = now;
  else
    musicStart_ += now - musicPausedAt_;  // the track resumes where it stopped
  musicPaused_ = paused;
  if (backend_) backend_->PauseMusic(paused);
}

void Audio::StopMusic() {
  music_ = nullptr;
  musicPaused_ = false;
  if (backend_) backend_->StopMusic();
}

bool Audio::MusicPlaying() const {
  if (!music_ || musicPaused_) return false;
  return Ctx().clock.Time() < musicStart_ + music_->duration;
}

}  // namespace engine
