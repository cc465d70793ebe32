// Real runs for the server's tests and the load program: the simulator's bot plays a level
// headless for some landings, then the player only drops until the run is lost; the run's journal
// is what the game itself recorded.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <memory>
#include <string>

#include "engine/context.h"
#include "engine/engine.h"
#include "levels/level_provider.h"
#include "play/autoplayer.h"
#include "play/game_controller.h"
#include "play/game_progress_info.h"
#include "scenes/game_scene.h"
#include "scenes/headless_game.h"

namespace server {

struct RecordedRun {
  std::string journal;
  long long score = 0;
  long long landings = 0;
  bool ended = false;
};

// In a context of its own; the caller's comes back after.
struct RunHooks {
  // After the context is made, before the scene: outside services, the store.
  std::function<void(engine::Context&)> prepare;
  // After the run ended, once a frame until it returns true (or a minute of real time passed).
  std::function<bool(GameController&)> afterEnd;
};

// `maxLandings` >= 0: stops there, the run unfinished.
inline RecordedRun RecordRun(const std::string& levelText, int levelId, uint64_t seed, int botLandings,
                             int maxLandings = -1, const RunHooks& hooks = {}) {
  scenes::HeadlessGameSetup setup;
  setup.seed = seed;
  const scenes::HeadlessGame game(levelText, setup);
  engine::Context& ctx = game.ctx();
  Assets::Scripts::Level::LevelProvider::SetActiveLevel(levelId);
  if (hooks.prepare) hooks.prepare(ctx);
  RecordedRun r;
  {
    scenes::GameSceneOptions options;
    options.guidedTutorials = false;
    scenes::GameSceneParts parts = scenes::BuildGameScene(*ctx.scenes.Current(), options);
    GameController& c = *parts.controller;
    Autoplayer bot(c, parts.bombs);
    int landings = 0;
    c.OnShapeLanded.Subscribe([&] { ++landings; });
    engine::Engine::RunFrame();
    for (long long f = 0; f < 60LL * 60 * 60 && !c.gameOver(); ++f) {
      if (maxLandings >= 0 && landings >= maxLandings && !c.Resolving()) break;
      if (landings < botLandings)
        bot.Step();
      else
        DropOnlyStep(c);
      game.Frame();
    }
    if (hooks.afterEnd && c.gameOver()) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (!hooks.afterEnd(c) && std::chrono::steady_clock::now() < until) {
        game.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    c.SyncJournal();
    r.journal = c.m_journal.Encode();
    r.score = c.m_progressInfo->CleanedCircleSum();
    r.landings = c.m_journal.landings;
    r.ended = c.m_journal.ended != JournalEnd::No;
  }
  return r;
}

}  // namespace server
