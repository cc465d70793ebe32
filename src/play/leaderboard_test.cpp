// Leaderboards at the end of a run: the text format, which calls reach the game services, the
// run's points posted, lines kept for the popup, and answers that come after the scene closed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/context.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "levels/level_provider.h"
#include "levels/shipped_levels_testing.h"
#include "play/game_controller.h"
#include "services/social_wrapper.h"

namespace {

using Assets::Scripts::SocialWrapper;
using Assets::Scripts::Level::LevelDescription;
using Assets::Scripts::Level::LevelProvider;

// Stages the end of a run and checks what GameController::InitLeaderboard asks of the game
// services and where the answer ends up. A test loads the main scene through Run, calls
// InitLeaderboard, then compares the recorded calls, the popup's text widget and the static
// GameController::leaderboardText. The scripted services answer inside the call while `immediate`
// is set; otherwise the callback waits until the test calls AnswerPost or AnswerLoad. Tests that
// expect a post call SocialWrapper::Init first, since that is what signs the player in.
std::string ShippedLevelFile() { return ShippedLevelFileText(); }

// Game services that record every call and answer when told to.
class ScriptedGameServices final : public engine::GameServices {
 public:
  void Authenticate(std::function<void(bool)> done) override {
    calls.push_back("sign-in");
    signedIn = true;
    if (done) done(true);
  }
  bool Authenticated() const override { return signedIn; }
  std::string LocalUserName() const override { return "me"; }
  void ReportScore(long long score, const std::string& board, std::function<void(bool)> done) override {
    calls.push_back("post " + board + " " + std::to_string(score));
    // The callback is stored even when it is answered at once, so immediate and delayed answers
    // take the same path through AnswerPost.
    pendingPost = std::move(done);
    if (immediate) AnswerPost(true);
  }
  void LoadScores(const std::string& board, std::function<void(std::vector<engine::LeaderboardScore>)> done) override {
    calls.push_back("load " + board);
    pendingLoad = std::move(done);
    if (immediate) AnswerLoad();
  }
  void AnswerPost(bool ok) {
    // The slot is emptied before the callback runs, so a second answer does nothing and a new
    // request made from inside the callback is not wiped out. An empty callback is skipped.
    if (auto done = std::exchange(pendingPost, nullptr)) done(ok);
  }
  void AnswerLoad() {
    if (auto done = std::exchange(pendingLoad, nullptr)) done(scores);
  }
  std::vector<std::string> calls;
  std::vector<engine::LeaderboardScore> scores{{"a1234", 1000, 1}, {"bb", 25, 2}};
  bool signedIn = false;
  bool immediate = true;
  std::function<void(bool)> pendingPost;
  std::function<void(std::vector<engine::LeaderboardScore>)> pendingLoad;
};

TEST(LeaderboardText, DotsFillEachLineTo30Characters) {
  // The 30 characters cover name, dots and score, not the "1. " prefix or the line end: 5 + 21 + 4
  // for the first line, 2 + 26 + 2 for the second.
  EXPECT_EQ(GameController::BuildLeaderboardText({{"a1234", 1000, 1}, {"bb", 25, 2}}),
            "1. a1234" + std::string(21, '.') + "1000\r\n2. bb" + std::string(26, '.') + "25\r\n");
  const std::string id28(28, 'u');
  // 28 + 4 is already over 30, so no dots are added and nothing is cut; the next case, 26 + 4,
  // hits 30 exactly and gets none either.
  EXPECT_EQ(GameController::BuildLeaderboardText({{id28, 1000, 1}}), "1. " + id28 + "1000\r\n");
  EXPECT_EQ(GameController::BuildLeaderboardText({{std::string(26, 'u'), 1000, 1}}), "1. " + std::string(26, 'u') + "1000\r\n");
  EXPECT_EQ(GameController::BuildLeaderboardText({}), "");
}

struct LeaderboardTest : ::testing::Test {
  engine::ScopedTestContext ctx;
  ScriptedGameServices* services = nullptr;
  GameController* controller = nullptr;
  engine::UiText* widget = nullptr;

