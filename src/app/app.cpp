// The front end's main loop: set-up, then one call per render frame.
#include "app/app.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <cstdio>
#include <random>

#include "app/crash_report.h"
#include "app/journal_session.h"
#include "app/level_text.h"
#include "app/renderer.h"
#include "app/sdl_audio.h"
#include "app/shutdown_signals.h"
#include "app/system_allocations.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "play/autoplayer.h"
#include "play/bombs_left_to_use.h"
#include "play/build_info.h"
#include "play/game_controller.h"
#include "presentation/art_catalog.h"
#include "presentation/settings_logic.h"
#include "services/scene_navigator.h"
#include "services/settings_controller.h"
#include "presentation/picture_names.h"
#include "presentation/sound_catalog.h"
#include "scenes/ui_kit.h"

namespace app {

int App::DueFrames(uint64_t elapsedTicks, uint64_t ticksPerSecond, uint64_t& carry, int maxFrames) {
  if (ticksPerSecond == 0) return 1;
  // Work in ticks times the logic rate, so a frame is exactly `ticksPerSecond` units.
  const uint64_t fps = engine::FrameClock::FramesPerSecond;
  const uint64_t cap = ticksPerSecond * (static_cast<uint64_t>(maxFrames) + 1);
  uint64_t scaled = elapsedTicks >= cap ? cap * fps : elapsedTicks * fps;
  // A display at (nearly) the logic rate presents at slightly uneven times; within 3% of a frame,
  // count exactly one, so that vsync jitter does not alternate between zero and two.
  const uint64_t slack = ticksPerSecond * 3 / 100;
  if (scaled + slack >= ticksPerSecond && scaled <= ticksPerSecond + slack) scaled = ticksPerSecond;
  carry += scaled;
  uint64_t frames = carry / ticksPerSecond;
  carry %= ticksPerSecond;
  if (frames > static_cast<uint64_t>(maxFrames)) {
    // After a stall the game goes on from now instead of racing to catch up.
    frames = static_cast<uint64_t>(maxFrames);
    carry = 0;
  }
  return static_cast<int>(frames);
}

App::App(Options options, SceneRegistrar extraScenes)
    : options_(std::move(options)), extraScenes_(std::move(extraScenes)) {}

App::~App() { Shutdown(); }

int App::Run() {
  if (!Init()) {
    Shutdown();
    return exitCode_;
  }
  while (Frame()) {
  }
  Shutdown();
  return exitCode_;
}

bool App::Init() {
  engine::Context& ctx = engine::Ctx();
  std::string error;
  if (!LoadLevelText(options_, &error)) {
    std::fprintf(stderr, "corefall: %s\n", error.c_str());
    exitCode_ = 1;
    return false;
  }
  JournalSession& journal = JournalSession::Get();
  // In a window a continued run catches up a slice a shown frame, with its plate; headless at once.
  journal.SetCatchUpBudget(options_.headless ? 0 : CatchUpSliceSeconds);
  if (!journal.Begin(options_, &error)) {
    std::fprintf(stderr, "corefall: %s\n", error.c_str());
    exitCode_ = 1;
    return false;
  }
  if (const RunJournal* j = journal.ReplayJournal()) options_.level = j->levelId;
  if (options_.seed) {
    ctx.random.Seed(*options_.seed);
  } else {
    const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    ctx.random.Seed(now ^ std::random_device{}());
  }
  ctx.headless = options_.headless;
  InstallShutdownSignals();
  if (options_.headless) {
    ctx.screen.width = options_.width;
    ctx.screen.height = options_.height;
  } else if (!InitWindow()) {
    exitCode_ = 1;
    return false;
  }
  RegisterPictureNames(ctx.resources);
  // The main screen shows none of the catalogue's pictures (it makes its own): a window that opens
  // on it gets them with the frame after its first, the earliest any other screen can be drawn.
  const bool mainScreenFirst = options_.scene.empty() && options_.level < 0 && !options_.continueRun;
  if (options_.headless || !mainScreenFirst) {
    art::RegisterArt(ctx.resources);
    artMade_ = true;
#ifndef __EMSCRIPTEN__
    if (window_) SetWindowIcon();
#endif
  }
  const SetupResult setup = SetupGame(options_, extraScenes_);
  if (!setup.ok()) {
    std::fprintf(stderr, "corefall: %s\n", setup.error.c_str());
    exitCode_ = setup.exitCode;
    return false;
  }
  if (const RunJournal* j = journal.ReplayJournal()) {
    // The run's float timers read the frame clock's absolute time: it starts on its own frame.
    ctx.clock.Reset();
    ctx.clock.Advance(std::max<int64_t>(j->startFrame - 1, 0));
  }
  // The store is open now: the player's choice of ring marks redraws the pieces (drawn above
  // without them, so only a choice of marks draws them again).
  if (artMade_ && Assets::Scripts::SettingsController::RingMarks())
    Assets::Scripts::SettingsScene::SettingsLogic::ApplyRingMarks();
  InstallCrashReport(ctx.dataDir);
  if (const char* at = std::getenv("COREFALL_CRASH_AT_FRAME"); at && *at) {
    // A tester's aid: crash at a logic frame ("N": a fault, "throw:N": an unhandled exception).
    const std::string text = at;
    crashThrows_ = text.rfind("throw:", 0) == 0;
    crashAtFrame_ = std::atoll(text.c_str() + (crashThrows_ ? 6 : 0));
  }
  onFocusLost = [] { PauseGameForBackground(); };
  onFocusGained = [] { ResumeAfterBackground(); };
  if (!ctx.scenes.Current()) ctx.log.Error("No scene was loaded at start-up");
  initialized_ = true;
  return true;
}

bool App::Frame() {
  if (!initialized_ || quit_) return false;
  if (options_.headless) return HeadlessFrame();

  if (!artMade_ && (stats_.drawn > 0 || !OnMainScreen())) MakeArt();
  if (!soundsMade_ && stats_.drawn > 0) {
    // The effects are synthesised in the frame after the first drawn one, where the player sees
    // the game instead of an empty window (a browser shows a frame only once its frame function
    // has returned). An effect of the very first frame is not heard.
    sound::RegisterSounds(engine::Ctx().resources, true);
    soundsMade_ = true;
  }

  PollEvents();
  if (ShutdownRequested()) quit_ = true;
  UpdateScreen();
  const uint64_t now = SDL_GetPerformanceCounter();
  const int due = RunDueLogicFrames(now);
  if (WindowHidden()) return HiddenFrame();
  // After a sleep on input the frames slept through count as frames, so that --frames keeps
  // meaning a length of time.
  stats_.frames += idleWaited_ ? std::max(1, due) : 1;
  const bool last = IsLastFrame();
  // Drawn frames are measured from their logic to the end of the present; the first frame, which
  // rasterises every picture, is start-up, and a screenshot's read-back is no frame's work.
  if (DrawIfChanged(last) && options_.frameStats && stats_.frames > 1 && !(last && !options_.screenshot.empty()))
    stats_.drawnMs.push_back(
        static_cast<float>(1000.0 * static_cast<double>(SDL_GetPerformanceCounter() - now) / SDL_GetPerformanceFrequency()));
  WaitForNextFrame();
  if (last) quit_ = true;
  return !quit_;
}

bool App::OnMainScreen() {
  const engine::Scene* scene = engine::Ctx().scenes.Current();
  return scene && scene->name() == SceneNavigator::MainScreenScene;
}

void App::MakeArt() {
  art::RegisterArt(engine::Ctx().resources, {.ringMarks = Assets::Scripts::SettingsController::RingMarks()});
  artMade_ = true;
#ifndef __EMSCRIPTEN__
  // A page has the icons of its manifest.
  if (window_) SetWindowIcon();
#endif
}

bool App::HeadlessFrame() {
  RunLogicFrame();
  ++stats_.frames;
  if (ShutdownRequested()) quit_ = true;
  if (options_.frames > 0 && logicFrames_ >= options_.frames) quit_ = true;
  // Headless, a recorded run ends the program with its line.
  if (!options_.record.empty() && JournalSession::Get().LineDone()) quit_ = true;
  if (engine::Ctx().services.platform && engine::Ctx().services.platform->QuitRequested()) quit_ = true;
  return !quit_;
}

int App::RunDueLogicFrames(uint64_t now) {
  if (stats_.frames == 0) {
    stats_.firstTick = now;
    stats_.firstCpuSeconds = FrameStats::ProcessCpuSeconds();
  }
  // The first frame starts the scene; later ones follow real time.
  // After a sleep on input the frames slept through are owed in full.
  int due = stats_.frames == 0 ? 1
                               : DueFrames(now - lastCounter_, SDL_GetPerformanceFrequency(), carry_,
                                           idleWaited_ ? MaxFramesAfterIdle : MaxFramesPerRender);
  if (JournalSession::Get().Replaying()) due *= options_.speed;
  lastCounter_ = now;
  for (int i = 0; i < due; ++i) {
    RunLogicFrame();
    // One slice of a catch-up a shown frame, so that its plate moves.
    if (JournalSession::Get().CatchingUp()) break;
  }
  return due;
}

void App::RunLogicFrame() {
  JournalSession& journal = JournalSession::Get();
  // A replay takes its actions from the journal alone.
  if (!journal.Replaying()) input_.Apply(engine::Ctx().input);
  if (options_.autoplay && !journal.CatchingUp()) AutoplayStep();
  journal.BeforeLogicFrame();
  // A continued run catching up over several shown frames takes whole frames until it is back.
  if (journal.CatchingUp()) return;
  if (crashAtFrame_ > 0 && logicFrames_ == crashAtFrame_) {
    if (crashThrows_) throw std::runtime_error("a crash asked for by COREFALL_CRASH_AT_FRAME");
    std::raise(SIGSEGV);
  }
  engine::Engine::RunFrame();
  journal.AfterLogicFrame();
  ++logicFrames_;
}

void App::AutoplayStep() {
  if (!autoplayerFor_) {
    autoplayer_.reset();
    engine::Scene* scene = engine::Ctx().scenes.Current();
    if (!scene) return;
    GameController* controller = nullptr;
    BombsLeftToUse* bombs = nullptr;
    for (const auto& root : scene->roots()) {
      if (!controller) controller = root->GetComponentInChildren<GameController>();
      if (!bombs) bombs = root->GetComponentInChildren<BombsLeftToUse>();
    }
    if (!controller) return;
    autoplayer_ = std::make_shared<Autoplayer>(*controller, bombs);
    autoplayerFor_ = controller->gameObject();
  }
  // A continued run waits paused for its player: the bot takes the countdown as one would.
  if (JournalSession::Get().TakeJustContinued())
    if (auto* controller = autoplayerFor_ ? autoplayerFor_->GetComponent<GameController>() : nullptr;
        controller && controller->m_pause)
      controller->SwitchPause(true);
  autoplayer_->Step();
}

bool App::HiddenFrame() {
  // Nothing to show: keep the logic going at its pace without drawing.
  ++stats_.frames;
  if (options_.frames > 0 && stats_.frames >= options_.frames) quit_ = true;
  SDL_Delay(1000 / engine::FrameClock::FramesPerSecond);
  return !quit_;
}

engine::Scene* App::CatchUpPlate(double progress) {
  namespace theme = ui_kit::theme;
  if (!catchUpPlate_) {
    // A scene of its own, never run: only drawn, and only while a continued run catches up.
    catchUpPlate_ = std::make_unique<engine::Scene>("CatchUpPlate");
    engine::GameObject* canvas = ui_kit::MakeCanvas(*catchUpPlate_, "CatchUpCanvas", false);
    auto* dim = canvas->AddComponent<engine::UiImage>();
    dim->color = theme::Background.WithAlpha(0.6f);
    dim->raycastTarget = false;
    engine::GameObject* panel = ui_kit::MakePanel(canvas, "Plate", {{0.5f, 0.5f}, {0, 0}, {760, 260}});
    catchUpText_ = ui_kit::MakeLabel(panel, "Text", {{0.5f, 0.5f}, {0, 0}, {700, 120}}, "", 64, theme::Text,
                                     engine::TextAlign::Center, true);
  }
  catchUpText_->text = "Catching up\u2026 " + std::to_string(static_cast<int>(progress * 100)) + "%";
  return catchUpPlate_.get();
}

bool App::IsLastFrame() const {
  return quit_ || (options_.frames > 0 && stats_.frames >= options_.frames) ||
         (engine::Ctx().services.platform && engine::Ctx().services.platform->QuitRequested());
}

bool App::DrawIfChanged(bool last) {
  // An unchanged screen (a paused game, an idle menu) is not drawn again: the window keeps
  // what it shows (the system asks for a redraw when it lost it), and a phone keeps its battery.
  auto scenes = engine::Engine::LiveScenes();
  // The catch-up's plate goes over everything (the first scene's canvas is drawn last).
  if (JournalSession::Get().CatchingUp()) scenes.insert(scenes.begin(), CatchUpPlate(JournalSession::Get().CatchUpProgress()));
  const uint64_t signature = Renderer::Signature(scenes);
  if (signature == lastSignature_ && !forceRedraw_ && !last) {
    ++framesSinceDraw_;
    return false;
  }
  framesSinceDraw_ = 0;
  if (!artMade_ && !OnMainScreen()) MakeArt();
  // A resized or exposed window may have lost what it showed.
  if (forceRedraw_) renderer_->Invalidate();
  if (renderer_->software()) renderer_->SetTarget(SDL_GetWindowSurface(window_));
  renderer_->Draw(scenes);
  if (last && !options_.screenshot.empty()) TakeScreenshot();
  Present();
  lastSignature_ = signature;
  forceRedraw_ = false;
  ++stats_.drawn;
  return true;
}

int App::IdleWaitMs() const {
  const engine::Context& c = engine::Ctx();
  if (framesSinceDraw_ < IdleAfterFrames || forceRedraw_ || options_.autoplay) return 0;
  if (input_.HasPending() || c.input.AnyHeld() || c.scenes.HasPendingLoad()) return 0;
  // Sequences that wait on time, and whatever changes on screen by the clock alone, say when.
  return SleepMs(c.clock.Time(), {c.sequences.NextTimedWait(), c.clock.NextWake()});
}

int App::SleepMs(double now, std::initializer_list<double> due) {
  double ms = MaxIdleWaitMs;
  for (const double at : due)
    if (at >= 0) ms = std::min(ms, (at - now) * 1000.0);
  return ms >= 2 ? static_cast<int>(ms) : 0;
}

void App::WaitForNextFrame() {
  idleWaited_ = false;
#ifndef __EMSCRIPTEN__  // the browser paces frames itself
  if (const int idleMs = IdleWaitMs(); idleMs > 0) {
    // Nothing moves: sleep until input comes or the next timed event is due. The frames slept
    // through run when the loop wakes, so the game's clock keeps real time.
    const SystemAllocations quiet;
    SDL_WaitEventTimeout(nullptr, idleMs);
    idleWaited_ = true;
  } else {
    // At most 60 frames a second, also on fast displays or without vsync.
    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t frameTicks = freq / engine::FrameClock::FramesPerSecond;
    const uint64_t since = SDL_GetPerformanceCounter() - lastPresent_;
    if (since + freq / 500 < frameTicks) SDL_Delay(static_cast<Uint32>((frameTicks - since) * 1000 / freq));
  }
#endif
  lastPresent_ = SDL_GetPerformanceCounter();
  // The first frame rasterised every picture; that time is not owed to the game as logic frames.
  if (stats_.frames == 1) lastCounter_ = lastPresent_;
  stats_.lastTick = lastPresent_;
  if (options_.frameStats) stats_.lastCpuSeconds = FrameStats::ProcessCpuSeconds();
}

std::string App::FrameStatsJson() const { return stats_.Json(SDL_GetPerformanceFrequency()); }

void App::Shutdown() {
  if (initialized_) JournalSession::Get().OnQuit();
  if (initialized_ && options_.frameStats && !options_.headless) std::printf("%s\n", FrameStatsJson().c_str());
  // A run that ended before its last frame still leaves the screenshot it was asked for.
  if (initialized_ && renderer_ && !options_.screenshot.empty() && !screenshotTaken_) {
    renderer_->Invalidate();
    if (renderer_->software()) renderer_->SetTarget(SDL_GetWindowSurface(window_));
    renderer_->Draw(engine::Engine::LiveScenes());
    TakeScreenshot();
  }
  // A normal end closes the save file and the local leaderboards in it (every write is on disk
  // already); anything that still writes while the process winds down goes to memory.
  if (initialized_) {
    engine::Ctx().store = std::make_unique<engine::MemoryStore>();
    engine::Ctx().services.gameServices = std::make_unique<engine::OfflineGameServices>();
  }
  initialized_ = false;
  if (audio_ && engine::Ctx().audio.backend() == audio_.get()) engine::Ctx().audio.SetBackend(nullptr);
  audio_.reset();
  renderer_.reset();
  CloseWindow();
}

int RunProgram(const std::vector<std::string>& args, SceneRegistrar extraScenes) {
  const ParseResult parsed = ParseOptions(args);
  if (!parsed.ok()) {
    std::fprintf(stderr, "corefall: %s\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::printf("corefall %s\n", corefall::GameVersion().c_str());
    return 0;
  }
  if (!parsed.options.replay.empty() && parsed.options.headless) return ReplayHeadless(parsed.options);
  App game(parsed.options, std::move(extraScenes));
  return game.Run();
}

}  // namespace app
