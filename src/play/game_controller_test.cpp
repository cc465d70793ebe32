// The landing and the collapse-and-compress sequence on the real game scene: circles, rounds,
// staged changes, the win, both ways to lose with their first-time hints, and the level end.
#include <gtest/gtest.h>

#include "play/game_scene_testing.h"
#include "play/lump_generator.h"
#include "play/level_complete_popup_logic.h"

namespace {

using Cells = GameTestScene::Cells;
using Step = GameTestScene::Step;
using Assets::Scripts::Level::LevelProgressManager;
using Assets::Scripts::Level::LevelProvider;

struct LandingTest : ::testing::Test, GameTestScene {
  std::vector<UserActionResult> results;
  void Begin(const Level& level) {
    Start(level);
    controller->m_progressInfo->OnUserActionResult.Subscribe(
        [this](const GameProgressInfo&, const UserActionResultEventArgs& e) { results.push_back(e.Result); });
  }
  double Now() const { return engine::Ctx().clock.Time(); }
};

// Rings 1 and 2 complete at once: one round collapses both, outer first, each with its 0.6 s signal
// before the board moves and its 0.5 s wait; the landing is one result record.
TEST_F(LandingTest, TwoCirclesOuterFirstOneResult) {
  Begin({.id = 3, .steps = {Step{}, Step{500, {}}}});
  PlaceShapes(Ring(1, {{0, -1}}));
  PlaceShapes(Ring(2, {{0, -2}}));
  SetFalling({0, -10}, {{0, 0}, {0, 1}});
  DropAndLand();
  const double landed = Now();
  std::vector<std::pair<double, int>> scores;
  ASSERT_TRUE(Settle());
  (void)landed;
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].CirclesCleared, 2);
  EXPECT_EQ(results[0].ElementsCleared, 18);
  EXPECT_EQ(results[0].ActionScore, 2000);
  EXPECT_TRUE(Occupied('S').empty());
  EXPECT_FALSE(controller->gameOver());
}

TEST_F(LandingTest, CirclesScoreOuterFirstAfterTheirSignalAndWait) {
  Begin({.id = 3, .steps = {Step{}, Step{500, {}}}});
  PlaceShapes(Ring(1, {{0, -1}}));
  PlaceShapes(Ring(2, {{0, -2}}));
  SetFalling({0, -10}, {{0, 0}, {0, 1}});
  ElementContainer* piece = controller->m_activeShape;
  controller->DropDown();
  ASSERT_TRUE(RunUntil([&] { return controller->m_activeShape != piece; }));
  const double landed = Now();
  std::vector<std::pair<double, int>> scores;
  RunUntil([&] {
    const int s = controller->m_progressInfo->CleanedCircleSum();
    if (scores.empty() ? s > 0 : s != scores.back().second) scores.emplace_back(Now(), s);
    return !controller->Resolving();
  });
  ASSERT_EQ(scores.size(), 2u);
  EXPECT_EQ(scores[0].second, 1600);  // ring 2 first
  EXPECT_EQ(scores[1].second, 2000);
  EXPECT_GE(scores[0].first - landed, 0.6 - 1e-6);
  EXPECT_GE(scores[1].first - scores[0].first, 1.1 - 1e-6);
}

// The compression after ring 1 fills the last gap of ring 2: the next round collapses it, in the
// same result record.
TEST_F(LandingTest, CompressionCompletesANewCircle) {
  Begin({.id = 3, .steps = {Step{}, Step{500, {}}}});
  PlaceShapes(Ring(1, {{0, -1}}));
  PlaceShapes(Ring(2, {{0, -2}, {2, -2}}));
  PlaceShapes({{3, -3}});
  SetFalling({0, -10}, {{0, 0}, {0, 1}});
  DropAndLand();
  ASSERT_TRUE(Settle());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_GE(results[0].CirclesCleared, 2);
}

// A simple level whose last step needs more than 5 cleaned elements: the ring of 6 applies it in
// the first round, the cell it encloses is filled, and the level is won 1 s after the round.
TEST_F(LandingTest, SimpleLevelWonInTheRoundAfterItsLastStep) {
  const Cells walls{{1, -1}, {1, -2}, {0, -2}, {-1, -1}, {-1, 0}};
  Begin({.id = 3, .steps = {Step{}, Step{5, walls}}});
  PlaceShapes(Ring(1, {{0, -1}}));
  SetFalling({0, -10}, {{0, 0}});
  DropAndLand();
  ASSERT_TRUE(RunUntil([&] { return controller->gameOver(); }));
  EXPECT_TRUE(controller->levelWon());
  EXPECT_EQ(At({0, -1}), 'S');  // enclosed by the new extensions: filled
  for (const auto& c : walls) EXPECT_EQ(At(c), 'E') << c.ToString();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(controller->m_pause);
  EXPECT_EQ(controller->m_activeShape, nullptr);  // no next shape after the win
}

