// The rate-us popup: its answers, and its hand-over from the level-end popup once enough play
// time has been counted.
#include "scenes/rate_us_popup.h"

#include <gtest/gtest.h>

#include "engine/context.h"
#include "engine/engine.h"
#include "play/level_complete_popup_logic.h"
#include "scenes/ui_kit.h"
#include "services/game_time_controller.h"
#include "services/rate_us_popup_logic.h"

namespace {

using Assets::Scripts::GameTimeController;
using Assets::Scripts::RateUsPopupLogic;
using Assets::Scripts::TimeSpan;

// Clicks through the rate-us popup and drives the hand-over to it from the end of a level. SetUp
// loads a scene with both popups and connects them, as the callbacks must be in place before a
// test asks for them. Time is fed straight into GameTimeController rather than by running frames,
// which lets a test stop on the exact tick of the limit. The recording platform tells whether
// anything was opened outside the game.
struct RateUsPopupTest : ::testing::Test {
  engine::ScopedTestContext ctx;
  RateUsPopupLogic* rateUs = nullptr;
  LevelCompletePopupLogic* levelEnd = nullptr;
  void SetUp() override {
    ctx->scenes.Register("main", [](engine::Scene& scene) {
      engine::GameObject* frame = ui_kit::MakeCanvas(scene);
      ui_kit::MakePopup(frame, "LevelCompletePopup", {900, 1000})->AddComponent<LevelCompletePopupLogic>();
      scenes::BuildRateUsPopup(frame);
    });
    ctx->scenes.LoadSceneNow("main");
    rateUs = Find("Canvas/Frame/RateUsPopup")->GetComponent<RateUsPopupLogic>();
    levelEnd = Find("Canvas/Frame/LevelCompletePopup")->GetComponent<LevelCompletePopupLogic>();
    scenes::ConnectRateUs(*levelEnd, rateUs);
  }
  engine::GameObject* Find(const std::string& path) const { return ctx->scenes.Current()->Find(path); }
  void Click(const char* answer) {
    Find(std::string("Canvas/Frame/RateUsPopup/Panel/") + answer)->GetComponent<engine::UiButton>()->Click();
  }
  engine::RecordingPlatform& Platform() { return static_cast<engine::RecordingPlatform&>(*ctx->services.platform); }
};

TEST_F(RateUsPopupTest, AnswersHideThePopupAndContinue) {
  int continued = 0;
  // Set once for all three answers: the continuation is kept after it has run.
  rateUs->ContinueWith([&] { ++continued; });
  for (const char* answer : {"LaterButton", "NeverButton", "RateButton"}) {
    // Each answer hides the popup, so it is shown again for the next one.
    rateUs->gameObject()->SetActive(true);
    Click(answer);
    EXPECT_FALSE(rateUs->gameObject()->activeSelf()) << answer;
  }
  EXPECT_EQ(continued, 3);
  // Of the three answers only RATE NOW opens something.
  EXPECT_EQ(Platform().opened.size(), 1u);
}

TEST_F(RateUsPopupTest, LevelEndHandsOverOnceMoreThan15MinutesWerePlayed) {
  GameTimeController::TimeSpentInGame(TimeSpan::FromTicks(15 * engine::ticks::PerMinute));
  EXPECT_EQ(GameTimeController::InGameSinceLastRateUsPopup(), TimeSpan::FromMinutes(int64_t{15}));
  int left = 0;
  // Asked directly, the level-end popup hands over whatever the time.
  levelEnd->showRateUs([&] { ++left; });
  Click("LaterButton");
  EXPECT_EQ(left, 1);

  // Leaving at exactly 15 minutes goes straight on; a little more brings the popup.
  GameTimeController::TimeSpentInGame(TimeSpan::FromTicks(15 * engine::ticks::PerMinute));
  // This also proves that the first hand-over reset the count: 15 minutes on top of the earlier 15
  // would be past the limit.
  ASSERT_FALSE(levelEnd->canShowRateUsScreen());
  // One tick is the smallest step past the limit, so the comparison has to be strictly greater.
  GameTimeController::TimeSpentInGame(TimeSpan::FromTicks(1));
  ASSERT_TRUE(levelEnd->canShowRateUsScreen());
  // Shown first, so that finding it hidden afterwards means the hand-over did it.
  levelEnd->gameObject()->SetActive(true);
  levelEnd->showRateUs([&] { ++left; });
  EXPECT_FALSE(levelEnd->gameObject()->activeSelf());
  EXPECT_TRUE(rateUs->gameObject()->activeSelf());
  EXPECT_EQ(GameTimeController::InGameSinceLastRateUsPopup(), TimeSpan::Zero());
  // Still 1: the continuation waits for the player's answer.
  EXPECT_EQ(left, 1);
  Click("NeverButton");
  EXPECT_EQ(left, 2);
  // Four times the limit, and the question still does not come back after Never.
  GameTimeController::TimeSpentInGame(TimeSpan::FromTicks(60 * engine::ticks::PerMinute));
  EXPECT_FALSE(levelEnd->canShowRateUsScreen());
}

}  // namespace
