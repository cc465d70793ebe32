// The game's set-up on top of the engine.
#include "app/game_setup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/debug_states.h"
#include "app/journal_session.h"
#include "engine/context.h"
#include "engine/server_game_services.h"
#ifdef __EMSCRIPTEN__
#include "app/web_http_transport.h"
#include "app/web_platform.h"
#include "engine/web_store.h"
#else
#include "app/sdl_platform.h"
#ifdef COREFALL_SERVER_CLIENT
#include "app/http_transport.h"
#endif
#include "engine/analytics_file_sink.h"
#include "engine/local_game_services.h"
#include "engine/sqlite_store.h"
#endif
#include "levels/level_file.h"
#include "levels/level_provider.h"
#include "play/build_info.h"
#include "play/game_controller.h"
#include "play/level_authoring.h"
#include "presentation/background_audio_list_player.h"
#include "presentation/art_map.h"
#include "presentation/music_synth.h"
#include "services/scene_navigator.h"
#include "presentation/sound_catalog.h"
#include "scenes/game_scene.h"
#include "scenes/level_map_scene.h"
#include "scenes/local_video.h"
#include "scenes/notice_bar.h"
#include "scenes/scenes.h"
#include "services/game_settings.h"
#include "services/settings_controller.h"

namespace app {

namespace {

// The authoring mode's lines: on standard output, to copy from, and appended to a file in the
// data folder, so that a session's toggles survive the terminal.
void SetUpLevelAuthoring(const std::string& dataDir) {
  LevelAuthoringOutput& out = AuthoringOutput();
  out.file = dataDir.empty() ? std::string() : (std::filesystem::path(dataDir) / "level_changes.txt").string();
  out.note = [](const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
  };
  out.line = [file = out.file, failed = false](const std::string& line) mutable {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (file.empty() || failed) return;
    std::ofstream f(file, std::ios::out | std::ios::app | std::ios::binary);
    f << line << '\n';
    if (!f.flush()) {
      failed = true;  // told once; the lines still reach standard output
      engine::Ctx().log.Error("Level authoring: cannot append to " + file + " (" + std::strerror(errno) + ")");
    }
  };
}

// The score server to use: `url` once checked, without a trailing "/"; "" (and a line saying why)
// for an address that is not used.
std::string CheckedServerUrl(std::string url) {
  if (url.empty()) return "";
  if (const std::string problem = engine::ServerUrlProblem(url); !problem.empty()) {
    engine::Ctx().log.Error("score server " + url + " is not used (" + problem + "); the boards stay on this device");
    return "";
  }
  if (url.back() == '/') url.pop_back();
  return url;
}

// The boards and the analytics through the score server: the device's own board stays the
// fallback, the device's own analytics sink keeps every event as before.
[[maybe_unused]] void UseServer(engine::Context& ctx, const std::string& url, const std::string& name,
               std::unique_ptr<engine::HttpTransport> transport, std::unique_ptr<engine::GameServices> local) {
  auto server = std::make_unique<engine::ServerGameServices>(url, name, std::move(transport), std::move(local));
  ctx.services.analytics = std::make_unique<engine::ServerAnalyticsSink>(std::move(ctx.services.analytics), server->Outbox());
  ctx.services.gameServices = std::move(server);
}

}  // namespace

SetupResult SetupGame(const Options& options, const SceneRegistrar& extraScenes) {
  using Assets::Scripts::Level::LevelProvider;
  engine::Context& ctx = engine::Ctx();
  const std::string levelsName = options.levelsFile.empty() ? "levels.xml" : options.levelsFile;
  const auto text = ctx.resources.LoadText("levels");
  if (!text) {
    return {"no level file found (" + levelsName + ")", 1};
  }
  // On a desktop the level file is checked before anything starts (a bad one ends the program with
  // its message). The page's level file is part of its build (make web-test plays it): it is read
  // once, when the catalogue is first asked (a fault is logged there), not twice and before the
  // first frame.
#ifndef __EMSCRIPTEN__
  if (const auto parsed = Assets::Scripts::Level::ParseLevelFile(*text); !parsed.Ok()) {
    return {levelsName + ": " + parsed.error, 1};
  }
#endif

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
  {
    const auto& settings = Assets::Scripts::GameSettings::Current();
    auto local = std::make_unique<engine::WebGameServices>(settings.playerName);
    const std::string fromPage = PageServerUrl();
    const std::string server = CheckedServerUrl(fromPage.empty() ? settings.serverUrl : fromPage);
    if (!server.empty()) {
      const std::string name = local->LocalUserName();
      UseServer(ctx, server, name, std::make_unique<WebHttpTransport>(server), std::move(local));
    } else {
      ctx.services.gameServices = std::move(local);
    }
  }
  ctx.services.platform = std::make_unique<WebPlatform>();
  ctx.services.haptics = std::make_unique<WebHaptics>();
  Assets::Scripts::SettingsController::SetSystemPrefersReducedMotion(BrowserPrefersReducedMotion());
#else
  if (!options.replay.empty()) {
    // A replay is someone's past run: it leaves the player's saves, analytics and boards alone.
    ctx.store = std::make_unique<engine::MemoryStore>();
    ctx.services.gameServices = std::make_unique<engine::OfflineGameServices>();
  } else {
    ctx.store = engine::SqliteStore::OpenInDataDir();
    ctx.services.analytics = engine::AnalyticsFileSink::InDataDir(corefall::GameVersion());
    const auto& settings = Assets::Scripts::GameSettings::Current();
    auto local = std::make_unique<engine::LocalGameServices>(engine::LocalGameServices::DefaultDatabasePath(),
                                                              settings.playerName);
    const char* fromEnvironment = std::getenv("COREFALL_SERVER");
    const std::string server = CheckedServerUrl(fromEnvironment && *fromEnvironment ? fromEnvironment : settings.serverUrl);
#ifdef COREFALL_SERVER_CLIENT
    if (!server.empty()) {
      const std::string name = settings.playerName.empty() ? engine::LocalGameServices::SystemUserName() : settings.playerName;
      UseServer(ctx, server, name, std::make_unique<ThreadHttpTransport>(server), std::move(local));
    } else {
      ctx.services.gameServices = std::move(local);
    }
#else
    if (!server.empty()) ctx.log.Error("this build has no score server client; the boards stay on this device");
    ctx.services.gameServices = std::move(local);
#endif
  }
  if (!options.headless) {
    ctx.services.platform = std::make_unique<SdlPlatform>();
    ctx.services.haptics = std::make_unique<SdlHaptics>();
  }
#endif
  if (auto* ads = dynamic_cast<engine::LocalAds*>(ctx.services.ads.get())) ads->present = scenes::PresentLocalVideo;
  GameController::InitAds();
  // Names and lengths now; the front end synthesises the effects once its first frame is shown.
  sound::RegisterSounds(ctx.resources, false);
  // Names and lengths only: the sound back end synthesises a track as it plays.
  music::RegisterMusic(ctx.resources);
  art::RegisterMapArt(ctx.resources);

  scenes::DefaultGameSceneOptions().levelBuildMode = options.buildMode;
  if (options.buildMode) SetUpLevelAuthoring(ctx.dataDir);
  if (const RunJournal* j = JournalSession::Get().ReplayJournal())
    scenes::DefaultGameSceneOptions().guidedTutorials = j->Has(RunJournal::GuidedTutorials);
  ctx.scenes.Register(SceneNavigator::MainScreenScene, [](engine::Scene& s) { BuildMainScreen(s); });
  ctx.scenes.Register(SceneNavigator::SettingsScene, [](engine::Scene& s) { BuildSettingsScreen(s); });
  ctx.scenes.Register(SceneNavigator::LevelSelectScene, [debugState = options.debugState](engine::Scene& s) {
    scenes::BuildLevelMapScene(s);
    if (debugState == "endless")
      if (engine::GameObject* popup = s.Find("Canvas/Frame/EndlessPopup")) popup->SetActive(true);
  });
  if (!options.debugState.empty() && !IsDebugState(options.debugState)) {
    return {"unknown debug state " + options.debugState, 2};
  }
  ctx.scenes.Register(SceneNavigator::GameScene, [debugState = options.debugState](engine::Scene& s) {
    const scenes::GameSceneParts parts = scenes::BuildGameScene(s, scenes::DefaultGameSceneOptions());
    JournalSession::Get().OnGameScene(*parts.controller, parts.bombs);
    if (!debugState.empty()) AddDebugState(s, parts, debugState);
  });
  if (extraScenes) extraScenes(options);

  std::string first = options.scene;
  if (options.level >= 0) {
    try {
      LevelProvider::SetActiveLevel(options.level);
    } catch (const std::exception&) {
      return {"there is no level " + std::to_string(options.level) + " in " + levelsName, 2};
    }
    if (first.empty()) first = SceneNavigator::GameScene;
  }
  if (first.empty()) first = SceneNavigator::MainScreenScene;
  if (!ctx.scenes.IsRegistered(first)) {
    return {"unknown scene " + first, 2};
  }
  ctx.scenes.LoadSceneNow(first);
  // Over every screen: what the player must know about saving (told by the store).
  scenes::BuildNoticeBar(*ctx.scenes.Current());
  // The music plays across every scene from here on.
  std::vector<std::string> tracks;
  for (const auto& t : music::Tracks()) tracks.push_back(t.name);
  BackgroundAudioListPlayer::Create(*ctx.scenes.Current(), tracks);
  JournalSession::Get().OfferPendingRun(options);
  return {};
}

void ResumeAfterBackground() { BackgroundAudioListPlayer::SetSuspended(false); }

void PauseGameForBackground() {
  BackgroundAudioListPlayer::SetSuspended(true);
  // A continued run still catching up is not the player's yet: it ends paused by itself, and a
  // pause now would be an action its journal never had.
  if (JournalSession::Get().CatchingUp()) return;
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