TEST_F(LandingTest, StepWhoseThresholdEqualsTheTotalDoesNotApply) {
  Begin({.id = 3, .steps = {Step{}, Step{6, {{0, -3}}}}});
  PlaceShapes(Ring(1, {{0, -1}}));
  SetFalling({0, -10}, {{0, 0}});
  DropAndLand();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(controller->m_progressInfo->TotalElementsCleaned(), 6);
  EXPECT_FALSE(controller->m_progressInfo->Level().ChangeSteps[1].ChangeApplied);
  EXPECT_EQ(At({0, -3}), '.');
  EXPECT_FALSE(controller->gameOver());
  EXPECT_NE(controller->m_activeShape, nullptr);
  // The board-rotation flags are back once the sequence ended without a win.
  EXPECT_TRUE(HasFlag(controller->StateSettings, GameStateSettings::AbleToRotateMapLeft));
  EXPECT_TRUE(HasFlag(controller->StateSettings, GameStateSettings::AbleToRotateMapRight));
}

TEST_F(LandingTest, OnlyTheFirstStepWinsAtTheFirstCircle) {
  Begin({.id = 3, .steps = {Step{}}});
  PlaceShapes(Ring(1, {{0, -1}}));
  SetFalling({0, -10}, {{0, 0}});
  DropAndLand();
  ASSERT_TRUE(RunUntil([&] { return controller->gameOver(); }));
  EXPECT_TRUE(controller->levelWon());
}

TEST_F(LandingTest, InfiniteLevelSpeedsUpInsteadOfWinning) {
  Begin({.id = 3, .infinite = true, .steps = {Step{}}});
  PlaceShapes(Ring(1, {{0, -1}}));
  SetFalling({0, -10}, {{0, 0}});
  DropAndLand();
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(controller->gameOver());
  EXPECT_FLOAT_EQ(controller->m_downTimeInterval, 0.6f * 0.9f);
  EXPECT_FLOAT_EQ(controller->m_nextSpeedIncreaseElementsCollected, 16.0f);
}

// A landing while the pause popup is open still finishes, and a win then keeps the game stopped
// instead of setting it running when the flag is flipped.
TEST_F(LandingTest, WinWhilePausedStaysPaused) {
  Begin({.id = 3, .steps = {Step{}}});
  PlaceShapes(Ring(1, {{0, -1}}));
  SetFalling({0, -10}, {{0, 0}});
  ElementContainer* piece = controller->m_activeShape;
  controller->DropDown();
  ASSERT_TRUE(RunUntil([&] { return controller->m_activeShape != piece; }));
  controller->SwitchPause(true);  // the pause popup
  ASSERT_TRUE(controller->m_pause);
  ASSERT_TRUE(RunUntil([&] { return controller->gameOver(); }));
  EXPECT_TRUE(controller->m_pause);
  controller->SwitchPause(true);  // "Resume": the countdown runs out
  Frames(4 * 60);
  EXPECT_TRUE(controller->m_pause);
}

// A shape past the far side: the first time ever the hint pauses and the shape falls again from
// the top; afterwards, also in a later run, the level is lost.
TEST_F(LandingTest, FallingPastTheZoneHintOnceThenLoss) {
  Begin({.id = 3, .zone = 4, .steps = {Step{}, Step{500, {}}}});
  SetFalling({3, -10}, {{0, 0}});  // beside the core: nothing stops it
  controller->DropDown();
  ASSERT_TRUE(RunUntil([&] { return controller->m_pause; }));
  EXPECT_TRUE(LevelProgressManager::NoSkipShown());
  EXPECT_TRUE(controller->m_noSkipPopup->activeSelf());
  EXPECT_FALSE(controller->gameOver());
  EXPECT_FALSE(controller->m_dropShape);
  controller->m_noSkipPopup->Find("Panel/GotIt")->GetComponent<engine::UiButton>()->Click();
  EXPECT_FALSE(controller->m_pause);
  EXPECT_FALSE(controller->m_noSkipPopup->activeSelf());
  EXPECT_EQ(controller->m_activeShape->Coords(), CellTransform(0, -15));
  // The same piece, now dropped beside the core again, ends the level.
  controller->m_activeShape->m_X = 3;
  controller->DropDown();
  ASSERT_TRUE(RunUntil([&] { return controller->gameOver(); }));
  EXPECT_FALSE(controller->levelWon());
}

