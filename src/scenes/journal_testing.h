// Test and benchmark helper: plays a level headless like the simulator, with the bot or with a
// player who only drops, and keeps the run's journal and its board after every landing.
#pragma once
#include <cstdint>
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

inline RecordedRun Record(const std::string& levelText, int levelId, uint64_t seed, int maxLandings,
                          Player who = Player::Bot, bool reducedMotion = false) {
  scenes::HeadlessGameSetup setup;
  setup.seed = seed;
  const scenes::HeadlessGame game(levelText, setup);
  engine::Context& ctx = game.ctx();
  // Some other frame than the first, as in a game that ran the menus first.
  ctx.clock.Advance(12345);
  if (reducedMotion) Assets::Scripts::SettingsController::SetReducedMotion(true);
  Assets::Scripts::Level::LevelProvider::SetActiveLevel(levelId);
  RecordedRun r;
  {
    scenes::GameSceneOptions options;
    options.guidedTutorials = false;
    scenes::GameSceneParts parts = scenes::BuildGameScene(*ctx.scenes.Current(), options);
    GameController& c = *parts.controller;
    Autoplayer bot(c, parts.bombs);
    c.OnShapeLanded.Subscribe([&] { r.landingHashes.push_back(BoardHash(*c.m_board)); });
    engine::Engine::RunFrame();
    for (long long f = 0; f < 60LL * 60 * 60 && !c.gameOver(); ++f) {
      if (static_cast<int>(r.landingHashes.size()) >= maxLandings && !c.Resolving()) break;
      if (who == Player::Bot)
        bot.Step();
      else
        DropOnlyStep(c);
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

}  // namespace journal_testing
