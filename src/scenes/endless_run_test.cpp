// The end of an endless run on the real game scene with the leaderboards kept on this device (an
// SQLite file): the run's points are posted, the ten best come back into the level-end popup, and
// the popup tells the score, the best on the level and whether this run beat it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "engine/context.h"
#include "engine/engine.h"
#include "engine/local_game_services.h"
#include "engine/ui.h"
#include "levels/level_provider.h"
#include "levels/shipped_levels_testing.h"
#include "play/game_controller.h"
#include "presentation/picture_names.h"
#include "services/scene_navigator.h"
#include "presentation/sound_catalog.h"
#include "scenes/game_scene.h"
#include "services/social_wrapper.h"

namespace {

using Assets::Scripts::SocialWrapper;
using Assets::Scripts::Level::LevelProvider;

constexpr int EndlessLevel = 26;  // "Endless Tide", leaderboard "corefall.endless.tide"
constexpr const char* Board = "corefall.endless.tide";

struct EndlessRun : ::testing::Test {
  engine::ScopedTestContext ctx;
  std::filesystem::path db =
      std::filesystem::temp_directory_path() / ("corefall-endless-" + std::to_string(::getpid()) + ".db");
  GameController* c = nullptr;

  void SetUp() override {
    std::filesystem::remove(db);
    ctx->resources.AddText("levels", ShippedLevelFileText());
    RegisterPictureNames(ctx->resources);
    sound::RegisterSounds(ctx->resources, false);
    ctx->scenes.Register(SceneNavigator::GameScene, [](engine::Scene& s) { scenes::BuildGameScene(s); });
    // Someone else on this device already has a score on the board.
    engine::LocalGameServices rival(db.string(), "rival");
    rival.Authenticate(nullptr);
    rival.ReportScore(700, Board, nullptr);
    ctx->services.gameServices = std::make_unique<engine::LocalGameServices>(db.string(), "tester");
    SocialWrapper::Init();
    ASSERT_TRUE(SocialWrapper::Inited());
  }
  void TearDown() override {
    ctx->services.gameServices.reset();
    std::filesystem::remove(db);
  }

  // Plays a run of `level` that scores at least `points` and ends it lost; returns the popup.
  engine::GameObject* EndRun(int level, int points) {
    LevelProvider::SetActiveLevel(level);
    ctx->scenes.LoadSceneNow(SceneNavigator::GameScene);
    engine::Engine::RunFrame();
    c = ctx->scenes.Current()->Find("GameController")->GetComponent<GameController>();
    auto& p = *c->m_progressInfo;
    p.NewUserActionResult();
    while (p.CleanedCircleSum() < points) p.CleanedCircle(1, 6, 0);
    c->GameOver(false);
    engine::GameObject* popup = ctx->scenes.Current()->Find("Canvas/Frame/LevelCompletePopup");
    if (!popup) popup = c->m_levelCompletePopup;
    for (int i = 0; i < 60 * 20 && !(popup && popup->activeInHierarchy()); ++i) engine::Engine::RunFrame();
    engine::Engine::RunFrame();
    return popup;
  }
  static std::string Text(engine::GameObject* popup, const char* path) {
    engine::GameObject* o = popup->Find(std::string("PopupElements/") + path);
    return o && o->activeInHierarchy() ? o->GetComponent<engine::UiText>()->text : "(hidden)";
  }
  std::vector<engine::LeaderboardScore> Stored() const {
    std::vector<engine::LeaderboardScore> scores;
    ctx->services.gameServices->LoadScores(Board, [&](std::vector<engine::LeaderboardScore> s) { scores = std::move(s); });
    return scores;
  }
};

TEST_F(EndlessRun, PostsItsPointsAndShowsScoreBestAndTheTenBest) {
  engine::GameObject* popup = EndRun(EndlessLevel, 1500);
  ASSERT_TRUE(popup && popup->activeInHierarchy());
  const int first = c->m_progressInfo->CleanedCircleSum();
  // Posted under the player's name, beside the rival's score, best first.
  auto stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].userId, "tester");
  EXPECT_EQ(stored[0].value, first);
  EXPECT_EQ(stored[1].userId, "rival");
  EXPECT_EQ(Text(popup, "LeaderBoard"), GameController::BuildLeaderboardText(stored));
  EXPECT_EQ(Text(popup, "ScoreLabels/ScoreValue"), std::to_string(first));
  EXPECT_EQ(Text(popup, "EndlessHeader"), "New best!");
  EXPECT_EQ(Text(popup, "BestScore"), "Best: " + std::to_string(first));
  EXPECT_FALSE(popup->Find("PopupElements/AlmostDone")->GetComponent<engine::UiText>()->enabled);
  EXPECT_EQ(Text(popup, "LevelCompletedHeader/Text"), "(hidden)");

  // A weaker second run: posted too, not a new best; the best stays the first run's.
  popup = EndRun(EndlessLevel, 300);
  const int second = c->m_progressInfo->CleanedCircleSum();
  ASSERT_LT(second, first);
  stored = Stored();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(Text(popup, "LeaderBoard"), GameController::BuildLeaderboardText(stored));
  EXPECT_EQ(Text(popup, "ScoreLabels/ScoreValue"), std::to_string(second));
  EXPECT_EQ(Text(popup, "EndlessHeader"), "Run over");
  EXPECT_EQ(Text(popup, "BestScore"), "Best: " + std::to_string(first));

  // A better third run says what the best was.
  popup = EndRun(EndlessLevel, first + 500);
  const int third = c->m_progressInfo->CleanedCircleSum();
  EXPECT_EQ(Text(popup, "EndlessHeader"), "New best!");
  EXPECT_EQ(Text(popup, "BestScore"), "Best: " + std::to_string(third) + " (was " + std::to_string(first) + ")");
}

TEST_F(EndlessRun, ALostSimpleLevelKeepsItsPopup) {
  engine::GameObject* popup = EndRun(5, 300);
  ASSERT_TRUE(popup && popup->activeInHierarchy());
  EXPECT_TRUE(popup->Find("PopupElements/AlmostDone")->GetComponent<engine::UiText>()->enabled);
  EXPECT_EQ(Text(popup, "EndlessHeader"), "(hidden)");
  EXPECT_EQ(Text(popup, "BestScore"), "(hidden)");
  EXPECT_EQ(Text(popup, "ScoreLabels/ScoreValue"), "(hidden)");
  EXPECT_EQ(Text(popup, "LeaderBoard"), "(hidden)");
  EXPECT_EQ(Stored().size(), 1u) << "nothing posted for a level without a leaderboard";
  // Laid out for what it shows: the panel ends below the buttons, with no empty band.
  const float panel = popup->Find("Panel")->GetComponent<engine::UiRect>()->size.y;
  EXPECT_LT(panel, 1150.0f);
  EXPECT_GT(panel, 900.0f);
}

}  // namespace
