// Mixer backend tests on SDL's dummy audio driver, and the silent fallback.
#include "app/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/context.h"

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

TEST(SdlAudio, WithoutASoundDeviceItStaysSilent) {
  engine::ScopedTestContext ctx;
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
