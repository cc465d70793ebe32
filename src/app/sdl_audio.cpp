// SDL_mixer playback of generated clips.
#include "app/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/context.h"

namespace app {

namespace {
constexpr int MusicChannel = 0;  // reserved: effects never take it
constexpr int Channels = 24;
int MixVolume(float v) { return std::clamp(static_cast<int>(std::lround(v * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME); }
// The game asks for its music at 0.02, a level meant for tracks mastered far louder than the
// effects; our tracks are mastered like the effects, so the music channel lifts them to sit
// softly under the effects instead of vanishing (0.02 becomes 0.24).
constexpr float MusicGain = 12.0f;
}  // namespace

SdlAudio::SdlAudio() {
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      engine::Ctx().log.Error(std::string("No sound: ") + SDL_GetError());
      return;
    }
    ownsAudio_ = true;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    engine::Ctx().log.Error(std::string("No sound: ") + Mix_GetError());
    return;
  }
  int channels = 0;
  Mix_QuerySpec(&frequency_, &format_, &channels);
  channels_ = channels;
  Mix_AllocateChannels(Channels);
  Mix_ReserveChannels(1);
  open_ = true;
}

SdlAudio::~SdlAudio() {
  if (open_) {
    Mix_HaltChannel(-1);
    for (auto& [id, c] : chunks_)
      if (c->chunk) Mix_FreeChunk(c->chunk);
    for (auto& c : retired_)
      if (c->chunk) Mix_FreeChunk(c->chunk);
    Mix_CloseAudio();
  }
  if (ownsAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::ChunkFor(const engine::AudioClip& clip) {
  if (!open_ || clip.samples.empty() || clip.sampleRate <= 0) return nullptr;
  auto& slot = chunks_[clip.id];
  if (slot && slot->source == clip.samples.data() && slot->count == clip.samples.size()) return slot->chunk;
  // The clip was replaced: the old chunk may still be playing, so it is kept until the mixer closes.
  if (slot) retired_.push_back(std::move(slot));
  auto conv = std::make_unique<Converted>();
  conv->source = clip.samples.data();
  conv->count = clip.samples.size();
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, 1, clip.sampleRate, format_, static_cast<Uint8>(channels_), frequency_) < 0) {
    engine::Ctx().log.Error(std::string("Sound clip cannot be converted: ") + clip.path);
    return nullptr;
  }
  const size_t inBytes = clip.samples.size() * sizeof(float);
  cvt.len = static_cast<int>(inBytes);
  conv->bytes.resize(inBytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
  std::vector<float> clamped(clip.samples.begin(), clip.samples.end());
  for (float& s : clamped) s = std::clamp(s, -1.0f, 1.0f);
  std::memcpy(conv->bytes.data(), clamped.data(), inBytes);
  cvt.buf = conv->bytes.data();
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    engine::Ctx().log.Error(std::string("Sound clip cannot be converted: ") + clip.path);
    return nullptr;
  }
  conv->bytes.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
  conv->chunk = Mix_QuickLoad_RAW(conv->bytes.data(), static_cast<Uint32>(conv->bytes.size()));
  slot = std::move(conv);
  return slot->chunk;
}

void SdlAudio::PlayClip(const engine::AudioClip& clip, float volume) {
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return;
  const int channel = Mix_PlayChannel(-1, chunk, 0);
  if (channel >= 0) Mix_Volume(channel, MixVolume(volume));
}

void SdlAudio::PlayMusic(const engine::AudioClip& clip, float volume) {
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return;
  Mix_HaltChannel(MusicChannel);
  Mix_Volume(MusicChannel, MixVolume(volume * MusicGain));
  Mix_PlayChannel(MusicChannel, chunk, 0);
}

void SdlAudio::PauseMusic(bool paused) {
  if (!open_) return;
  if (paused)
    Mix_Pause(MusicChannel);
  else
    Mix_Resume(MusicChannel);
}

void SdlAudio::StopMusic() {
  if (open_) Mix_HaltChannel(MusicChannel);
}

}  // namespace app
