// Front-end tests: frame pacing, headless and windowed runs on SDL's dummy drivers.
#include "app/app.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <unistd.h>
#include <set>

#include "app/journal_session.h"
#include "app/level_text.h"
#include "board/cell_transform.h"
#include "dev_scenes.h"
#include "engine/camera.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "engine/sqlite_store.h"
#include "engine/ui.h"
#include "play/game_controller.h"
#include "play/run_store.h"
#include "services/settings_controller.h"

namespace app {
namespace {

using engine::GameObject;

// Each test process saves into a folder of its own: runs in parallel must not meet in the
// player's data folder (the second would be told another copy holds it).
const bool ownDataFolder = [] {
  char tmpl[] = "/tmp/corefall-app-test-XXXXXX";
  if (mkdtemp(tmpl) != nullptr) {
    static const std::filesystem::path dir = tmpl;
    setenv("COREFALL_DATA_DIR", tmpl, 1);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
  }
  return true;
}();

// The development program's scenes, which the shipped game does not know.
void DevScenes(const Options& o) { RegisterDevScenes(o.level); }

// A small window drawn by the software renderer.
Options SoftwareWindow(int width, int height) {
  Options o;
  o.width = width;
  o.height = height;
  o.software = true;
  return o;
}

// A data folder of one test's own while it lives; the process's folder is back afterwards, also
// when the test stops at a failed assertion.
class ScopedDataFolder {
 public:
  explicit ScopedDataFolder(const std::string& name)
      : path_(testing::TempDir() + name + "-" + std::to_string(getpid())) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    const char* before = std::getenv("COREFALL_DATA_DIR");
    previous_ = before ? before : "";
    setenv("COREFALL_DATA_DIR", path_.c_str(), 1);
  }
  ~ScopedDataFolder() {
    setenv("COREFALL_DATA_DIR", previous_.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScopedDataFolder(const ScopedDataFolder&) = delete;
  ScopedDataFolder& operator=(const ScopedDataFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_, previous_;
};

// A headless game of level 26 played by the bot for `frames` frames and stopped midway: it leaves
// its run kept in the data folder.
void KeepARun(int frames) {
  engine::ScopedTestContext ctx;
  Options o;
  o.headless = true;
  o.level = 26;
  o.autoplay = true;
  o.seed = 4;
  o.frames = frames;
  App app(o);
  ASSERT_EQ(app.Run(), 0);
}

TEST(DueFrames, CountsWholeLogicFramesOfRealTime) {
  const uint64_t f = 1'000'000;  // counter ticks a second
  struct Case {
    std::vector<uint64_t> elapsed;
    std::vector<int> due;
  };
  const std::vector<Case> cases = {
      {{f / 60, f / 60, f / 60}, {1, 1, 1}},
      // vsync jitter around one frame still counts one each time
      {{16'300, 17'000, 16'400, 16'950}, {1, 1, 1, 1}},
      // a 120 Hz display runs a logic frame every other render frame
      {{8'333, 8'334, 8'333, 8'334}, {0, 1, 0, 1}},
      {{f / 30 + 1}, {2}},
      {{0, 0}, {0, 0}},
      // a stall runs at most five frames and does not try to catch up afterwards
      {{f, f / 60}, {5, 1}},
      {{std::numeric_limits<uint64_t>::max() / 2}, {5}},
  };
  for (const Case& c : cases) {
    uint64_t carry = 0;
    for (size_t i = 0; i < c.elapsed.size(); ++i)
      EXPECT_EQ(App::DueFrames(c.elapsed[i], f, carry), c.due[i]) << "step " << i << " of case with " << c.elapsed[0];
  }
  // After the loop slept on input, the longest sleep's frames are all run, and a stall past it
  // is still clamped.
  {
    uint64_t carry = 0;
    const uint64_t slept = f * App::MaxIdleWaitMs / 1000;
    EXPECT_EQ(App::DueFrames(slept, f, carry, App::MaxFramesAfterIdle), App::MaxIdleWaitMs * 60 / 1000);
    EXPECT_GT(App::MaxFramesAfterIdle, App::MaxIdleWaitMs * 60 / 1000);
    carry = 0;
    EXPECT_EQ(App::DueFrames(2 * slept, f, carry, App::MaxFramesAfterIdle), App::MaxFramesAfterIdle);
  }
  // Over a long run the count follows real time exactly.
  uint64_t carry = 0;
  int total = 0;
  for (int i = 0; i < 1000; ++i) total += App::DueFrames(7'000, f, carry);
  EXPECT_EQ(total, 420);
}

TEST(SleepMs, SleepsUntilTheEarliestTimedEventAndNoLonger) {
  struct Case {
    double now;
    std::vector<double> due;
    int ms;
  };
  const std::vector<Case> cases = {
      {5, {-1, -1}, App::MaxIdleWaitMs},  // nothing timed: the longest sleep
      {5, {5.25, -1}, 250},               // a sequence's wait
      {5, {5.25, 5.125}, 125},            // something on screen changes sooner
      {5, {-1, 5 + App::MaxIdleWaitMs / 1000.0 + 2}, App::MaxIdleWaitMs},  // later than the longest sleep
      {5, {5.001, -1}, 0},                // too close to sleep for
      {5, {4.5, 6}, 0},                   // already due
  };
  for (const Case& c : cases) {
    const std::initializer_list<double> due = {c.due[0], c.due[1]};
    EXPECT_EQ(App::SleepMs(c.now, due), c.ms) << c.due[0] << " " << c.due[1];
  }
}

TEST(AppRun, HeadlessRunsTheAskedNumberOfLogicFrames) {
  engine::ScopedTestContext ctx;
  Options o;
  o.headless = true;
  o.frames = 90;
  o.scene = "demo";
  App app(o, DevScenes);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.logicFrames(), 90);
  EXPECT_EQ(engine::Ctx().clock.Frame(), 90);
  EXPECT_TRUE(engine::Ctx().headless);
  ASSERT_NE(engine::Ctx().scenes.Current(), nullptr);
  EXPECT_EQ(engine::Ctx().scenes.CurrentName(), "demo");
  // The pictures carry art even headless, under the names the game asks for.
  const engine::Sprite* s = engine::Ctx().resources.LoadSprite("ShapeElements/simple0");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->art);
}

TEST(AppRun, TheShippedGameHasNoDevelopmentScenes) {
  for (const char* scene : {"demo", "gallery", "big_board"}) {
    engine::ScopedTestContext ctx;
    Options o;
    o.headless = true;
    o.frames = 1;
    o.scene = scene;
    App app(o);
    EXPECT_EQ(app.Run(), 2) << scene;
  }
}

TEST(AppRun, AMissingLevelFileFailsTheStart) {
  engine::ScopedTestContext ctx;
  Options o;
  o.headless = true;
  o.frames = 1;
  o.levelsFile = "/nonexistent/levels.xml";
  App app(o);
  EXPECT_EQ(app.Run(), 1);
  EXPECT_EQ(app.logicFrames(), 0);
}

TEST(AppRun, TheLevelFileIsLoadedAsText) {
  engine::ScopedTestContext ctx;
  const std::string path = testing::TempDir() + "corefall_levels_test.xml";
  std::ofstream(path) << "<Levels></Levels>";
  Options o;
  o.levelsFile = path;
  std::string error;
  ASSERT_TRUE(LoadLevelText(o, &error)) << error;
  EXPECT_EQ(engine::Ctx().resources.LoadText("levels"), "<Levels></Levels>");
  std::remove(path.c_str());
}

// A screenshot read back through SDL2_image: its size, its pixels as RGBA and its bytes on disk.
struct Screenshot {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  std::string file;
};

Screenshot ReadScreenshot(const std::string& path) {
  Screenshot shot;
  std::ifstream in(path, std::ios::binary);
  shot.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return shot;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return shot;
  shot.w = rgba->w;
  shot.h = rgba->h;
  for (int y = 0; y < rgba->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
    shot.rgba.insert(shot.rgba.end(), row, row + static_cast<size_t>(rgba->w) * 4);
  }
  SDL_FreeSurface(rgba);
  return shot;
}

TEST(AppRun, WindowedOnTheDummyDriverDrawsAndSavesTheLastFrame) {
  engine::ScopedTestContext ctx;
  // The temporary folder is shared with every other copy of the tests running on the machine.
  const std::string shot = testing::TempDir() + "corefall_app_test_" + std::to_string(getpid()) + ".png";
  std::remove(shot.c_str());
  Options o;
  o.frames = 4;
  o.width = 270;
  o.height = 480;
  o.screenshot = shot;  // no --software: the dummy driver has no GL, so the choice is software
  App app(o);
  int focusLost = 0;
  app.onFocusLost = [&] { ++focusLost; };
  ASSERT_EQ(app.Run(), 0);
  EXPECT_EQ(engine::Ctx().log.Count("Renderer: software (the dummy video driver has no GL)"), 1u);
  EXPECT_EQ(std::getenv("XCOMPOSEFILE"), nullptr) << "the start-up's empty compose table stays its own";
  EXPECT_FALSE(engine::Ctx().log.Contains("No accelerated renderer"));
  EXPECT_EQ(app.renderFrames(), 4);
  EXPECT_GE(app.logicFrames(), 1);
  EXPECT_FALSE(engine::Ctx().headless);
  const Screenshot read = ReadScreenshot(shot);
  ASSERT_EQ(read.file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const int w = read.w, h = read.h;
  ASSERT_EQ(w, 270) << IMG_GetError();
  ASSERT_EQ(h, 480);
  const std::vector<uint8_t>& px = read.rgba;
  ASSERT_EQ(px.size(), size_t(w) * h * 4);
  // Compressed: far below the three bytes a pixel that the raw picture holds.
  EXPECT_LT(read.file.size(), size_t(w) * h * 3 / 4);
  // The demo board sits in the middle: many colours there, not one background.
  std::set<uint32_t> colours;
  for (int y = h / 3; y < 2 * h / 3; y += 3)
    for (int x = 0; x < w; x += 3) {
      const uint8_t* p = &px[(size_t(y) * w + x) * 4];
      colours.insert((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
    }
  EXPECT_GT(colours.size(), 50u);
  std::remove(shot.c_str());
}

// The pieces are drawn once at start without marks; a player's stored choice of marks draws them
// again with them, at start as in the settings.
TEST(AppRun, StoredRingMarksAreOnThePiecesFromTheStart) {
  auto pieceArtPaths = [](bool marks) {
    engine::ScopedTestContext ctx;
    Options o = SoftwareWindow(135, 240);
    App app(o);
    EXPECT_TRUE(app.Init());
    // A window that opens on the main screen makes the pieces' art with its second frame.
    EXPECT_TRUE(app.Frame());
    EXPECT_TRUE(app.Frame());
    const engine::Sprite* piece = engine::Ctx().resources.LoadSprite("ShapeElements/simple0");
    const size_t paths = piece && piece->art ? piece->art->paths.size() : 0;
    Assets::Scripts::SettingsController::SetRingMarks(marks);  // for the next start
    app.Shutdown();
    return paths;
  };
  pieceArtPaths(true);
  const size_t marked = pieceArtPaths(false);
  const size_t plain = pieceArtPaths(false);
  EXPECT_GT(plain, 0u);
  EXPECT_GT(marked, plain);
}

TEST(AppRun, AClickOnTheWindowPressesACanvasButton) {
  engine::ScopedTestContext ctx;
  Options o = SoftwareWindow(270, 480);
  o.scene = "demo";
  App app(o, DevScenes);
  ASSERT_TRUE(app.Init());
  ASSERT_TRUE(app.Frame());
  engine::Scene* scene = engine::Ctx().scenes.Current();
  GameObject* button = scene->Find("Canvas/Top panel/Pause button");
  ASSERT_NE(button, nullptr);
  const engine::UiBox box = engine::UiSystem::Rect(*button);
  auto push = [&](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(box.x + box.w / 2);
    e.button.y = static_cast<int>(480 - (box.y + box.h / 2));  // SDL counts from the top
    SDL_PushEvent(&e);
  };
  push(SDL_MOUSEBUTTONDOWN);
  for (int i = 0; i < 3 && app.logicFrames() < 3; ++i) app.Frame();
  push(SDL_MOUSEBUTTONUP);
  const int64_t before = app.logicFrames();
  for (int i = 0; i < 20 && app.logicFrames() < before + 2; ++i) app.Frame();
  EXPECT_EQ(button->Find("Label")->GetComponent<engine::UiText>()->text, "Resume");
  app.Shutdown();
}

TEST(AppRun, AContinuedRunCatchesUpOverShownFramesAndComesBackExactly) {
  // A run kept by a headless game stopped midway, in a data folder of this test's own.
  const ScopedDataFolder data("corefall-continue");
  std::optional<RunJournal> kept;
  ASSERT_NO_FATAL_FAILURE(KeepARun(9000));
  {
    engine::ScopedTestContext ctx;
    Options o = SoftwareWindow(270, 480);
    o.continueRun = true;
    App app(o);
    ASSERT_TRUE(app.Init());
    kept = journal::RunStore::Pending();
    ASSERT_TRUE(kept);
    ASSERT_GT(kept->landings, 20);
    JournalSession& session = JournalSession::Get();
    // Slices far under the game's own, so that a fast machine still spreads this short run over
    // several frames.
    session.SetCatchUpBudget(0.004);
    int shownWhileCatchingUp = 0;
    for (int i = 0; i < 20000; ++i) {
      ASSERT_TRUE(app.Frame());
      if (!session.CatchingUp()) {
        if (shownWhileCatchingUp > 0) break;
        continue;
      }
      ++shownWhileCatchingUp;
      // The window loses focus midway (a call, the home button): the catch-up goes on unchanged.
      app.onFocusLost();
      app.onFocusGained();
    }
    EXPECT_GE(shownWhileCatchingUp, 2) << "the catch-up was not spread over frames";
    GameController* c = nullptr;
    for (const auto& root : engine::Ctx().scenes.Current()->roots())
      if (!c) c = root->GetComponentInChildren<GameController>();
    ASSERT_NE(c, nullptr);
    // Back where the run was kept (a divergence would have logged an error), and paused for the
    // player.
    c->SyncJournal();
    EXPECT_EQ(c->m_journal.landings, kept->landings);
    EXPECT_EQ(c->JournalBoardHash(), [&] {
      for (auto it = kept->events.rbegin(); it != kept->events.rend(); ++it)
        if (it->action == JournalAction::Landing) return it->boardHash;
      return 0u;
    }());
    EXPECT_TRUE(c->m_pause);
    app.Shutdown();
  }
}

// A second copy started on the same saves while the first plays must not offer the first copy's
// live run: continuing would play it twice, ending it would record it as lost. Started alone, the
// game offers it.
TEST(AppRun, AKeptRunIsNotOfferedWhileAnotherCopyUsesTheSaves) {
  const ScopedDataFolder data("corefall-two-copies");
  ASSERT_NO_FATAL_FAILURE(KeepARun(1200));
  auto offered = [] {
    engine::Scene* scene = engine::Ctx().scenes.Current();
    return scene && scene->Find("ResumeCanvas") != nullptr;
  };
  for (const bool otherCopy : {true, false}) {
    SCOPED_TRACE(otherCopy ? "another copy runs" : "alone");
    engine::ScopedTestContext ctx;
    std::optional<engine::SqliteStore> other;
    if (otherCopy) {
      engine::ExpectLoggedErrors("another running copy of the game uses");
      other.emplace(data.path() + "/corefall.db");
    }
    Options o = SoftwareWindow(270, 480);
    App app(o);
    ASSERT_TRUE(app.Init());
    ASSERT_TRUE(app.Frame());
    EXPECT_EQ(offered(), !otherCopy);
    EXPECT_TRUE(journal::RunStore::Pending()) << "the kept run must stay kept";
    app.Shutdown();
  }
}

TEST(AppRun, AnUnwritableScreenshotFailsTheRun) {
  engine::ScopedTestContext ctx;
  Options o = SoftwareWindow(100, 160);
  o.frames = 1;
  o.screenshot = "/nonexistent-dir/shot.png";
  App app(o);
  EXPECT_EQ(app.Run(), 1);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// Level authoring from the command line: scripted clicks on two cells of level 12, fed to the
// front end's own input path, come out on standard output and at the end of the data folder's
// file, after what was there before.
TEST(AppRun, BuildModeClicksPrintTheirLinesAndAppendThemToTheDataFolder) {
  engine::ScopedTestContext ctx;
  const std::filesystem::path file = std::filesystem::path(engine::ResolveDataDir()) / "level_changes.txt";
  std::ofstream(file, std::ios::trunc) << "<!-- an earlier session -->\n";
  Options o;
  o.headless = true;
  o.buildMode = true;
  o.level = 12;
  App app(o);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(app.Init());
  ASSERT_TRUE(app.Frame());  // the level starts: the board is laid out
  engine::Scene* scene = engine::Ctx().scenes.Current();
  engine::GameObject* boardObject = scene->Find("Board");
  ASSERT_NE(boardObject, nullptr);
  engine::Camera* camera = scene->mainCamera;
  const engine::Screen screen = engine::Ctx().screen;
  app.input().SetSizes(screen.width, screen.height, screen.width, screen.height);
  auto click = [&](CellTransform cell) {
    const engine::Vector3 s = camera->WorldToScreenPoint(cell.ToWorldCoordinates(boardObject->transform().position()));
    for (const Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<int>(std::lround(s.x));
      e.button.y = static_cast<int>(std::lround(screen.height - s.y));  // SDL counts from the top
      app.input().Handle(e);
      ASSERT_TRUE(app.Frame());
    }
  };
  click({2, -3});
  click({-4, 1});
  click({2, -3});
  app.Shutdown();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string lines = "<LevelElementChangeInfo X=\"2\" Y=\"-3\" />\n<LevelElementChangeInfo X=\"-4\" Y=\"1\" />\n"
                            "<LevelElementChangeInfo X=\"2\" Y=\"-3\" />\n";
  EXPECT_NE(out.find("appended to " + file.string()), std::string::npos) << out;
  EXPECT_NE(out.find("<!-- level 12 -->\n"), std::string::npos) << out;
  EXPECT_NE(out.find(lines), std::string::npos) << out;
  std::ifstream in(file);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, "<!-- an earlier session -->\n<!-- level 12 -->\n" + lines);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// The game readies its videos at start: one asked for on the map before any level has started
// plays, and has one outcome (it used to report "Ad not ready" and then its completion).
TEST(AppRun, AVideoOnTheMapBeforeAnyLevelPlaysWithOneOutcome) {
  engine::ScopedTestContext ctx;
  Options o;
  o.headless = true;
  o.scene = "level_simple_select";
  App app(o);
  ASSERT_TRUE(app.Init());
  ASSERT_TRUE(app.Frame());
  auto recording = std::make_unique<engine::RecordingAnalytics>();
  engine::RecordingAnalytics& events = *recording;
  engine::Ctx().services.analytics = std::move(recording);
  const float energyBefore = engine::Ctx().store->GetFloat("energyLeft", -1);
  engine::Ctx().store->SetFloat("energyLeft", 4);
  engine::GameObject* video = engine::Ctx().scenes.Current()->Find("Canvas/Frame/EnergyPanel/Panel/VideoButton");
  ASSERT_NE(video, nullptr);
  video->GetComponent<engine::UiButton>()->Click();
  for (int i = 0; i < 6 * 60; ++i) ASSERT_TRUE(app.Frame());
  std::vector<std::string> names;
  for (const auto& r : events.records)
    if (r.name.rfind("Ad", 0) == 0) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"AdStart", "AdComplete"}));
  EXPECT_FLOAT_EQ(engine::Ctx().store->GetFloat("energyLeft", -1), 14);
  engine::Ctx().store->SetFloat("energyLeft", energyBefore);  // the next tests start where this one did
  app.Shutdown();
}

}  // namespace
}  // namespace app
