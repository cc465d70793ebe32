// A run survives the game being killed: a child process plays an endless level with the bot on
// an SQLite store that keeps the run's journal, is killed with SIGKILL at a seeded random moment,
// and the restarted game continues the kept run. Its state after the catch-up (board, score,
// falling piece, lumps, fall step, frame) must be exactly the state the same run had at the kept
// point, played again from scratch.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <tuple>

#include "board/board.h"
#include "board/element.h"
#include "engine/base64.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "engine/sqlite_store.h"
#include "levels/level_provider.h"
#include "levels/shipped_levels_testing.h"
#include "play/autoplayer.h"
#include "play/game_controller.h"
#include "play/game_progress_info.h"
#include "play/run_store.h"
#include "presentation/picture_names.h"
#include "presentation/sound_catalog.h"
#include "scenes/game_scene.h"
#include "scenes/journal_replay.h"
#include "services/energy_manager.h"

namespace {

namespace fs = std::filesystem;
using Assets::Scripts::Level::LevelProvider;
constexpr int Level = 26;  // endless: the run goes on until it is killed
constexpr uint64_t Seed = 21;

struct RunState {
  int64_t frames = 0, landings = 0, score = 0;
  uint32_t board = 0;
  std::vector<std::tuple<int, int>> piece;  // the falling piece's cells
  std::vector<std::tuple<int, int>> lumps;  // cells holding a lump
  float nextDownTime = 0, downInterval = 0;
  bool operator==(const RunState&) const = default;
};

std::ostream& operator<<(std::ostream& o, const RunState& s) {
  return o << "frame " << s.frames << ", " << s.landings << " landings, score " << s.score << ", board "
           << HashHex(s.board) << ", piece of " << s.piece.size() << ", " << s.lumps.size() << " lumps, next step "
           << s.nextDownTime << " every " << s.downInterval;
}

RunState StateOf(GameController& c) {
  RunState s;
  c.SyncJournal();
  s.frames = c.m_journal.frames;
  s.landings = c.m_journal.landings;
  s.score = c.m_progressInfo->CleanedCircleSum();
  s.board = BoardHash(*c.m_board);
  if (c.m_activeShape)
    for (const Element* e : c.m_activeShape->Elements()) s.piece.emplace_back(c.m_activeShape->m_X + e->Xdelta, c.m_activeShape->m_Y + e->Ydelta);
  std::sort(s.piece.begin(), s.piece.end());
  for (const auto& [ct, cell] : c.m_board->Cells())
    if (const Element* e = cell.GetElement(); e && (e->HaveLump() || e->ElementType == Element::TypeEnum::lump))
      s.lumps.emplace_back(ct.X, ct.Y);
  s.nextDownTime = c.m_nextDownTime;
  s.downInterval = c.m_downTimeInterval;
  return s;
}

// A context like the game's on the given store, with the level chosen.
std::unique_ptr<engine::Context> GameContext(std::unique_ptr<engine::KeyValueStore> store) {
  auto ctx = std::make_unique<engine::Context>();
  ctx->log.echoErrors = false;
  ctx->random.Seed(Seed);
  ctx->wallClock = std::make_unique<engine::ManualWallClock>();
  if (store) ctx->store = std::move(store);
  ctx->screen.width = 1080;
  ctx->screen.height = 1920;
  ctx->resources.AddText("levels", ShippedLevelFileText());
  RegisterPictureNames(ctx->resources);
  sound::RegisterSounds(ctx->resources, false);
  return ctx;
}

// The bot's run, from its start, for `frames` frames (or until killed), keeping its journal in the store.
void Play(int64_t frames, bool keepInStore, RunState* at) {
  engine::Context& ctx = engine::Ctx();
  auto& wall = static_cast<engine::ManualWallClock&>(*ctx.wallClock);
  ctx.clock.Advance(777);  // the menus ran before the level
  LevelProvider::SetActiveLevel(Level);
  scenes::GameSceneOptions options;
  options.guidedTutorials = false;
  scenes::GameSceneParts parts = scenes::BuildGameScene(*ctx.scenes.Current(), options);
  GameController& c = *parts.controller;
  if (keepInStore) c.OnJournalCheckpoint = [](const GameController& g) { journal::RunStore::Save(g); };
  Autoplayer bot(c, parts.bombs);
  engine::Engine::RunFrame();
  for (int64_t f = 1; f < frames; ++f) {
    bot.Step();
    engine::Engine::RunFrame();
    wall.AdvanceSeconds(1.0 / 60.0);
  }
  if (at) *at = StateOf(c);
}

fs::path FreshFolder() {
  const fs::path dir = fs::temp_directory_path() / ("corefall-resume-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(RunResume, AKilledRunContinuesExactlyWhereItWasKept) {
  const fs::path dir = FreshFolder();
  std::mt19937 random(5);
  for (int round = 0; round < 4; ++round) {
    const std::string db = (dir / ("round" + std::to_string(round) + ".db")).string();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      engine::SetContext(GameContext(std::make_unique<engine::SqliteStore>(db)));
      Play(60LL * 60 * 60, true, nullptr);
      _exit(0);
    }
    // Somewhere between a few landings and a few hundred.
    std::this_thread::sleep_for(std::chrono::milliseconds(300 + random() % 1200));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";

    // The restarted game: the kept run, continued.
    auto previous = engine::SetContext(GameContext(std::make_unique<engine::SqliteStore>(db)));
    const std::optional<RunJournal> kept = journal::RunStore::Pending();
    ASSERT_TRUE(kept) << "round " << round << ": nothing kept";
    ASSERT_GT(kept->landings, 0);
    const float energyBefore = Assets::Scripts::Energy::EnergyManager::EnergyLeft();
    RunState resumed;
    {
      LevelProvider::SetActiveLevel(kept->levelId);
      scenes::GameSceneParts parts = scenes::BuildGameScene(*engine::Ctx().scenes.Current());
      journal::PrepareResume(*parts.controller, *kept);
      const auto start = std::chrono::steady_clock::now();
      // Every other round in slices of a few frames, as a window shows its plate between them.
      journal::CatchUpRun catchUp(*parts.controller, parts.bombs, *kept);
      const bool sliced = round % 2 == 1;
      while (!catchUp.Step(sliced ? 0.0002 : 0)) {
        EXPECT_FALSE(parts.controller->m_pause) << "paused midway";
      }
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_EQ(catchUp.Divergence(), "") << "round " << round;
      EXPECT_EQ(catchUp.Progress(), 1.0);
      if (sliced) {
        EXPECT_GT(catchUp.Slices(), 5) << "round " << round;
      } else {
        EXPECT_EQ(catchUp.Slices(), 1);
      }
      resumed = StateOf(*parts.controller);
      EXPECT_TRUE(parts.controller->m_pause) << "the continued run waits for the player";
      EXPECT_EQ(Assets::Scripts::Energy::EnergyManager::EnergyLeft(), energyBefore) << "energy charged again";
      std::printf("round %d: caught up %lld landings (%lld frames) in %.3f s over %d slices\n", round,
                  static_cast<long long>(kept->landings), static_cast<long long>(kept->frames), seconds,
                  catchUp.Slices());
    }
    engine::SetContext(std::move(previous));

    // The same run played again from scratch, to the kept frame.
    previous = engine::SetContext(GameContext(nullptr));
    RunState expected;
    Play(kept->frames, false, &expected);
    engine::SetContext(std::move(previous));
    EXPECT_EQ(resumed, expected) << "round " << round;
    EXPECT_EQ(resumed.landings, kept->landings);
  }
  fs::remove_all(dir);
}

// The window can lose focus while the level's scene is still loading (a call comes in as the
// player taps the level): that pause comes before the run's first frame. It must be kept at once,
// and a kill after the player came back must still continue exactly.
TEST(RunResume, ARunPausedBeforeItsFirstFrameIsKeptAndContinuesExactly) {
  auto previous = engine::SetContext(GameContext(nullptr));
  engine::Context& ctx = engine::Ctx();
  auto& wall = static_cast<engine::ManualWallClock&>(*ctx.wallClock);
  LevelProvider::SetActiveLevel(Level);
  scenes::GameSceneOptions options;
  options.guidedTutorials = false;
  scenes::GameSceneParts parts = scenes::BuildGameScene(*ctx.scenes.Current(), options);
  GameController& c = *parts.controller;
  c.OnJournalCheckpoint = [](const GameController& g) { journal::RunStore::Save(g); };
  c.SwitchPause(true);  // the focus loss, before the scene's first frame
  auto frame = [&] {
    engine::Engine::RunFrame();
    wall.AdvanceSeconds(1.0 / 60.0);
  };
  for (int f = 0; f < 30; ++f) frame();
  ASSERT_TRUE(c.m_pause);
  ASSERT_TRUE(journal::RunStore::Pending()) << "the paused run was not kept";

  c.SwitchPause(true);  // the player comes back and resumes
  Autoplayer bot(c, parts.bombs);
  for (int f = 0; f < 3000 && c.m_journal.landings < 4; ++f) {
    bot.Step();
    frame();
  }
  const std::optional<RunJournal> kept = journal::RunStore::Pending();
  ASSERT_TRUE(kept);
  ASSERT_GE(kept->landings, 4);
  engine::SetContext(std::move(previous));

  // The restarted game continues it.
  previous = engine::SetContext(GameContext(nullptr));
  {
    LevelProvider::SetActiveLevel(kept->levelId);
    scenes::GameSceneParts again = scenes::BuildGameScene(*engine::Ctx().scenes.Current());
    journal::PrepareResume(*again.controller, *kept);
    journal::CatchUpRun catchUp(*again.controller, again.bombs, *kept);
    while (!catchUp.Step(0)) {
    }
    EXPECT_EQ(catchUp.Divergence(), "");
    again.controller->SyncJournal();
    EXPECT_EQ(again.controller->m_journal.landings, kept->landings);
    EXPECT_TRUE(again.controller->m_pause);
  }
  engine::SetContext(std::move(previous));
}

TEST(RunResume, AKeptRunThatDoesNotReadIsDroppedAndAnEndedOneIsNotOffered) {
  engine::ScopedTestContext ctx;
  engine::ExpectLoggedErrors("The kept run does not read");
  engine::Ctx().store->SetString(journal::RunStore::Key, "not base64 at all!");
  EXPECT_FALSE(journal::RunStore::Pending());
  EXPECT_FALSE(engine::Ctx().store->HasKey(journal::RunStore::Key));
  engine::Ctx().store->SetString(journal::RunStore::Key, "Q0ZKTgEA");  // a journal's first bytes only
  EXPECT_FALSE(journal::RunStore::Pending());
  RunJournal ended;
  ended.ended = JournalEnd::Won;
  engine::Ctx().store->SetString(journal::RunStore::Key, engine::Base64Encode(ended.Encode()));
  EXPECT_FALSE(journal::RunStore::Pending());
}

TEST(RunResume, DecliningEndsTheRunAsLostWithItsScore) {
  engine::ScopedTestContext ctx;
  engine::Ctx().resources.AddText("levels", ShippedLevelFileText());
  RunJournal run;
  run.levelId = 26;
  run.score = 4200;
  journal::RunStore::Decline(run);
  bool stored = false;
  for (const auto& r : LevelProvider::CompletedLevelsResults())
    if (r.LevelId == 26 && r.PointsCollected == 4200 && !r.Completed) stored = true;
  EXPECT_TRUE(stored);
  EXPECT_FALSE(journal::RunStore::Pending());
}

}  // namespace
