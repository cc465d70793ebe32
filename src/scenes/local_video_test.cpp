// The simulated rewarded video: it plays to the end for a reward, or is skipped for none.
#include "scenes/local_video.h"
#include "scenes/ui_tap_testing.h"

#include <gtest/gtest.h>

#include "engine/context.h"
#include "engine/engine.h"

namespace {

// Runs the simulated video through the ad service, frame by frame, and collects what it reports.
// SetUp loads an empty scene, initialises the service, plugs in PresentLocalVideo and shows a
// video, so each fixture test begins with the card already up and no result yet. The results list
// shows both which result came and how often. The last test builds its own context, because it
// needs a service that has not been initialised.
struct LocalVideoTest : ::testing::Test {
  engine::ScopedTestContext ctx;
  std::vector<engine::ShowResult> results;
  void SetUp() override {
    ctx->scenes.Register("s", [](engine::Scene&) {});
    ctx->scenes.LoadSceneNow("s");
    auto& ads = static_cast<engine::LocalAds&>(*ctx->services.ads);
    ads.Initialize("id", true);
    ads.present = scenes::PresentLocalVideo;
    ads.Show("rewardedVideo", [this](engine::ShowResult r) { results.push_back(r); });
  }
  engine::GameObject* Card() const { return ctx->scenes.Current()->Find("VideoCanvas"); }
};

std::string TextOf(const engine::Scene& s, const char* path) { return s.Find(path)->GetComponent<engine::UiText>()->text; }

TEST_F(LocalVideoTest, PlaysToTheEndThenReportsFinishedOnce) {
  ASSERT_NE(Card(), nullptr);
  const engine::Scene& s = *ctx->scenes.Current();
  // A card a player reads: whose break it is, the seconds left counting down, a way out.
  EXPECT_EQ(TextOf(s, "VideoCanvas/Frame/Title"), "Sponsored break");
  EXPECT_EQ(TextOf(s, "VideoCanvas/Frame/SkipButton/Label"), "Skip (no reward)");
  engine::Engine::RunFrame();
  EXPECT_EQ(TextOf(s, "VideoCanvas/Frame/Countdown"), "4");
  engine::Engine::RunFrames(60);
  // 61 frames have run, about one second, so three of the four are left.
  EXPECT_EQ(TextOf(s, "VideoCanvas/Frame/Countdown"), "3");
  EXPECT_EQ(TextOf(s, "VideoCanvas/Frame/Caption"), "seconds to your reward");
  // 4 * 60 - 62 = 178 more frames make 239 in all, just short of four seconds: the last moment at
  // which nothing may have been reported.
  engine::Engine::RunFrames(static_cast<int>(scenes::LocalVideoPlayback::Length * 60) - 62);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(TextOf(s, "VideoCanvas/Frame/Countdown"), "1");
  EXPECT_GT(s.Find("VideoCanvas/Frame/Progress/Fill")->GetComponent<engine::UiRect>()->size.x, 700.0f);
  EXPECT_EQ(TextOf(s, "VideoCanvas/Frame/Caption"), "second to your reward");
  // Three frames carry the time over the four-second mark, with a little slack for the frame on
  // which the count began.
  engine::Engine::RunFrames(3);
  EXPECT_EQ(results, (std::vector<engine::ShowResult>{engine::ShowResult::Finished}));
  EXPECT_EQ(Card(), nullptr);
}

TEST_F(LocalVideoTest, SkipReportsSkippedAndTakesTheCardAway) {
  engine::Engine::RunFrame();
  TapCentreOf(*ctx->scenes.Current()->Find("VideoCanvas/Frame/SkipButton"));
  EXPECT_EQ(results, (std::vector<engine::ShowResult>{engine::ShowResult::Skipped}));
  // Ten seconds, well past the video's length: the countdown must not add a Finished after the
  // skip.
  engine::Engine::RunFrames(600);
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(Card(), nullptr);
}

// A video that is not ready does not play: the service answers Failed at once, with no card.
TEST(LocalAds, AVideoThatIsNotReadyFailsWithoutPlaying) {
  engine::ScopedTestContext ctx;
  ctx->scenes.Register("s", [](engine::Scene&) {});
  ctx->scenes.LoadSceneNow("s");
  auto& ads = static_cast<engine::LocalAds&>(*ctx->services.ads);
  ads.present = scenes::PresentLocalVideo;
  std::vector<engine::ShowResult> results;
  ads.Show("rewardedVideo", [&](engine::ShowResult r) { results.push_back(r); });  // not initialised
  ads.Initialize("id", true);
  // Initialised this time, but with no video ready, so the second refusal has a different cause
  // from the first.
  ads.ready = false;
  ads.Show("rewardedVideo", [&](engine::ShowResult r) { results.push_back(r); });
  EXPECT_EQ(results, (std::vector<engine::ShowResult>{engine::ShowResult::Failed, engine::ShowResult::Failed}));
  // Refused requests count as shows too.
  EXPECT_EQ(ads.shows, 2);
  EXPECT_EQ(ctx->scenes.Current()->Find("VideoCanvas"), nullptr);
}

}  // namespace
