// The engine's audio backend on SDL_mixer: generated clips (mono float samples) converted once
// to the mixer's format and played on free channels. The game's music tracks are synthesised as
// they play, a block at a time, by the mixer's music hook; other music clips play on a reserved
// channel.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/audio.h"

struct Mix_Chunk;

namespace app {

class SdlAudio final : public engine::AudioBackend {
 public:
  // Opens the mixer; on failure logs one line and stays silent.
  SdlAudio();
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool open() const { return open_; }

  void PlayClip(const engine::AudioClip& clip, float volume) override;
  void PlayMusic(const engine::AudioClip& clip, float volume) override;
  void PauseMusic(bool paused) override;
  void StopMusic() override;

  // What the mixer's music hook does: fills `len` bytes of device audio with the playing track
  // (silence when none plays or it is paused). Public for tests.
  void FeedMusic(uint8_t* out, int len);

 private:
  struct MusicFeed;
  struct Converted {
    const float* source = nullptr;  // the samples it was made from, to notice a replaced clip
    size_t count = 0;
    std::vector<uint8_t> bytes;
    Mix_Chunk* chunk = nullptr;
  };
  Mix_Chunk* ChunkFor(const engine::AudioClip& clip);

  bool open_ = false;
  bool ownsAudio_ = false;
  int frequency_ = 44100;
  uint16_t format_ = 0;
  int channels_ = 2;
  std::map<int, std::unique_ptr<Converted>> chunks_;  // by clip id
  std::vector<std::unique_ptr<Converted>> retired_;    // replaced clips, freed when the mixer closes
  std::unique_ptr<MusicFeed> feed_;
};

}  // namespace app
