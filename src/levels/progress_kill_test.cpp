// A saved level result survives the process being killed right after the save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "engine/context.h"
#include "engine/sqlite_store.h"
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

}  // namespace
