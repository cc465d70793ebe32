// A won level survives the game being killed at any moment after the run ended: the bot plays a
// real level through the game scene in a child process on an SQLite store, the child is killed
// (SIGKILL, as a phone kills a backgrounded game) or asked to stop (SIGTERM, as a closed window
// or a system shutdown) at a seeded random moment of the end sequence, and a restart must find
// everything that the end of the run changed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "app/app.h"
#include "app/options.h"
#include "app/shutdown_signals.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "engine/sqlite_store.h"
#include "services/level_progress_manager.h"
#include "levels/level_provider.h"
#include "levels/shipped_levels_testing.h"
#include "play/autoplayer.h"
#include "play/game_controller.h"
#include "scenes/game_scene.h"
#include "scenes/headless_game.h"
#include "services/energy_manager.h"
#include "services/game_time_controller.h"

namespace {

namespace fs = std::filesystem;
using Assets::Scripts::GameTimeController;
using Assets::Scripts::Energy::EnergyManager;
using Assets::Scripts::Level::LevelProgressManager;
using Assets::Scripts::Level::LevelProvider;
using app::InstallShutdownSignals;
using app::ShutdownRequested;

// Level 3: the bot wins it in a few seconds of play, and its win switches energy on.
constexpr int Level = 3;
// The end sequence in frames (zoom, explosions, level changes, then the popup), and the real
// time the child gives each of them: the kills fall anywhere in it.
constexpr int LingerFrames = 600;
constexpr int FrameMicros = 800;

fs::path FreshFolder(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("corefall-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The child: plays to the end at full speed, tells the parent through `readyFd` the moment the
// run has ended, then goes on at a pace the parent can hit. A shutdown signal stops it between
// frames, after which the context (and with it the store) closes as at any normal exit.
int PlayToTheEnd(const std::string& db, uint64_t seed, int readyFd) {
  InstallShutdownSignals();
  scenes::HeadlessGameSetup setup;
  setup.seed = seed;
  const scenes::HeadlessGame game(ShippedLevelFileText(), setup);
  engine::Context& ctx = game.ctx();
  ctx.store = std::make_unique<engine::SqliteStore>(db);
  LevelProvider::SetActiveLevel(Level);
  int rc = 0;
  {
    scenes::GameSceneOptions options;
    options.guidedTutorials = false;
    scenes::GameSceneParts parts = scenes::BuildGameScene(*ctx.scenes.Current(), options);
    GameController& c = *parts.controller;
    Autoplayer bot(c, parts.bombs);
    engine::Engine::RunFrame();
    for (int f = 0; f < 60 * 60 * 30 && !c.gameOver() && !ShutdownRequested(); ++f) {
      bot.Step();
      game.Frame();
    }
    if (!c.gameOver() || !c.levelWon()) rc = 4;
    const char byte = rc == 0 ? 'w' : 'x';
    if (write(readyFd, &byte, 1) != 1) rc = 5;
    for (int f = 0; f < LingerFrames && !ShutdownRequested(); ++f) {
      game.Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(FrameMicros));
    }
  }
  return rc;
}

// What a restart finds: empty when all the end of the run changed is there, else what is missing.
std::string WhatIsMissing(const std::string& db) {
  engine::ScopedTestContext ctx;
  // Only the store is read back; the catalogue says it has no level file.
  engine::ExpectLoggedErrors("the level resource \"levels\" is missing");
  engine::Ctx().store = std::make_unique<engine::SqliteStore>(db);
  std::string missing;
  bool won = false;
  for (const auto& r : LevelProvider::CompletedLevelsResults())
    if (r.LevelId == Level && r.Completed && r.PointsCollected > 0) won = true;
  if (!won) missing += " result";
  auto& store = *engine::Ctx().store;
  if (store.GetInt(LevelProgressManager::MaxOpenedLevelKey, 0) < Level) missing += " opened-level";
  if (store.GetInt(EnergyManager::energyCalculatingKey, 0) != 1) missing += " energy";
  if (store.GetString(GameTimeController::_inGameSinceLastRateUsPopupKey, "").empty()) missing += " play-time";
  engine::Ctx().store.reset();
  return missing;
}

struct Round {
  bool hitLiveChild = false;  // the signal came before the child had finished by itself
  int status = 0;
  std::string missing;
};

Round PlayAndSignal(const fs::path& dir, uint64_t seed, int signal, int delayMicros) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string db = (dir / engine::SqliteStore::FileName).string();
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    _exit(PlayToTheEnd(db, seed, fds[1]));
  }
  close(fds[1]);
  Round round;
  pollfd p{fds[0], POLLIN, 0};
  char byte = 0;
  // Generous: the sanitizer build plays a good deal slower.
  if (poll(&p, 1, 120'000) != 1 || read(fds[0], &byte, 1) != 1 || byte != 'w') {
    kill(child, SIGKILL);
    waitpid(child, &round.status, 0);
    close(fds[0]);
    ADD_FAILURE() << "the child did not win level " << Level << " (seed " << seed << ")";
    return round;
  }
  std::this_thread::sleep_for(std::chrono::microseconds(delayMicros));
  round.hitLiveChild = waitpid(child, &round.status, WNOHANG) == 0;
  kill(child, signal);
  if (round.hitLiveChild) waitpid(child, &round.status, 0);
  close(fds[0]);
  round.missing = WhatIsMissing(db);
  return round;
}

TEST(RunEndSurvivesKill, SigkillAtRandomMomentsAfterAWinLosesNothing) {
  const fs::path dir = FreshFolder("run-end-kill");
  std::mt19937 rng(12);
  std::uniform_int_distribution<int> delay(0, LingerFrames * FrameMicros);
  constexpr int Kills = 50;
  int hits = 0, lost = 0;
  for (int i = 0; i < Kills; ++i) {
    const Round r = PlayAndSignal(dir, 100 + i, SIGKILL, delay(rng));
    if (r.hitLiveChild) {
      ++hits;
      EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGKILL) << "kill " << i;
    }
    if (!r.missing.empty()) {
      ++lost;
      ADD_FAILURE() << "kill " << i << " lost:" << r.missing;
    }
  }
  std::printf("run-end kill test: %d SIGKILLs (%d during the end sequence), %d results lost\n", Kills, hits, lost);
  EXPECT_EQ(lost, 0);
  // Most kills must land while the end sequence runs, or the test proves little.
  EXPECT_GE(hits, Kills * 3 / 4);
  fs::remove_all(dir);
}

