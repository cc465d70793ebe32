// Mixer backend tests on SDL's dummy audio driver, and the silent fallback.
#include "app/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/upsampler.h"
#include "engine/context.h"
#include "presentation/music_synth.h"

namespace app {
namespace {

engine::AudioClip Tone(int id, float seconds, int rate) {
  engine::AudioClip c;
  c.path = "AudioFX/Test" + std::to_string(id);
  c.id = id;
  c.sampleRate = rate;
  c.duration = seconds;
  for (int i = 0; i < static_cast<int>(seconds * rate); ++i) c.samples.push_back(1.5f * std::sin(i * 0.05f));
  return c;
}

// The rate, format and channels the mixer's device was opened at.
struct Spec {
  int rate = 0;
  Uint16 format = 0;
  int channels = 0;
};
Spec OpenedSpec() {
  Spec s;
  Mix_QuerySpec(&s.rate, &s.format, &s.channels);
  return s;
}

TEST(SdlAudio, PlaysGeneratedClipsOnTheMixer) {
  engine::ScopedTestContext ctx;
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudio audio;
  ASSERT_TRUE(audio.open());
  const engine::AudioClip a = Tone(0, 0.5f, 22050), music = Tone(1, 2, 44100), empty{};
  audio.PlayClip(a, 0.5f);
  EXPECT_EQ(Mix_Playing(-1), 1);
  audio.PlayClip(empty, 1);  // nothing to play
  EXPECT_EQ(Mix_Playing(-1), 1);
  audio.PlayMusic(music, 0.02f);
  EXPECT_EQ(Mix_Playing(0), 1);  // the music channel
  audio.PauseMusic(true);
  EXPECT_EQ(Mix_Paused(0), 1);
  audio.PauseMusic(false);
  EXPECT_EQ(Mix_Paused(0), 0);
  audio.StopMusic();
  EXPECT_EQ(Mix_Playing(0), 0);
  EXPECT_FALSE(ctx->log.Contains("cannot be converted"));
}

TEST(SdlAudio, StreamsAGameTrackThroughTheMusicHook) {
  engine::ScopedTestContext ctx;
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudio audio;
  ASSERT_TRUE(audio.open());
  const auto [rate, format, channels] = OpenedSpec();
  const size_t second = static_cast<size_t>(rate * channels) * SDL_AUDIO_BITSIZE(format) / 8;
  engine::AudioClip track;  // as registered: a name and a length, no samples
  track.path = music::ClipPath(music::Tracks()[0].name);
  track.duration = music::Tracks()[0].seconds;
  auto loudness = [&](size_t bytes) {
    std::string buf(bytes, '\0');
    auto* data = reinterpret_cast<uint8_t*>(buf.data());
    for (size_t at = 0; at < bytes; at += 4096) audio.FeedMusic(data + at, static_cast<int>(std::min<size_t>(4096, bytes - at)));
    return bytes - static_cast<size_t>(std::count(buf.begin(), buf.end(), '\0'));
  };
  EXPECT_EQ(loudness(4096), 0u) << "nothing plays yet";
  audio.PlayMusic(track, 0.02f);
  EXPECT_EQ(Mix_Playing(0), 0) << "the track is streamed, not a chunk";
  loudness(second);  // the fade-in
  EXPECT_GT(loudness(second), second / 2);
  audio.PauseMusic(true);
  EXPECT_EQ(loudness(second), 0u);
  audio.PauseMusic(false);
  EXPECT_GT(loudness(second / 4), 0u);
  audio.StopMusic();
  EXPECT_EQ(loudness(second), 0u);
  EXPECT_FALSE(ctx->log.Contains("cannot be played"));
}

// What the hook hands the device is the track's own samples, doubled in rate and converted to 16
// bits as SDL would, the same in both channels: read in pieces of odd sizes, so that the fast
// conversion's tails and its seams meet every offset.
TEST(SdlAudio, TheHookPlaysTheTracksSamplesInBothChannels) {
  engine::ScopedTestContext ctx;
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudio audio;
  ASSERT_TRUE(audio.open());
  const auto [rate, format, channels] = OpenedSpec();
  ASSERT_EQ(rate, 2 * music::SampleRate);
  ASSERT_EQ(format, AUDIO_S16SYS);
  ASSERT_EQ(channels, 2);
  const music::TrackInfo& track = music::Tracks()[1];
  engine::AudioClip clip;
  clip.path = music::ClipPath(track.name);
  clip.duration = track.seconds;
  // The test plays the hook itself: the device's own thread is held, or it would take samples
  // from the same stream meanwhile. The mixer's device is the one that plays.
  SDL_AudioDeviceID device = 0;
  for (SDL_AudioDeviceID id = 1; id < 64 && !device; ++id)
    if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) device = id;
  ASSERT_NE(device, 0u);
  SDL_PauseAudioDevice(device, 1);
  // Full volume on the music channel: the samples come through unscaled.
  audio.PlayMusic(clip, 1.0f);

  constexpr size_t Frames = 3 * 44100;  // three seconds, past the fade-in
  std::vector<int16_t> got(2 * Frames);
  for (size_t at = 0, piece = 1; at < Frames; piece = piece * 5 % 1031 + 1) {
    const size_t n = std::min(piece, Frames - at);
    audio.FeedMusic(reinterpret_cast<uint8_t*>(got.data() + 2 * at), static_cast<int>(n * 2 * sizeof(int16_t)));
    at += n;
  }
  audio.StopMusic();
  SDL_PauseAudioDevice(device, 0);

  auto stream = music::Stream::Open(track.name);
  std::vector<float> in(Frames / 2), doubled;
  ASSERT_EQ(stream->Read(in.data(), in.size()), in.size());
  for (float& v : in) v = std::clamp(v, -1.0f, 1.0f);
  Upsampler2x up;
  up.Process(in.data(), in.size(), doubled);
  size_t loud = 0;
  for (size_t i = 0; i < Frames; ++i) {
    const auto want = static_cast<int16_t>(std::clamp(doubled[i], -1.0f, 1.0f) * 32767.0f);
    ASSERT_EQ(got[2 * i], want) << "frame " << i;
    ASSERT_EQ(got[2 * i + 1], want) << "frame " << i;
    loud += std::abs(want) > 1000;
  }
  EXPECT_GT(loud, Frames / 4) << "the comparison saw music, not silence";
}

TEST(SdlAudio, WithoutASoundDeviceItStaysSilent) {
  engine::ScopedTestContext ctx;
  engine::ExpectLoggedErrors("No sound: ");
  SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  {
    SdlAudio audio;
    EXPECT_FALSE(audio.open());
    EXPECT_EQ(ctx->log.Count("No sound"), 1u);
    const engine::AudioClip a = Tone(0, 0.1f, 44100);
    audio.PlayClip(a, 1);
    audio.PlayMusic(a, 1);
    audio.PauseMusic(true);
    audio.StopMusic();
  }
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace app