// A shape landing partly outside the zone: the first time the hint, the shape unsaved; afterwards
// the shape is saved where it landed and the level is lost.
TEST_F(LandingTest, LandingOutsideTheZoneHintOnceThenLoss) {
  Begin({.id = 3, .zone = 3, .steps = {Step{}, Step{500, {}}}});
  PlaceShapes({{0, -1}, {0, -2}});
  SetFalling({0, -10}, {{0, 0}, {0, 1}});
  controller->DropDown();
  ASSERT_TRUE(RunUntil([&] { return controller->m_pause; }));
  EXPECT_TRUE(LevelProgressManager::GameOverShown());
  EXPECT_TRUE(controller->m_outOfBorderPopup->activeSelf());
  EXPECT_EQ(At({0, -4}), '.');  // not saved
  controller->m_outOfBorderPopup->Find("Panel/GotIt")->GetComponent<engine::UiButton>()->Click();
  EXPECT_FALSE(controller->m_pause);
  EXPECT_EQ(controller->m_activeShape->Coords(), CellTransform(0, -15));
  controller->DropDown();
  ASSERT_TRUE(RunUntil([&] { return controller->gameOver(); }));
  EXPECT_FALSE(controller->levelWon());
  EXPECT_EQ(At({0, -4}), 'S');  // saved where it landed
  EXPECT_EQ(At({0, -3}), 'S');
}

TEST(GameOverBooms, GroupSizes) {
  EXPECT_EQ(GameController::ShapesPerBoom(7), 3);
  EXPECT_EQ(GameController::ShapesPerBoom(45), 3);
  EXPECT_EQ(GameController::ShapesPerBoom(46), 4);
  EXPECT_EQ(GameController::ShapesPerBoom(0), 3);
}

struct LevelEndTest : LandingTest {
  // The sizes of the explosion groups that the level end played.
  std::vector<std::string> Groups() const {
    std::vector<std::string> out;
    for (const auto& l : engine::Ctx().log.Lines())
      if (l.text.rfind("Level end explosion: ", 0) == 0) out.push_back(l.text.substr(21));
    return out;
  }
};

TEST_F(LevelEndTest, ExplosionGroupsAndThePopup) {
  struct Case {
    int cells;
    std::vector<std::string> groups;
  };
  const std::vector<std::string> fifteen(15, "3 pieces");
  std::vector<std::string> twelve(11, "4 pieces");
  twelve.push_back("2 pieces");  // 46 = 11 x 4 + 2: twelve groups
  for (const Case& c : {Case{7, {"3 pieces", "3 pieces", "1 pieces"}}, Case{45, fifteen}, Case{46, twelve}}) {
    GameTestScene scene;
    scene.Start({.id = 3, .steps = {Step{}, Step{500, {}}}});
    Cells cells;
    for (int r = 1; static_cast<int>(cells.size()) < c.cells; ++r)
      for (const auto& x : Ring(r))
        if (static_cast<int>(cells.size()) < c.cells && !(x.X == 0 && x.Y < 0)) cells.push_back(x);
    scene.PlaceShapes(cells);
    engine::Ctx().log.Clear();
    scene.controller->GameOver(false);
    ASSERT_TRUE(scene.RunUntil([&] { return scene.controller->m_levelCompletePopup->activeSelf(); }, 1200));
    EXPECT_EQ(Groups(), c.groups) << c.cells;
    engine::GameObject* popup = scene.controller->m_levelCompletePopup;
    EXPECT_FALSE(popup->Find("PopupElements/LevelCompletedHeader")->activeSelf());
    EXPECT_FALSE(popup->Find("PopupElements/Buttons/NextButton")->activeSelf());
    const auto& saved = LevelProvider::CompletedLevelsResults();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_FALSE(saved[0].Completed);
  }
}

TEST_F(LevelEndTest, WonRunStoresItsResultAndOpensTheNextLevel) {
  Begin({.id = 3, .steps = {Step{}}, .twoStars = 100, .threeStars = 300});
  PlaceShapes(Ring(1, {{0, -1}}));
  SetFalling({0, -10}, {{0, 0}});
  DropAndLand();
  // Stored the moment the run ends, seconds before the popup: a kill in between loses nothing.
  ASSERT_TRUE(RunUntil([&] { return controller->gameOver(); }, 1500));
  EXPECT_FALSE(controller->m_levelCompletePopup->activeSelf());
  const auto stored = engine::Ctx().store->GetString(LevelProvider::completedLevelsStorageKey, "");
  EXPECT_NE(stored.find("\"LevelId\":3"), std::string::npos) << stored;
  EXPECT_EQ(engine::Ctx().store->GetInt(LevelProgressManager::MaxOpenedLevelKey, 0), 3);
  ASSERT_TRUE(RunUntil([&] { return controller->m_levelCompletePopup->activeSelf(); }, 1500));
  // The popup shows the stored result; it does not store it again.
  EXPECT_EQ(engine::Ctx().store->GetString(LevelProvider::completedLevelsStorageKey, ""), stored);
  const auto& saved = LevelProvider::CompletedLevelsResults();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].LevelId, 3);
  EXPECT_EQ(saved[0].PointsCollected, 400);
  EXPECT_EQ(saved[0].HexesCleaned, 6);
  EXPECT_TRUE(saved[0].Completed);
  engine::GameObject* popup = controller->m_levelCompletePopup;
  EXPECT_TRUE(popup->Find("PopupElements/LevelCompletedHeader")->activeSelf());
  EXPECT_TRUE(popup->Find("PopupElements/Buttons/NextButton")->activeSelf());
  EXPECT_GE(engine::Ctx().store->GetInt(LevelProgressManager::MaxOpenedLevelKey, 0), 3);
}