TEST(RunEndSurvivesKill, SigtermShutsDownNormallyAndKeepsTheWin) {
  const fs::path dir = FreshFolder("run-end-term");
  std::mt19937 rng(13);
  std::uniform_int_distribution<int> delay(0, LingerFrames * FrameMicros);
  constexpr int Terms = 10;
  int lost = 0;
  for (int i = 0; i < Terms; ++i) {
    const Round r = PlayAndSignal(dir, 200 + i, SIGTERM, delay(rng));
    // A normal shutdown: the child leaves by itself with status 0 and the store closed (SQLite
    // removes its write-ahead log when the last connection closes cleanly).
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << "term " << i << " status " << r.status;
    EXPECT_FALSE(fs::exists(dir / (std::string(engine::SqliteStore::FileName) + "-wal"))) << "term " << i;
    if (!r.missing.empty()) {
      ++lost;
      ADD_FAILURE() << "term " << i << " lost:" << r.missing;
    }
  }
  std::printf("run-end kill test: %d SIGTERMs, %d results lost\n", Terms, lost);
  fs::remove_all(dir);
}

// The game itself (headless, the bot playing): SIGTERM ends it through its normal shutdown.
TEST(RunEndSurvivesKill, TheGameStopsNormallyOnSigterm) {
  const fs::path dir = FreshFolder("app-term");
  const std::string db = (dir / engine::SqliteStore::FileName).string();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setenv("COREFALL_DATA_DIR", dir.c_str(), 1);
    app::Options options;
    options.headless = true;
    options.autoplay = true;
    options.level = Level;
    options.seed = 7;
    app::App game(options);
    _exit(game.Run());
  }
  // Wait until the won run is in the store (read through a connection of our own), then stop it.
  bool stored = false;
  for (int i = 0; i < 2400 && !stored; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sqlite3* conn = nullptr;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(conn, 1000);
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(conn, "SELECT value FROM kv WHERE key = 'completedLevels'", -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        stored = text && std::string(text).find("\"Completed\":true") != std::string::npos;
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(conn);
  }
  ASSERT_TRUE(stored);
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(fs::exists(db + "-wal"));
  EXPECT_EQ(WhatIsMissing(db), "");
  fs::remove_all(dir);
}

}  // namespace
