// The music player's order from a random start, pausing with the music switch, one player across
// scenes, a missing track; and the synthesised tracks themselves.
#include "presentation/background_audio_list_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/context.h"
#include "engine/engine.h"
#include "presentation/music_synth.h"
#include "services/settings_controller.h"

namespace {

using Assets::Scripts::SettingsController;

struct MusicTest : ::testing::Test {
  engine::ScopedTestContext ctx;
  void SetUp() override {
    for (const char* name : {"A", "B", "C"}) {
      engine::AudioClip clip;
      clip.path = std::string("AudioFX\\") + name;
      clip.duration = 2.0f;
      ctx->resources.AddClip(clip);
    }
    ctx->scenes.Register("one", [](engine::Scene&) {});
    ctx->scenes.Register("two", [](engine::Scene&) {});
    ctx->scenes.LoadSceneNow("one");
  }
  BackgroundAudioListPlayer* Make(int start, std::vector<std::string> tracks = {"A", "B", "C"}) {
    auto* p = BackgroundAudioListPlayer::Create(*ctx->scenes.Current(), std::move(tracks));
    engine::Engine::RunFrame();  // starts it (Instance, a random start) and plays that track
    ctx->audio.StopMusic();
    p->lastIndex = start;  // the random start, fixed for the test
    return p;
  }
  std::string Playing() const {
    const engine::AudioClip* c = ctx->audio.MusicClip();
    return c && ctx->audio.MusicPlaying() ? c->path.substr(8) : "";
  }
};

TEST_F(MusicTest, TracksFollowInOrderFromTheRandomStartAndWrap) {
  auto* p = Make(2);
  EXPECT_EQ(BackgroundAudioListPlayer::Instance(), p);
  std::vector<std::string> order;
  for (int frame = 0; frame < 60 * 7 + 30; ++frame) {
    engine::Engine::RunFrame();
    const std::string now = Playing();
    if (!now.empty() && (order.empty() || order.back() != now)) order.push_back(now);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B", "C"}));
  EXPECT_TRUE(ctx->log.Contains("Setting audio clip for background audio player C"));
}

// A still screen lets the loop sleep: the track's end wakes it, so the next track follows at
// once, and a delayed clip wakes it for its start. Paused music asks for nothing.
TEST_F(MusicTest, TheTracksEndAndADelayedClipWakeASleepingLoop) {
  Make(0);
  engine::Engine::RunFrame();
  ASSERT_EQ(Playing(), "A");
  const double start = ctx->Time();
  engine::Engine::RunFrame();
  EXPECT_NEAR(ctx->clock.NextWake(), start + 2.0, 1e-9);
  const engine::AudioClip* click = ctx->resources.LoadClip("AudioFX\\C");
  ctx->audio.Play(click, 0.5f, 1);
  engine::Engine::RunFrame();
  EXPECT_NEAR(ctx->clock.NextWake(), ctx->Time() + 0.5 - engine::FrameClock::FrameDelta, 1e-4) << "the clip's start comes first";
  engine::Engine::RunFrames(30);
  EXPECT_EQ(ctx->audio.PlayingCount(), 1);
  EXPECT_NEAR(ctx->clock.NextWake(), start + 2.0, 1e-9) << "the clip has started: the track's end again";
  BackgroundAudioListPlayer::SetSuspended(true);
  engine::Engine::RunFrames(130);
  EXPECT_LT(ctx->clock.NextWake(), 0) << "nothing due: paused music and a clip that has ended";
}

TEST_F(MusicTest, MusicOffPausesAndOnAgainStartsTheNextTrack) {
  Make(1);
  engine::Engine::RunFrames(30);
  EXPECT_EQ(Playing(), "B");
  SettingsController::SetMusicOn(false);
  engine::Engine::RunFrame();
  EXPECT_TRUE(ctx->audio.MusicPaused());
  engine::Engine::RunFrames(300);
  EXPECT_EQ(Playing(), "") << "nothing starts while music is off";
  SettingsController::SetMusicOn(true);
  engine::Engine::RunFrame();
  EXPECT_EQ(Playing(), "C");
  EXPECT_FALSE(ctx->audio.MusicPaused());
}

TEST_F(MusicTest, ASecondPlayerGoesAndTheFirstPlaysOnAcrossScenes) {
  auto* first = Make(0);
  engine::Engine::RunFrames(10);
  ASSERT_EQ(Playing(), "A");
  ctx->scenes.LoadScene("two");
  engine::Engine::RunFrame();
  auto* second = BackgroundAudioListPlayer::Create(*ctx->scenes.Current(), {"C"});
  const auto secondLife = second->gameObject()->life();
  engine::Engine::RunFrames(2);
  EXPECT_FALSE(secondLife->alive);
  EXPECT_EQ(BackgroundAudioListPlayer::Instance(), first);
  EXPECT_EQ(Playing(), "A") << "no break, no restart";
}

TEST_F(MusicTest, SuspendedPlayerHoldsItsTrack) {
  Make(0);
  engine::Engine::RunFrames(30);
  BackgroundAudioListPlayer::SetSuspended(true);
  engine::Engine::RunFrames(300);
  EXPECT_TRUE(ctx->audio.MusicPaused());
  EXPECT_EQ(ctx->audio.MusicClip()->path, "AudioFX\\A");
  BackgroundAudioListPlayer::SetSuspended(false);
  engine::Engine::RunFrame();
  EXPECT_EQ(Playing(), "A") << "the same track goes on";
}

TEST_F(MusicTest, AMissingTrackIsSkipped) {
  Make(0, {"Missing", "B"});
  engine::Engine::RunFrames(3);
  EXPECT_EQ(Playing(), "B");
}

TEST(MusicSynth, TracksAreCalmSeparatePiecesOfTheRightLength) {
  ASSERT_GE(music::Tracks().size(), 3u);
  std::vector<double> energies;
  for (const auto& t : music::Tracks()) {
    EXPECT_GE(t.seconds, 40);
    EXPECT_LE(t.seconds, 90);
    EXPECT_EQ(music::ClipPath(t.name), "AudioFX\\" + t.name);
    // A low rate keeps the test quick; the arrangement is the same.
    const auto s = music::Synthesize(t.name, 4000);
    ASSERT_NEAR(s.size() / 4000.0, t.seconds, 0.01) << t.name;
    double sum = 0, peak = 0;
    for (float v : s) {
      ASSERT_TRUE(std::isfinite(v));
      sum += v * v;
      peak = std::max(peak, static_cast<double>(std::fabs(v)));
    }
    EXPECT_LE(peak, 0.9);
    const double rms = std::sqrt(sum / s.size());
    EXPECT_GT(rms, 0.05) << "audible";
    EXPECT_LT(rms, 0.4) << "not a wall of sound";
    // Fades in and out: quiet at both ends.
    EXPECT_LT(std::fabs(s.front()), 1e-3);
    EXPECT_LT(std::fabs(s.back()), 1e-2);
    energies.push_back(rms);
  }
  EXPECT_TRUE(music::Synthesize("nope").empty());
}

// The stream plays the whole-track render sample for sample, read in blocks of any size.
void ExpectStreamMatches(const std::string& name, int rate, size_t upTo) {
  const auto whole = music::Synthesize(name, rate);
  auto stream = music::Stream::Open(name, rate);
  ASSERT_TRUE(stream);
  ASSERT_EQ(stream->Length(), whole.size());
  std::vector<float> got(std::min(upTo, whole.size()));
  size_t at = 0;
  for (size_t step = 1; at < got.size(); step = step * 7 % 5003 + 1)
    at += stream->Read(got.data() + at, std::min(step, got.size() - at));
  EXPECT_EQ(stream->Position(), got.size());
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i], whole[i], 1e-6f) << name << " at " << rate << " Hz, sample " << i;
}

TEST(MusicSynth, StreamPlaysTheWholeTrackRenderInBlocks) {
  for (const auto& t : music::Tracks()) {
    ExpectStreamMatches(t.name, 4000, SIZE_MAX);  // every sample, its gain found by a pass
    // At the game's rate the gain comes from the stored peak: the first 20 s agree with the render.
    ExpectStreamMatches(t.name, music::SampleRate, 20 * music::SampleRate);
  }
  auto stream = music::Stream::Open(music::Tracks()[0].name, 4000);
  std::vector<float> rest(stream->Length() + 10);
  EXPECT_EQ(stream->Read(rest.data(), rest.size()), stream->Length()) << "stops at the end";
  EXPECT_EQ(stream->Read(rest.data(), 10), 0u);
  EXPECT_FALSE(music::Stream::Open("nope"));
}

}  // namespace
