// SDL_mixer playback of generated clips.
#include "app/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/upsampler.h"
#include "engine/context.h"
#include "presentation/music_synth.h"

namespace app {

namespace {
constexpr int MusicChannel = 0;  // reserved: effects never take it
constexpr int Channels = 24;
int MixVolume(float v) { return std::clamp(static_cast<int>(std::lround(v * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME); }
// The game asks for its music at 0.02, a level meant for tracks mastered far louder than the
// effects; our tracks are mastered like the effects, so the music channel lifts them to sit
// softly under the effects instead of vanishing (0.02 becomes 0.24).
constexpr float MusicGain = 12.0f;
// Samples synthesised per refill when the converted audio runs short: about 190 ms ahead.
constexpr size_t MusicBlock = 4096;
// Device frames per mixer callback. Each callback wakes the audio thread, and a wake-up costs
// more than mixing the music of that period, so halving their number (from 1024) is most of
// what a paused game still spends on sound. An effect waits at most one period (46 ms, under
// three frames) to be mixed in; 4096 frames would make that 93 ms, heard late after a tap.
constexpr int DeviceFrames = 2048;
}  // namespace

// The playing track, shared between the game thread and the mixer's hook (the audio thread).
struct SdlAudio::MusicFeed {
  std::mutex lock;
  std::unique_ptr<music::Stream> stream;
  SDL_AudioStream* convert = nullptr;  // mono float at the synthesis rate -> device format
  // On a 16-bit device at twice the synthesis rate (the usual case) the music is doubled in rate
  // and converted here instead, at a fraction of the general resampler's cost.
  bool direct = false;
  int channels = 2;
  Upsampler2x upsampler;
  std::vector<float> ready;  // upsampled samples not yet handed to the mixer, from readyAt
  size_t readyAt = 0;
  float volume = 0;
  bool paused = false;
  bool flushed = false;
  std::vector<float> block = std::vector<float>(MusicBlock);

  void Clear() {
    stream.reset();
    if (convert) SDL_FreeAudioStream(convert);
    convert = nullptr;
    direct = false;
    upsampler = Upsampler2x();
    ready.clear();
    readyAt = 0;
  }
  void FeedDirect(uint8_t* out, int len);
  ~MusicFeed() { Clear(); }
};

SdlAudio::SdlAudio() : feed_(std::make_unique<MusicFeed>()) {
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      engine::Ctx().log.Error(std::string("No sound: ") + SDL_GetError());
      return;
    }
    ownsAudio_ = true;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, DeviceFrames) != 0) {
    engine::Ctx().log.Error(std::string("No sound: ") + Mix_GetError());
    return;
  }
  int channels = 0;
  Mix_QuerySpec(&frequency_, &format_, &channels);
  channels_ = channels;
  Mix_AllocateChannels(Channels);
  Mix_ReserveChannels(1);
  Mix_HookMusic([](void* self, Uint8* out, int len) { static_cast<SdlAudio*>(self)->FeedMusic(out, len); }, this);
  open_ = true;
}

SdlAudio::~SdlAudio() {
  if (open_) {
    Mix_HookMusic(nullptr, nullptr);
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
  // Converted in a scratch buffer of the size SDL asks for, then kept at the size it came to.
  const size_t inBytes = clip.samples.size() * sizeof(float);
  cvt.len = static_cast<int>(inBytes);
  std::vector<float> scratch((inBytes * static_cast<size_t>(std::max(1, cvt.len_mult)) + sizeof(float) - 1) / sizeof(float));
  for (size_t i = 0; i < clip.samples.size(); ++i) scratch[i] = std::clamp(clip.samples[i], -1.0f, 1.0f);
  cvt.buf = reinterpret_cast<Uint8*>(scratch.data());
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    engine::Ctx().log.Error(std::string("Sound clip cannot be converted: ") + clip.path);
    return nullptr;
  }
  const size_t outBytes = static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len);
  conv->bytes.assign(cvt.buf, cvt.buf + outBytes);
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
  if (!open_) return;
  const music::TrackInfo* track = clip.samples.empty() ? music::TrackForClip(clip.path) : nullptr;
  if (track) {
    Mix_HaltChannel(MusicChannel);
    auto stream = music::Stream::Open(track->name, music::SampleRate);
    const bool direct = format_ == AUDIO_S16SYS && frequency_ == 2 * music::SampleRate && (channels_ == 1 || channels_ == 2);
    SDL_AudioStream* convert = direct ? nullptr
                                      : SDL_NewAudioStream(AUDIO_F32SYS, 1, music::SampleRate, format_,
                                                           static_cast<Uint8>(channels_), frequency_);
    if (!stream || (!direct && !convert)) {
      if (convert) SDL_FreeAudioStream(convert);
      engine::Ctx().log.Error(std::string("Music cannot be played: ") + clip.path);
      return;
    }
    std::lock_guard<std::mutex> hold(feed_->lock);
    feed_->Clear();
    feed_->stream = std::move(stream);
    feed_->convert = convert;
    feed_->direct = direct;
    feed_->channels = channels_;
    feed_->volume = static_cast<float>(MixVolume(volume * MusicGain)) / MIX_MAX_VOLUME;
    feed_->paused = false;
    feed_->flushed = false;
    return;
  }
  Mix_Chunk* chunk = ChunkFor(clip);
  if (!chunk) return;
  {
    std::lock_guard<std::mutex> hold(feed_->lock);
    feed_->Clear();
  }
  Mix_HaltChannel(MusicChannel);
  Mix_Volume(MusicChannel, MixVolume(volume * MusicGain));
  Mix_PlayChannel(MusicChannel, chunk, 0);
}

