// The synthesised effects: every clip the game plays exists, fits its duration, keeps headroom
// and ends in silence.
#include "presentation/sound_catalog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SoundCatalog, EveryEffectIsCleanAndHasItsLength) {
  engine::Resources withSound, silent;
  sound::RegisterSounds(withSound, true);
  sound::RegisterSounds(silent, false);
  for (const char* path : {"AudioFX/CircleExplosion", "AudioFX/NewMapElement", "AudioFX/DropBomb", "AudioFX/ButtonClick2",
                           "AudioFX/ButtonClick3"}) {
    SCOPED_TRACE(path);
    const engine::AudioClip* clip = withSound.LoadClip(path);
    ASSERT_NE(clip, nullptr);
    ASSERT_FALSE(clip->samples.empty());
    EXPECT_NEAR(clip->samples.size() / static_cast<double>(clip->sampleRate), clip->duration, 1e-3);
    // Headless runs keep the same durations, so "is it playing" answers the same.
    ASSERT_NE(silent.LoadClip(path), nullptr);
    EXPECT_TRUE(silent.LoadClip(path)->samples.empty());
    EXPECT_FLOAT_EQ(silent.LoadClip(path)->duration, clip->duration);
    float peak = 0;
    for (float s : clip->samples) {
      ASSERT_TRUE(std::isfinite(s));
      peak = std::max(peak, std::fabs(s));
    }
    EXPECT_GT(peak, 0.3f);
    EXPECT_LE(peak, 0.75f) << "room for overlapping effects";
    EXPECT_LT(std::fabs(clip->samples.back()), 1e-3f);
  }
}

}  // namespace
