// The simulated rewarded video: it plays to the end for a reward, or is skipped for none.
#include "scenes/local_video.h"
#include "scenes/ui_tap_testing.h"

#include <gtest/gtest.h>

#include "engine/context.h"
#include "engine/engine.h"

namespace {

struct LocalVideoTest : ::testing::Test {
  engine::ScopedTestContext ctx;
  std::vector<engine::ShowResult> results;
  void SetUp() override {
    ctx->scenes.Register("s", [](engine::Scene&) {});
    ctx->scenes.LoadSceneNow("s");
    auto& ads = static_cast<engine::LocalAds&>(*ctx->services.ads);
    ads.present = scenes::PresentLocalVideo;
    ads.Show("rewardedVideo", [this](engine::ShowResult r) { results.push_back(r); });
  }
  engine::GameObject* Card() const { return ctx->scenes.Current()->Find("VideoCanvas"); }
};

TEST_F(LocalVideoTest, PlaysToTheEndThenReportsFinishedOnce) {
  ASSERT_NE(Card(), nullptr);
  engine::Engine::RunFrames(static_cast<int>(scenes::LocalVideoPlayback::Length * 60) - 1);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(ctx->scenes.Current()->Find("VideoCanvas/Frame/Caption")->GetComponent<engine::UiText>()->text, "Reward in 1");
  engine::Engine::RunFrames(3);
  EXPECT_EQ(results, (std::vector<engine::ShowResult>{engine::ShowResult::Finished}));
  EXPECT_EQ(Card(), nullptr);
}

TEST_F(LocalVideoTest, SkipReportsSkippedAndTakesTheCardAway) {
  engine::Engine::RunFrame();
  TapCentreOf(*ctx->scenes.Current()->Find("VideoCanvas/Frame/SkipButton"));
  EXPECT_EQ(results, (std::vector<engine::ShowResult>{engine::ShowResult::Skipped}));
  engine::Engine::RunFrames(600);
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(Card(), nullptr);
}

}  // namespace
