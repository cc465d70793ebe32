// A saved level result survives the process being killed right after the save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "engine/context.h"
#include "engine/sqlite_store.h"
#include "services/level_progress_manager.h"
#include "levels/level_provider.h"

namespace {

using Assets::Scripts::Level::LevelPlayResults;
using Assets::Scripts::Level::LevelProvider;

TEST(ProgressSurvivesKill, ResultSavedThenSigkillIsThereOnRestart) {
  const auto dir = std::filesystem::temp_directory_path() / ("corefall-kill-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string db = (dir / "corefall.db").string();

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    engine::ScopedTestContext ctx;
    engine::Ctx().store = std::make_unique<engine::SqliteStore>(db);
    LevelProvider::SaveCompletedLevelResult(LevelPlayResults{5, 1234, 77, true});
    raise(SIGKILL);  // no destructors, no close: as a phone kills a backgrounded game
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  engine::ScopedTestContext ctx;
  engine::ExpectLoggedErrors("the level resource \"levels\" is missing");
  engine::Ctx().store = std::make_unique<engine::SqliteStore>(db);
  const auto& results = LevelProvider::CompletedLevelsResults();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], (LevelPlayResults{5, 1234, 77, true}));
  engine::Ctx().store.reset();
  std::filesystem::remove_all(dir);
}

// Two copies of the game on one data folder, each completing levels of its own at the same time:
// neither loses a completed level or the other's opened level.
TEST(ProgressOfTwoCopies, BothCopiesKeepEveryLevelTheyComplete) {
  const auto dir = std::filesystem::temp_directory_path() / ("corefall-two-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string db = (dir / "corefall.db").string();
  constexpr int PerCopy = 25;
  pid_t copies[2];
  for (int copy = 0; copy < 2; ++copy) {
    copies[copy] = fork();
    ASSERT_GE(copies[copy], 0);
    if (copies[copy] == 0) {
      engine::ScopedTestContext ctx;
      engine::Ctx().store = std::make_unique<engine::SqliteStore>(db);
      // Each copy read the results once at its start, as the game does, and then plays on.
      LevelProvider::CompletedLevelsResults();
      for (int i = 0; i < PerCopy; ++i) {
        const int level = 2 + 2 * i + copy;  // copy 0: even levels, copy 1: odd ones
        LevelProvider::SaveCompletedLevelResult(LevelPlayResults{level, 100 + level, level, true});
        Assets::Scripts::Level::LevelProgressManager::onLevelComplete(level);
      }
      engine::Ctx().store.reset();
      _exit(0);
    }
  }
  for (pid_t child : copies) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  engine::ScopedTestContext ctx;
  engine::ExpectLoggedErrors("the level resource \"levels\" is missing");
  engine::Ctx().store = std::make_unique<engine::SqliteStore>(db);
  std::vector<int> found;
  for (const auto& r : LevelProvider::CompletedLevelsResults()) {
    EXPECT_TRUE(r.Completed);
    EXPECT_EQ(r.PointsCollected, 100 + r.LevelId);
    found.push_back(r.LevelId);
  }
  std::sort(found.begin(), found.end());
  std::vector<int> expected;
  for (int level = 2; level < 2 + 2 * PerCopy; ++level) expected.push_back(level);
  EXPECT_EQ(found, expected);
  EXPECT_EQ(engine::Ctx().store->GetInt(Assets::Scripts::Level::LevelProgressManager::MaxOpenedLevelKey, 0),
            1 + 2 * PerCopy);
  engine::Ctx().store.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
