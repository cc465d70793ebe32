// Test and benchmark helper: plays a level headless like the simulator, with the bot or with a
// player who only drops, and keeps the run's journal and its board after every landing.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/engine.h"
#include "levels/level_provider.h"
#include "play/autoplayer.h"
#include "play/game_controller.h"
#include "play/game_progress_info.h"
#include "scenes/game_scene.h"
#include "scenes/headless_game.h"
#include "services/settings_controller.h"

namespace journal_testing {

struct RecordedRun {
  std::string bytes;
  std::vector<uint32_t> landingHashes;
  int64_t score = 0, frames = 0, landings = 0;
  JournalEnd ended = JournalEnd::No;
  uint32_t boardHash = 0;
};

enum class Player { Bot, DropOnly };

// One frame's play of a scripted player, before the frame runs; made once the scene is built.
using PlayStep = std::function<void()>;
using MakePlayer = std::function<PlayStep(scenes::GameSceneParts&)>;

struct RecordSetup {
  bool guided = false;         // the guided levels run their guides
  bool reducedMotion = false;  // quicker board turns
  // Runs in the game's context before the scene is built (the ads' readiness, say).
  std::function<void(engine::Context&)> prepare;
};

// Plays a level headless with the player's step before each frame until the run ends or has landed
// `maxLandings` pieces (and what they set off has settled), keeping its journal.
inline RecordedRun RecordPlayed(const std::string& levelText, int levelId, uint64_t seed, int maxLandings,
                                const MakePlayer& makePlayer, const RecordSetup& setupOf = {}) {
  scenes::HeadlessGameSetup setup;
  setup.seed = seed;
  const scenes::HeadlessGame game(levelText, setup);
  engine::Context& ctx = game.ctx();
  // Some other frame than the first, as in a game that ran the menus first.
  ctx.clock.Advance(12345);
  if (setupOf.reducedMotion) Assets::Scripts::SettingsController::SetReducedMotion(true);
  if (setupOf.prepare) setupOf.prepare(ctx);
  Assets::Scripts::Level::LevelProvider::SetActiveLevel(levelId);
  RecordedRun r;
  {
    scenes::GameSceneOptions options;
    options.guidedTutorials = setupOf.guided;
    scenes::GameSceneParts parts = scenes::BuildGameScene(*ctx.scenes.Current(), options);
    GameController& c = *parts.controller;
    c.OnShapeLanded.Subscribe([&] { r.landingHashes.push_back(BoardHash(*c.m_board)); });
    const PlayStep step = makePlayer(parts);
    engine::Engine::RunFrame();
    for (long long f = 0; f < 60LL * 60 * 60 && !c.gameOver(); ++f) {
      if (static_cast<int>(r.landingHashes.size()) >= maxLandings && !c.Resolving()) break;
      step();
      game.Frame();
    }
    c.SyncJournal();
    r.bytes = c.m_journal.Encode();
    r.score = c.m_progressInfo->CleanedCircleSum();
    r.frames = c.m_journal.frames;
    r.landings = c.m_journal.landings;
    r.ended = c.m_journal.ended;
    r.boardHash = c.JournalBoardHash();
  }
  return r;
}

inline RecordedRun Record(const std::string& levelText, int levelId, uint64_t seed, int maxLandings,
                          Player who = Player::Bot, bool reducedMotion = false) {
  RecordSetup setup;
  setup.reducedMotion = reducedMotion;
  return RecordPlayed(
      levelText, levelId, seed, maxLandings,
      [who](scenes::GameSceneParts& parts) -> PlayStep {
        GameController* c = parts.controller;
        if (who == Player::DropOnly) return [c] { DropOnlyStep(*c); };
        auto bot = std::make_shared<Autoplayer>(*c, parts.bombs);
        return [bot] { bot->Step(); };
      },
      setup);
}

}  // namespace journal_testing
