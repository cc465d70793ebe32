// Scene navigation: each operation loads its scene at the end of the frame.
#include "presentation/scene_navigator.h"

#include <gtest/gtest.h>

#include "engine/context.h"
#include "engine/engine.h"

namespace {

// Drives the navigator against a scene manager in a test context. Builders are registered under
// the scene names first, a navigation call then requests a scene, and RunFrame carries the request
// out.
TEST(SceneNavigator, EachOperationLoadsItsScene) {
  engine::ScopedTestContext ctx;
  int builds = 0;
  for (const char* name : {"main_screen", "level_simple_select", "main", "settings"})
    ctx->scenes.Register(name, [&builds](engine::Scene&) { ++builds; });
  struct Case {
    void (*go)();
    const char* scene;
  };
  // Each target differs from the scene before it, so the check ahead of RunFrame can tell a
  // deferred load from an immediate one.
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
  // The builder does not make this object, so it disappears only if the scene is really rebuilt.
  ctx->scenes.Current()->CreateObject("Leftover");
  SceneNavigator::ReloadScene();
  engine::Engine::RunFrame();
  EXPECT_EQ(ctx->scenes.CurrentName(), "main");
  EXPECT_NE(ctx->scenes.Current()->Find("Board"), nullptr);
  EXPECT_EQ(ctx->scenes.Current()->Find("Leftover"), nullptr);
}

}  // namespace
