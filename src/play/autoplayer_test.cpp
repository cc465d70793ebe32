// The bot plays a short level to its end through the player's actions, and its search prefers a
// landing that completes a circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "play/autoplayer.h"
#include "levels/shipped_levels_testing.h"
#include "play/game_scene_testing.h"
#include "play/run_journal.h"
#include "play/spawner.h"
#include "scenes/game_scene.h"

namespace {

using Step = GameTestScene::Step;

TEST(AutoplayerTest, PlaysASimpleLevelToItsWin) {
  GameTestScene scene(4);
  scene.Start({.id = 3, .zone = 6, .steps = {Step{}, Step{12, {{2, 0}, {-2, 2}}}}});
  Autoplayer bot(*scene.controller, scene.parts.bombs);
  int landings = 0;
  scene.controller->OnShapeLanded.Subscribe([&] { ++landings; });
  for (int f = 0; f < 60 * 60 * 10 && !scene.controller->gameOver(); ++f) {
    bot.Step();
    scene.Frames(1);
  }
  EXPECT_TRUE(scene.controller->levelWon()) << landings << " landings";
  EXPECT_GT(scene.controller->m_progressInfo->TotalElementsCleaned(), 12);
}

// The guided first two levels: the bot answers the welcome popup and takes the one action the
// guide allows at each point, the bomb included, until the level is won.
TEST(AutoplayerTest, PlaysTheGuidedLevels) {
  const std::string text = ShippedLevelFileText();
  for (const int level : {0, 1}) {
    GameTestScene scene(2);
    engine::Ctx().resources.AddText("levels", text);
    Assets::Scripts::Level::LevelProvider::SetActiveLevel(level);
    scene.parts = scenes::BuildGameScene(*engine::Ctx().scenes.Current());
    GameController& c = *scene.parts.controller;
    Autoplayer bot(c, scene.parts.bombs);
    int frames = 0;
    for (; frames < 60 * 60 * 10 && !c.gameOver(); ++frames) {
      bot.Step();
      scene.Frames(1);
    }
    EXPECT_TRUE(c.levelWon()) << "level " << level << " after " << frames << " frames";
    if (level == 1) {
      EXPECT_EQ(bot.bombsPressed, 1);
    }
  }
}

// A game nobody watches (the simulator's) leaves out the falling piece's ghost, trail and
// appearance; the bot's run on a shipped level stays the same, landing for landing.
TEST(AutoplayerTest, AnUnwatchedGameIsTheSameRun) {
  const std::string text = ShippedLevelFileText();
  struct Run {
    std::vector<std::pair<int, uint32_t>> landings;  // frame and board hash
    int score = 0;
    bool won = false, ghostSeen = false, trailSeen = false;
  };
  auto play = [&](bool watched) {
    GameTestScene scene(5);
    engine::Ctx().resources.AddText("levels", text);
    Assets::Scripts::Level::LevelProvider::SetActiveLevel(8);
    scenes::GameSceneOptions options;
    options.guidedTutorials = false;
    scene.parts = scenes::BuildGameScene(*engine::Ctx().scenes.Current(), options);
    GameController& c = *scene.parts.controller;
    c.m_ghostShown = watched;
    scene.parts.spawner->m_piecesDressed = watched;
    Autoplayer bot(c, scene.parts.bombs);
    Run run;
    int frame = 0;
    c.OnShapeLanded.Subscribe([&] { run.landings.emplace_back(frame, BoardHash(*c.m_board)); });
    for (; frame < 60 * 60 * 4 && !c.gameOver(); ++frame) {
      bot.Step();
      scene.Frames(1);
      const engine::Scene& s = *engine::Ctx().scenes.Current();
      run.ghostSeen = run.ghostSeen || s.Find("Ghost");
      run.trailSeen = run.trailSeen || s.Find("Active Shape/Plume");
    }
    run.won = c.levelWon();
    run.score = c.m_progressInfo->CleanedCircleSum();
    return run;
  };
  const Run watched = play(true), unwatched = play(false);
  EXPECT_TRUE(watched.won);
  EXPECT_GT(watched.landings.size(), 10u);
  EXPECT_TRUE(watched.ghostSeen && watched.trailSeen);
  EXPECT_FALSE(unwatched.ghostSeen || unwatched.trailSeen);
  EXPECT_EQ(unwatched.landings, watched.landings);
  EXPECT_EQ(unwatched.score, watched.score);
  EXPECT_EQ(unwatched.won, watched.won);
}

// The bot's choice skips scoring landings that cannot win; it must be the first of the best of
// all landings scored whole, on every piece of a played level.
TEST(AutoplayerTest, TheChoiceIsTheBestOfAllLandings) {
  const std::string text = ShippedLevelFileText();
  GameTestScene scene(9);
  engine::Ctx().resources.AddText("levels", text);
  Assets::Scripts::Level::LevelProvider::SetActiveLevel(14);
  scenes::GameSceneOptions options;
  options.guidedTutorials = false;
  scene.parts = scenes::BuildGameScene(*engine::Ctx().scenes.Current(), options);
  GameController& c = *scene.parts.controller;
  Autoplayer bot(c, scene.parts.bombs);
  const engine::GameObject* checked = nullptr;
  int pieces = 0;
  for (int frame = 0; frame < 60 * 60 * 4 && !c.gameOver(); ++frame) {
    if (c.m_activeShape && c.m_activeShape->gameObject() != checked) {
      checked = c.m_activeShape->gameObject();
      const Autoplayer::Plan chosen = bot.Choose();
      const std::vector<Autoplayer::Plan> all = bot.Candidates();
      ASSERT_FALSE(all.empty());
      EXPECT_EQ(chosen.score, all.front().score) << "piece " << pieces;
      EXPECT_EQ(chosen.boardTurns, all.front().boardTurns) << "piece " << pieces;
      EXPECT_EQ(chosen.column, all.front().column) << "piece " << pieces;
      EXPECT_EQ(chosen.deltas, all.front().deltas) << "piece " << pieces;
      EXPECT_EQ(chosen.safe, all.front().safe) << "piece " << pieces;
      ++pieces;
    }
    bot.Step();
    scene.Frames(1);
  }
  EXPECT_GT(pieces, 10);
}

struct SkilledGame {
  bool won = false;
  int frames = 0, firstLandingFrame = -1, landings = 0, score = 0, mistakes = 0, lateTurns = 0;
};

// One short level with the same pieces (the game's seed) whatever the bot's skill and seed.
SkilledGame PlaySkilled(const std::optional<BotSkill>& skill, uint64_t botSeed) {
  GameTestScene scene(4);
  scene.Start({.id = 3, .zone = 6, .steps = {Step{}, Step{40, {{2, 0}, {-2, 2}}}}});
  Autoplayer bot = skill ? Autoplayer(*scene.controller, scene.parts.bombs, *skill, botSeed)
                         : Autoplayer(*scene.controller, scene.parts.bombs);
  SkilledGame g;
  scene.controller->OnShapeLanded.Subscribe([&] {
    if (++g.landings == 1) g.firstLandingFrame = g.frames;
  });
  for (; g.frames < 60 * 60 * 10 && !scene.controller->gameOver(); ++g.frames) {
    bot.Step();
    scene.Frames(1);
  }
  g.won = scene.controller->levelWon();
  g.score = scene.controller->m_progressInfo->CleanedCircleSum();
  g.mistakes = bot.mistakes;
  g.lateTurns = bot.lateTurns;
  return g;
}

// A skilled bot is slower than the bare one and errs, the same way for the same seed, and its
// errors differ from one seed to another.
TEST(AutoplayerTest, SkillsPlayLikePeopleAndRepeatForASeed) {
  const SkilledGame best = PlaySkilled(std::nullopt, 0);
  ASSERT_TRUE(best.won);
  const SkilledGame casual = PlaySkilled(BotSkill::Named("casual"), 11);
  const SkilledGame again = PlaySkilled(BotSkill::Named("casual"), 11);
  EXPECT_EQ(casual.frames, again.frames);
  EXPECT_EQ(casual.landings, again.landings);
  EXPECT_EQ(casual.score, again.score);
  EXPECT_EQ(casual.mistakes, again.mistakes);
  // Its first reaction alone takes over 22 frames; the bare bot lands its first piece sooner.
  EXPECT_GT(casual.firstLandingFrame, best.firstLandingFrame + 22);
  EXPECT_GT(casual.mistakes, 0);
  EXPECT_LE(casual.mistakes, casual.landings);

  const SkilledGame novice = PlaySkilled(BotSkill::Named("novice"), 11);
  EXPECT_GT(novice.mistakes + novice.lateTurns, 0);
  bool differs = false;
  for (uint64_t seed = 12; seed < 16 && !differs; ++seed) {
    const SkilledGame other = PlaySkilled(BotSkill::Named("casual"), seed);
    differs = other.frames != casual.frames || other.mistakes != casual.mistakes;
  }
  EXPECT_TRUE(differs);
  EXPECT_FALSE(BotSkill::Named("grandmaster"));
}

// A limited search looks only at the board turns and columns its skill allows, best first.
TEST(AutoplayerTest, ALimitedSearchStaysWithinItsTurnsAndColumns) {
  GameTestScene scene;
  scene.Start({.id = 3, .zone = 6, .steps = {Step{}, Step{500, {}}}});
  scene.SetFalling({0, -12}, {{0, 0}, {0, 1}});
  Autoplayer full(*scene.controller, nullptr);
  const auto all = full.Candidates();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().score, full.Choose().score);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.score > b.score; }));
  Autoplayer novice(*scene.controller, nullptr, *BotSkill::Named("novice"), 1);
  const auto some = novice.Candidates();
  EXPECT_LT(some.size(), all.size());
  for (const Autoplayer::Plan& p : some) {
    EXPECT_LE(std::abs(p.boardTurns), 1);
    EXPECT_LE(std::abs(p.column), 4);
  }
}

TEST(AutoplayerTest, ChoosesTheLandingThatCompletesARing) {
  GameTestScene scene;
  scene.Start({.id = 3, .zone = 6, .steps = {Step{}, Step{500, {}}}});
  scene.PlaceShapes(GameTestScene::Ring(1, {{-1, 1}, {-1, 0}}));
  scene.SetFalling({2, -12}, {{0, 0}, {0, 1}});
  Autoplayer bot(*scene.controller, nullptr);
  const Autoplayer::Plan plan = bot.Choose();
  EXPECT_TRUE(plan.safe);
  EXPECT_EQ(plan.circles, 1);
}

}  // namespace
