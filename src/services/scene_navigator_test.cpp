// Scene navigation: each operation loads its scene at the end of the frame.
#include "services/scene_navigator.h"

#include <gtest/gtest.h>

#include "engine/context.h"
#include "engine/engine.h"
#include "levels/test_levels_testing.h"

namespace {

// Drives the navigator against scenes registered in a test context and checks which scene is
// current after a frame has run. Builder functions that count their calls, or create a known
// object, tell a real rebuild from a scene merely left in place. The last test adds a set of
// levels to check how the next one is chosen.
TEST(SceneNavigator, EachOperationLoadsItsScene) {
  engine::ScopedTestContext ctx;
  int builds = 0;
  for (const char* name : {"main_screen", "level_simple_select", "main", "settings"})
    ctx->scenes.Register(name, [&builds](engine::Scene&) { ++builds; });
  struct Case {
    void (*go)();
    const char* scene;
  };
  for (const Case c : {Case{SceneNavigator::ToSettings, "settings"}, Case{SceneNavigator::ToMainScreen, "main_screen"},
                       Case{SceneNavigator::GoToLevelSelect, "level_simple_select"}, Case{SceneNavigator::ToGame, "main"}}) {
    c.go();
    EXPECT_NE(ctx->scenes.CurrentName(), c.scene);  // not before the frame ends
    engine::Engine::RunFrame();
    EXPECT_EQ(ctx->scenes.CurrentName(), c.scene);
  }
  EXPECT_EQ(builds, 4);
}

TEST(SceneNavigator, ReloadBuildsTheCurrentSceneAfresh) {
  engine::ScopedTestContext ctx;
  ctx->scenes.Register("main", [](engine::Scene& s) { s.CreateObject("Board"); });
  ctx->scenes.LoadSceneNow("main");
  // Not made by the builder, so it vanishes only if the scene is truly built again and not just
  // kept.
  ctx->scenes.Current()->CreateObject("Leftover");
  SceneNavigator::ReloadScene();
  engine::Engine::RunFrame();
  EXPECT_EQ(ctx->scenes.CurrentName(), "main");
  EXPECT_NE(ctx->scenes.Current()->Find("Board"), nullptr);
  EXPECT_EQ(ctx->scenes.Current()->Find("Leftover"), nullptr);
}

}  // namespace

namespace {

TEST(SceneNavigator, NextLevelSkipsInfiniteLevelsAndStopsAtTheLast) {
  engine::ScopedTestContext ctx;
  using Assets::Scripts::Level::LevelProvider;
  int builds = 0;
  ctx->scenes.Register("main", [&builds](engine::Scene&) { ++builds; });
  ctx->scenes.LoadSceneNow("main");
  // Listed out of order on purpose: the next level is the next larger id, not the next entry.
  test_levels::Install({{.id = 9}, {.id = 2}, {.id = 4, .infinite = true}, {.id = 7, .infinite = true}, {.id = 5}}, 4);
  // Level 4 is active, itself an infinite one. The next larger simple id is 5, then 9; 7 is passed
  // over because it is infinite.
  EXPECT_TRUE(SceneNavigator::NextLevel());
  EXPECT_EQ(LevelProvider::ActiveLevel().LevelId, 5);
  engine::Engine::RunFrame();
  // One build from LoadSceneNow and one from the reload.
  EXPECT_EQ(builds, 2) << "the scene is reloaded";
  EXPECT_TRUE(SceneNavigator::NextLevel());
  EXPECT_EQ(LevelProvider::ActiveLevel().LevelId, 9);
  engine::Engine::RunFrame();
  // Nothing is larger than 9, so the active level stays and the build count remains at 3 after
  // another frame.
  EXPECT_FALSE(SceneNavigator::NextLevel());
  EXPECT_EQ(LevelProvider::ActiveLevel().LevelId, 9);
  engine::Engine::RunFrame();
  EXPECT_EQ(builds, 3) << "no reload without a next level";
}

}  // namespace