void SdlAudio::FeedMusic(uint8_t* out, int len) {
  std::lock_guard<std::mutex> hold(feed_->lock);
  MusicFeed& f = *feed_;
  if (!f.stream || f.paused || len <= 0) return;
  if (f.direct) {
    f.FeedDirect(out, len);
    return;
  }
  if (!f.convert) return;
  while (SDL_AudioStreamAvailable(f.convert) < len && !f.flushed) {
    const size_t n = f.stream->Read(f.block.data(), f.block.size());
    if (n == 0) {
      SDL_AudioStreamFlush(f.convert);  // the track has ended: let out what the resampler holds
      f.flushed = true;
      break;
    }
    for (size_t i = 0; i < n; ++i) f.block[i] = std::clamp(f.block[i], -1.0f, 1.0f) * f.volume;
    if (SDL_AudioStreamPut(f.convert, f.block.data(), static_cast<int>(n * sizeof(float))) != 0) break;
  }
  // Whatever is not filled stays silent: the mixer hands the hook a silent buffer.
  SDL_AudioStreamGet(f.convert, out, len);
}

void SdlAudio::MusicFeed::FeedDirect(uint8_t* out, int len) {
  const size_t frames = static_cast<size_t>(len) / (sizeof(int16_t) * static_cast<size_t>(channels));
  while (ready.size() - readyAt < frames && !flushed) {
    size_t n = stream->Read(block.data(), block.size());
    if (n == 0) {
      // The track has ended: a few silent samples let out what the upsampler still holds.
      n = Upsampler2x::Delay;
      std::fill(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
      flushed = true;
    } else {
      for (size_t i = 0; i < n; ++i) block[i] = std::clamp(block[i], -1.0f, 1.0f) * volume;
    }
    upsampler.Process(block.data(), n, ready);
  }
  // As SDL converts float to 16 bits; whatever is not filled stays silent.
  const size_t give = std::min(frames, ready.size() - readyAt);
  auto* o = reinterpret_cast<int16_t*>(out);
  const float* r = ready.data() + readyAt;
  auto sample = [](float v) { return static_cast<int16_t>(std::clamp(v, -1.0f, 1.0f) * 32767.0f); };
  size_t i = 0;
#if defined(__SSE2__)
  // Four at a time: the same clamp, product and truncation (the values fit 16 bits, so the
  // saturating pack changes none).
  const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f), full = _mm_set1_ps(32767.0f);
  for (; i + 4 <= give; i += 4) {
    const __m128i w = _mm_cvttps_epi32(_mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(r + i), lo), hi), full));
    const __m128i packed = _mm_packs_epi32(w, w);
    if (channels == 2)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i), _mm_unpacklo_epi16(packed, packed));
    else
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o + i), packed);
  }
#endif
  if (channels == 2) {
    for (; i < give; ++i) o[2 * i] = o[2 * i + 1] = sample(r[i]);
  } else {
    for (; i < give; ++i) o[i] = sample(r[i]);
  }
  readyAt += give;
  if (readyAt == ready.size()) {
    ready.clear();
    readyAt = 0;
  } else if (readyAt > MusicBlock) {
    ready.erase(ready.begin(), ready.begin() + static_cast<std::ptrdiff_t>(readyAt));
    readyAt = 0;
  }
}

void SdlAudio::PauseMusic(bool paused) {
  if (!open_) return;
  {
    std::lock_guard<std::mutex> hold(feed_->lock);
    feed_->paused = paused;
  }
  if (paused)
    Mix_Pause(MusicChannel);
  else
    Mix_Resume(MusicChannel);
}

void SdlAudio::StopMusic() {
  if (!open_) return;
  {
    std::lock_guard<std::mutex> hold(feed_->lock);
    feed_->Clear();
  }
  Mix_HaltChannel(MusicChannel);
}

}  // namespace app
