// The SDL2 front end: window, renderer, input and sound around the engine's fixed logic frames.
// The main loop is one call per frame (Frame), so a browser can drive it as well.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_stats.h"
#include "app/game_setup.h"
#include "app/input_mapper.h"
#include "app/options.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "engine/ui.h"

class Autoplayer;

struct SDL_Window;
struct SDL_Renderer;

namespace app {

class Renderer;
class SdlAudio;

class App {
 public:
  // `extraScenes` registers scenes beyond the game's own (the development build's).
  explicit App(Options options, SceneRegistrar extraScenes = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Sets up SDL, the game and the first scene, runs until quit, and tears down. Returns the exit
  // status (0, or 1 when the window could not be made or the screenshot not written).
  int Run();

  // Pieces of Run, for a browser's main loop and for tests.
  bool Init();
  // Runs one render frame: events, due logic frames, drawing, presenting. False when done.
  bool Frame();
  void Shutdown();

  // Called when the window loses or regains focus (the game pauses through it).
  std::function<void()> onFocusLost;
  std::function<void()> onFocusGained;

  int renderFrames() const { return stats_.frames; }
  int64_t logicFrames() const { return logicFrames_; }
  int exitCode() const { return exitCode_; }
  Renderer* renderer() const { return renderer_.get(); }
  SDL_Window* window() const { return window_; }
  // Where SDL events become the engine's input: a test feeds it events (also headless).
  InputMapper& input() { return input_; }
  const FrameStats& stats() const { return stats_; }
  // The figures printed on exit with --frame-stats: drawn frames' time from their logic to the end
  // of their present, frames skipped as unchanged, and the process's CPU time per second.
  std::string FrameStatsJson() const;

  // How many logic frames a render frame runs, from real time: counts whole frames of 1/60 s
  // in counter ticks, absorbs vsync jitter, and clamps at `maxFrames` after a stall. `carry`
  // holds the rest.
  static int DueFrames(uint64_t elapsedTicks, uint64_t ticksPerSecond, uint64_t& carry,
                       int maxFrames = MaxFramesPerRender);
  static constexpr int MaxFramesPerRender = 5;
  // A screen left unchanged this many frames lets the loop sleep on input between frames, at
  // most this long at a time; the frames slept through run on waking (up to MaxFramesAfterIdle,
  // more than the longest sleep holds, so no game time is dropped).
  static constexpr int IdleAfterFrames = 10;
  // Long: a paused level's main thread costs mostly its wakes (a scene hash each), and whatever
  // changes by the clock alone asks for its own wake.
  static constexpr int MaxIdleWaitMs = 4000;
  // How long a sleep on input may last at `now`: up to the earliest of `due` (frame-clock times
  // at which something happens; negative ones are none), at most MaxIdleWaitMs, and 0 when that
  // is too short to be worth a sleep.
  static int SleepMs(double now, std::initializer_list<double> due);
  static constexpr int MaxFramesAfterIdle = MaxIdleWaitMs * 60 / 1000 + 2;
  // Real time a continued run's catch-up may take of one shown frame in a window.
  static constexpr double CatchUpSliceSeconds = 0.012;

 private:
  // The window side (app_window.cpp).
  bool InitWindow();
  WindowSize WindowSizeForDisplay() const;
  void SetWindowIcon();
  void UpdateScreen();
  void PollEvents();
  bool WindowHidden() const;
  void Present();
  bool TakeScreenshot();
  void CloseWindow();

  // The loop's steps (app.cpp).
  bool HeadlessFrame();
  int RunDueLogicFrames(uint64_t now);
  void RunLogicFrame();
  // --autoplay: the bot acts on the game scene's controller before each logic frame.
  void AutoplayStep();
  bool HiddenFrame();
  bool IsLastFrame() const;
  // Draws and presents the frame unless the screen is unchanged; true when it drew.
  bool DrawIfChanged(bool last);
  // Registers the catalogue's art (ring marks as the player chose them) and, on a desktop, the
  // window's icon drawn from it.
  void MakeArt();
  static bool OnMainScreen();
  // Milliseconds the loop may sleep on input now: nothing changed on screen for a while, no input
  // is pending or held, and no sequence waits on time sooner. 0 when it keeps its pace.
  int IdleWaitMs() const;
  void WaitForNextFrame();

  Options options_;
  SceneRegistrar extraScenes_;
  bool initialized_ = false;
  bool quit_ = false;
  bool sdlVideo_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<SdlAudio> audio_;
  InputMapper input_;
  uint64_t lastCounter_ = 0, carry_ = 0, lastPresent_ = 0;
  int64_t logicFrames_ = 0;
  bool screenshotTaken_ = false;
  int exitCode_ = 0;
  std::shared_ptr<Autoplayer> autoplayer_;
  engine::Ref<engine::GameObject> autoplayerFor_;
  uint64_t lastSignature_ = 0;
  bool soundsMade_ = false;
  bool artMade_ = false;
  bool forceRedraw_ = true;
  int framesSinceDraw_ = 0;
  bool idleWaited_ = false;  // the last frame ended in a sleep on input
  FrameStats stats_;
  int64_t crashAtFrame_ = 0;  // COREFALL_CRASH_AT_FRAME
  bool crashThrows_ = false;
  // The "Catching up… N%" plate over a continued run's catch-up.
  engine::Scene* CatchUpPlate(double progress);
  std::unique_ptr<engine::Scene> catchUpPlate_;
  engine::UiText* catchUpText_ = nullptr;
};

// The program: parses the command line (without the program's name), then prints the help or
// the version, or runs the game. Returns the exit status.
int RunProgram(const std::vector<std::string>& args, SceneRegistrar extraScenes = {});

}  // namespace app
