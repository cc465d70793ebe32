// The game's set-up on top of the engine.
#include "app/game_setup.h"

#include <filesystem>
#include <fstream>

#include "app/demo_scenes.h"
#include "engine/context.h"
#ifdef __EMSCRIPTEN__
#include "app/web_platform.h"
#include "engine/web_store.h"
#else
#include "engine/analytics_file_sink.h"
#include "engine/sqlite_store.h"
#endif
#include "levels/level_file.h"
#include "levels/level_provider.h"
#include "play/build_info.h"
#include "play/game_controller.h"
#include "presentation/scene_navigator.h"
#include "presentation/sound_catalog.h"
#include "scenes/game_scene.h"
#include "scenes/level_list_scene.h"
#include "scenes/scenes.h"

namespace app {

bool SetupGame(const Options& options, std::string* error, int* exitCode) {
  using Assets::Scripts::Level::LevelProvider;
  engine::Context& ctx = engine::Ctx();
  const std::string levelsName = options.levelsFile.empty() ? "levels.xml" : options.levelsFile;
  const auto text = ctx.resources.LoadText("levels");
  if (!text) {
    *error = "no level file found (" + levelsName + ")";
    *exitCode = 1;
    return false;
  }
  if (const auto parsed = Assets::Scripts::Level::ParseLevelFile(*text); !parsed.Ok()) {
    *error = levelsName + ": " + parsed.error;
    *exitCode = 1;
    return false;
  }

  ctx.dataDir = engine::ResolveDataDir();
  // Level authors save the catalogue into the data folder, never over the shipped file.
  LevelProvider::SetFileWriter([dir = ctx.dataDir](const std::string& name, const std::string& text) {
    if (dir.empty()) return false;
    const std::filesystem::path target = std::filesystem::path(dir) / (name + ".xml");
    const std::filesystem::path temp = target.string() + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    return !ec;
  });
#ifdef __EMSCRIPTEN__
  // In a browser page everything the game keeps lives in the page's local storage.
  ctx.store = std::make_unique<engine::WebStore>();
  ctx.services.analytics = std::make_unique<engine::WebAnalyticsSink>(corefall::GameVersion());
  ctx.services.gameServices = std::make_unique<engine::WebGameServices>();
  ctx.services.platform = std::make_unique<WebPlatform>();
#else
  ctx.store = engine::SqliteStore::OpenInDataDir();
  ctx.services.analytics = engine::AnalyticsFileSink::InDataDir(corefall::GameVersion());
#endif
  sound::RegisterSounds(ctx.resources, !options.headless);

  scenes::DefaultGameSceneOptions().levelBuildMode = options.buildMode;
  ctx.scenes.Register(SceneNavigator::MainScreenScene, [](engine::Scene& s) { BuildMainScreen(s); });
  ctx.scenes.Register(SceneNavigator::SettingsScene, [](engine::Scene& s) { BuildSettingsScreen(s); });
  ctx.scenes.Register(SceneNavigator::LevelSelectScene, [](engine::Scene& s) { scenes::BuildLevelListScene(s); });
  ctx.scenes.Register(SceneNavigator::GameScene,
                      [](engine::Scene& s) { scenes::BuildGameScene(s, scenes::DefaultGameSceneOptions()); });
  RegisterDemoScenes(options.level);

  std::string first = options.scene;
  if (options.level >= 0) {
    try {
      LevelProvider::SetActiveLevel(options.level);
    } catch (const std::exception&) {
      *error = "there is no level " + std::to_string(options.level) + " in " + levelsName;
      *exitCode = 2;
      return false;
    }
    if (first.empty()) first = SceneNavigator::GameScene;
  }
  if (first.empty()) first = SceneNavigator::MainScreenScene;
  if (!ctx.scenes.IsRegistered(first)) {
    *error = "unknown scene " + first;
    *exitCode = 2;
    return false;
  }
  ctx.scenes.LoadSceneNow(first);
  return true;
}

void PauseGameForBackground() {
  engine::Scene* scene = engine::Ctx().scenes.Current();
  if (!scene) return;
  for (const auto& root : scene->roots())
    if (auto* controller = root->GetComponent<GameController>()) {
      // Through the pause button's path, so the countdown runs when the player comes back.
      if (!controller->m_pause && !controller->gameOver() && !controller->blocked()) controller->SwitchPause(true);
      return;
    }
}

}  // namespace app
