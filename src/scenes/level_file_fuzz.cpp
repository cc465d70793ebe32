// libFuzzer target for the level file reader, kept with the scenes it plays: any input is refused
// cleanly or read, whatever is read survives being written and read again unchanged, and an
// accepted file plays: its first levels run a few hundred frames headless on the real scene with
// the bot's moves, so that a file the reader lets through but the game cannot play is found.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "engine/context.h"
#include "engine/engine.h"
#include "levels/level_file.h"
#include "levels/level_provider.h"
#include "play/autoplayer.h"
#include "play/game_controller.h"
#include "scenes/game_scene.h"
#include "scenes/headless_game.h"

namespace {

using namespace Assets::Scripts::Level;

constexpr int FramesPerLevel = 300;
constexpr size_t LevelsPlayed = 2;

void Play(const std::string& text, int levelId) {
  const scenes::HeadlessGame game(text);
  LevelProvider::SetActiveLevel(levelId);
  {
    scenes::GameSceneOptions options;
    options.guidedTutorials = false;
    scenes::GameSceneParts parts = scenes::BuildGameScene(*game.ctx().scenes.Current(), options);
    Autoplayer bot(*parts.controller, parts.bombs);
    engine::Engine::RunFrame();
    for (int f = 0; f < FramesPerLevel && !parts.controller->gameOver(); ++f) {
      bot.Step();
      game.Frame();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const LevelFileResult first = ParseLevelFile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!first.Ok()) {
    if (!first.levels.empty()) std::abort();  // a refused file yields no levels
    return 0;
  }
  for (const auto& level : first.levels)
    if (level.ChangeSteps.empty()) std::abort();
  const std::string written = WriteLevelFile(first.levels);
  const LevelFileResult second = ParseLevelFile(written);
  if (!second.Ok()) {
    std::fprintf(stderr, "written file refused: %s\n", second.error.c_str());
    std::abort();
  }
  if (!(second.levels == first.levels)) {
    std::fprintf(stderr, "round trip changed the levels\n");
    std::abort();
  }
  for (size_t i = 0; i < first.levels.size() && i < LevelsPlayed; ++i) Play(written, first.levels[i].LevelId);
  return 0;
}