  void SetUp() override {
    ctx->resources.AddText("levels", ShippedLevelFile());
    auto s = std::make_unique<ScriptedGameServices>();
    // The context takes ownership below; this raw pointer stays usable for as long as the context
    // keeps the services.
    services = s.get();
    ctx->services.gameServices = std::move(s);
    ctx->scenes.Register("main", [](engine::Scene& scene) {
      auto* c = scene.CreateObject("GameController")->AddComponent<GameController>();
      c->m_levelCompletePopup = scene.CreateObject("LevelCompletePopup");
      c->m_levelCompletePopup->CreateChild("PopupElements")->CreateChild("LeaderBoard")->AddComponent<engine::UiText>();
    });
    ctx->scenes.Register("level_simple_select", [](engine::Scene&) {});
    // The text is static and outlives each scene, so lines from an earlier test would otherwise
    // leak into this one.
    GameController::leaderboardText.clear();
  }
  // A run of `levelId` with some points, ended but for the leaderboard.
  void Run(int levelId) {
    LevelProvider::SetActiveLevel(levelId);
    ctx->scenes.LoadSceneNow("main");
    // Each load builds a new scene, so the controller and widget are looked up again; pointers
    // from an earlier Run belong to the closed scene.
    controller = ctx->scenes.Current()->Find("GameController")->GetComponent<GameController>();
    widget = ctx->scenes.Current()->Find("LevelCompletePopup/PopupElements/LeaderBoard")->GetComponent<engine::UiText>();
    // Replacing the progress object gives the run only the points of the single landing below.
    controller->m_progressInfo = std::make_shared<GameProgressInfo>(std::make_shared<LevelDescription>(LevelProvider::ActiveLevel()));
    controller->m_progressInfo->NewUserActionResult();
    controller->m_progressInfo->CleanedCircle(2, 12, 0);
    controller->m_progressInfo->FinishUserActionResult();
  }
  std::string Lines() const { return GameController::BuildLeaderboardText(services->scores); }
};

TEST_F(LeaderboardTest, LevelWithoutLeaderboardCallsNoService) {
  SocialWrapper::Init();
  // Init has already recorded "sign-in"; clearing the list lets the check below cover
  // InitLeaderboard alone.
  services->calls.clear();
  Run(5);
  ASSERT_FALSE(LevelProvider::ActiveLevel().LeaderboardId.has_value());
  controller->InitLeaderboard(true);
  controller->InitLeaderboard(false);
  EXPECT_TRUE(services->calls.empty());
}

TEST_F(LeaderboardTest, CompletedRunPostsItsOwnPointsThenLoads) {
  SocialWrapper::Init();
  Run(26);
  const int points = controller->m_progressInfo->CleanedCircleSum();
  ASSERT_GT(points, 0);
  // 1000 is the first scripted score, so a post of that number could not be told from the run's
  // own points.
  ASSERT_NE(points, 1000);
  controller->InitLeaderboard(true);
  EXPECT_EQ(services->calls, (std::vector<std::string>{"sign-in", "post corefall.endless.tide " + std::to_string(points),
                                                        "load corefall.endless.tide"}));
  EXPECT_EQ(widget->text, Lines());
}

TEST_F(LeaderboardTest, NotSignedInSkipsThePostAndStillLoads) {
  // Without Init nobody is signed in, so only the load is expected.
  Run(26);
  controller->InitLeaderboard(true);
  EXPECT_EQ(services->calls, (std::vector<std::string>{"load corefall.endless.tide"}));
  controller->InitLeaderboard(false);
  EXPECT_EQ(services->calls.back(), "load corefall.endless.tide");
}

// The local service answers before the level-end popup opens: the popup takes the kept lines.
TEST_F(LeaderboardTest, LinesThatArriveBeforeThePopupOpensAreKept) {
  Run(26);
  controller->InitLeaderboard(false);
  EXPECT_EQ(GameController::leaderboardText, Lines());
  // The next run's end starts from nothing, also for a level without a board.
  Run(5);
  controller->InitLeaderboard(false);
  EXPECT_EQ(GameController::leaderboardText, "");
}

TEST_F(LeaderboardTest, EmptyAnswerLeavesTheTextEmpty) {
  services->scores.clear();
  Run(26);
  // The stale text proves that an empty answer overwrites the widget rather than leaving it alone.
  widget->text = "old";
  controller->InitLeaderboard(false);
  EXPECT_EQ(widget->text, "");
}

TEST_F(LeaderboardTest, AnswerAfterTheSceneClosedIsDropped) {
  // Holding the answers back lets the scene close while a request is still open.
  services->immediate = false;
  SocialWrapper::Init();
  Run(26);
  controller->InitLeaderboard(true);
  ctx->scenes.LoadSceneNow("level_simple_select");
  services->AnswerPost(true);
  // The closed scene's controller asks for nothing more.
  EXPECT_EQ(services->calls.back().rfind("post ", 0), 0u);
  // An empty slot shows that the late post answer did not start a load.
  EXPECT_EQ(services->pendingLoad, nullptr);
  EXPECT_EQ(GameController::leaderboardText, "");

  // The second case closes the scene while the load itself is open; passing false skips the post.
  Run(26);
  controller->InitLeaderboard(false);
  ctx->scenes.LoadSceneNow("level_simple_select");
  services->AnswerLoad();
  EXPECT_EQ(GameController::leaderboardText, "");
}

}  // namespace