// The board turns back by the shorter way: from 240 twice clockwise, from 180 three times
// counter-clockwise.
TEST_F(LevelEndTest, TurnBackDirections) {
  struct Case {
    int turns;       // clockwise turns before the end
    int finalAngle;  // the board's angle after turning back
  };
  for (const Case c : {Case{4, 360}, Case{3, 0}, Case{1, 0}, Case{5, 360}}) {
    GameTestScene scene;
    scene.Start({.id = 3, .steps = {Step{}, Step{500, {}}}});
    for (int i = 0; i < c.turns; ++i) {
      scene.controller->TryRotateBoard(true);
      ASSERT_TRUE(scene.RunUntil([&] { return !scene.controller->BoardRotating(); }));
    }
    engine::Ctx().log.Clear();
    scene.controller->GameOver(false);
    ASSERT_TRUE(scene.RunUntil([&] { return scene.controller->m_levelCompletePopup->activeSelf(); }, 1200));
    EXPECT_EQ(scene.board->Angle(), c.finalAngle) << c.turns;
    EXPECT_TRUE(engine::Ctx().log.Contains("Normalized Angle - " + std::to_string(60 * c.turns % 360)));
  }
}

// A piece dropped while the board turns: it must not step onto the cells the turning contents are
// going to, and one that cannot fall lands on the board as it is once the turn is over.
TEST_F(LandingTest, PieceFallingWhileTheBoardTurnsLandsOnTheTurnedBoard) {
  Begin({.id = 3, .steps = {Step{}, Step{500, {}}}});
  PlaceShapes({{0, -3}, {1, -3}});  // clockwise they go to (3,-3) and (3,-2)
  ElementContainer* piece = SetFalling({3, -6}, {{0, 0}});
  controller->TryRotateBoard(true);
  ASSERT_TRUE(controller->BoardRotating());
  DropAndLand();
  ASSERT_NE(controller->m_activeShape, piece);
  EXPECT_FALSE(controller->BoardRotating());
  EXPECT_EQ(Occupied('S'), (Cells{{3, -4}, {3, -3}, {3, -2}}));
  EXPECT_FALSE(controller->gameOver());
}

// A pause while the landing is resolved: the rounds finish and the next shape appears, but it
// falls only when the game resumes.
TEST_F(LandingTest, PauseDuringTheSequence) {
  Begin({.id = 3, .steps = {Step{}, Step{500, {}}}});
  PlaceShapes(Ring(1, {{0, -1}}));
  SetFalling({0, -10}, {{0, 0}});
  ElementContainer* piece = controller->m_activeShape;
  controller->DropDown();
  ASSERT_TRUE(RunUntil([&] { return controller->m_activeShape != piece; }));
  controller->SwitchPause(true);
  ASSERT_TRUE(RunUntil([&] { return controller->m_activeShape != nullptr; }));
  EXPECT_EQ(results.size(), 1u);
  const CellTransform at = controller->m_activeShape->Coords();
  Frames(6 * 60);
  EXPECT_EQ(controller->m_activeShape->Coords(), at);
  controller->SwitchPause(true);  // resume: after the 3 s countdown
  Frames(3 * 60 + 2 * 60 + 10);
  EXPECT_FALSE(controller->m_pause);
  EXPECT_NE(controller->m_activeShape->Coords(), at);
}

TEST_F(LandingTest, WithoutCollapseFlagTheNextShapeComesAtOnce) {
  Begin({.id = 3, .steps = {Step{}, Step{500, {}}}});
  controller->StateSettings = GameStateSettings::All & ~GameStateSettings::AbleToCollapseAndCompress;
  PlaceShapes(Ring(1, {{0, -1}}));
  SetFalling({0, -10}, {{0, 0}});
  DropAndLand();
  EXPECT_NE(controller->m_activeShape, nullptr);
  EXPECT_FALSE(controller->Resolving());
  EXPECT_EQ(Occupied('S').size(), 6u);  // the complete ring stays
}

}  // namespace
