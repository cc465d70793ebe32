// The controller's per-frame step with a falling shape: one fall step, the board check and the
// ghost rebuilt, as every frame of a dropping piece costs.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "board/element.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "levels/level_provider.h"
#include "levels/shipped_levels_testing.h"
#include "play/game_controller.h"
#include "presentation/picture_names.h"
#include "scenes/game_scene.h"

namespace {

void BM_ControllerFrameStep(benchmark::State& state) {
  engine::ScopedTestContext ctx;
  engine::Ctx().resources.AddText("levels", ShippedLevelFileText());
  RegisterPictureNames(engine::Ctx().resources);
  Assets::Scripts::Level::LevelProvider::SetActiveLevel(7);
  auto parts = scenes::BuildGameScene(*engine::Ctx().scenes.Current());
  engine::Engine::RunFrame();  // the level starts
  GameController& c = *parts.controller;
  if (!c.m_activeShape || c.m_pause) state.SkipWithError("no falling shape after the level start");
  int64_t steps = 0;
  for (auto _ : state) {
    const int before = c.m_activeShape ? c.m_activeShape->m_Y : 0;
    engine::Ctx().clock.Advance();
    c.m_nextDownTime = 0;  // a step every frame
    c.Update();
    if (c.m_activeShape && c.m_activeShape->m_Y != before) ++steps;
    // Back to the top before it reaches the extensions, so it keeps falling and never lands.
    if (c.m_activeShape && c.m_activeShape->m_Y > -9) c.ResetFallingShape();
    engine::Ctx().scenes.FlushDestroyed();
    benchmark::DoNotOptimize(c.m_activeShape);
  }
  state.counters["steps_per_frame"] = benchmark::Counter(static_cast<double>(steps) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ControllerFrameStep);

}  // namespace
