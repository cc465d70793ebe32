// The SDL2 front end: window, renderer, input and sound around the engine's fixed logic frames.
// The main loop is one call per frame (Frame), so a browser can drive it as well.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine/input.h"
#include "engine/object.h"

class Autoplayer;

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace app {

class Renderer;
class SdlAudio;

// Turns SDL events into the engine's per-frame input. Kept apart from the window so that a test
// can feed it events.
class InputMapper {
 public:
  static constexpr int MouseFingerId = 100;  // the left button acts as this finger

  // Window size in points and drawable size in pixels (they differ on high-DPI screens).
  void SetSizes(int windowW, int windowH, int pixelW, int pixelH);
  void Handle(const SDL_Event& e);
  // Writes the pending events into `input` for one logic frame. Key and button presses go to the
  // first frame of a batch only; touches that began and ended between two frames end on the next.
  void Apply(engine::Input& input);
  bool HasPending() const;
  // Lifts every finger as canceled (the window lost focus).
  void CancelAll();

 private:
  struct Finger {
    int id;
    engine::TouchPhase phase;
    engine::Vector2 position, delta;
    bool endPending = false;  // lifted before the game saw it begin
    bool canceled = false;
  };
  int FingerIdFor(int64_t sdlFinger);
  Finger* FindFinger(int id);
  void Press(int id, engine::Vector2 p);
  void Move(int id, engine::Vector2 p);
  void Lift(int id, engine::Vector2 p, bool canceled);
  engine::Vector2 FromWindow(float x, float y) const;

  std::vector<Finger> fingers_;
  std::map<int64_t, int> sdlFingers_;
  struct KeyEvent {
    engine::Key key;
    bool down;
  };
  std::vector<KeyEvent> keys_;
  struct ButtonEvent {
    int button;
    bool down;
  };
  std::vector<ButtonEvent> buttons_;
  float wheel_ = 0;
  engine::Vector2 mouse_;
  int windowW_ = 1, windowH_ = 1, pixelW_ = 1, pixelH_ = 1;
};

class App {
 public:
  explicit App(Options options);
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

  int renderFrames() const { return renderFrames_; }
  int64_t logicFrames() const { return logicFrames_; }
  int exitCode() const { return exitCode_; }
  Renderer* renderer() const { return renderer_.get(); }
  // Mean and worst time of drawing and presenting one frame, in milliseconds.
  double meanFrameMs() const { return renderFrames_ ? totalFrameMs_ / renderFrames_ : 0; }
  double worstFrameMs() const { return worstFrameMs_; }
  int drawnFrames() const { return drawnFrames_; }
  // {"frames":N,"drawn":D,"median_ms":..,"p99_ms":..,"fps":..}: time per frame spent in update and
  // draw, not in the wait for the display; printed on exit with --frame-stats.
  std::string FrameStatsJson() const;

  // How many logic frames a render frame runs, from real time: counts whole frames of 1/60 s
  // in counter ticks, absorbs vsync jitter, and clamps after a stall. `carry` holds the rest.
  static int DueFrames(uint64_t elapsedTicks, uint64_t ticksPerSecond, uint64_t& carry);
  static constexpr int MaxFramesPerRender = 5;

 private:
  bool InitWindow();
  void SetWindowIcon();
  bool HeadlessFrame();
  void PollEvents();
  void RunLogicFrame();
  // --autoplay: the bot acts on the game scene's controller before each logic frame.
  void AutoplayStep();
  void UpdateScreen();
  bool TakeScreenshot();

  Options options_;
  bool initialized_ = false;
  bool quit_ = false;
  bool sdlVideo_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<SdlAudio> audio_;
  InputMapper input_;
  uint64_t lastCounter_ = 0, carry_ = 0, lastPresent_ = 0;
  int renderFrames_ = 0;
  int64_t logicFrames_ = 0;
  bool screenshotTaken_ = false;
  int exitCode_ = 0;
  std::shared_ptr<Autoplayer> autoplayer_;
  engine::Ref<engine::GameObject> autoplayerFor_;
  double totalFrameMs_ = 0, worstFrameMs_ = 0;
  uint64_t lastSignature_ = 0;
  bool forceRedraw_ = true;
  int framesSinceDraw_ = 0;
  int drawnFrames_ = 0;
  std::vector<float> workMs_;
  uint64_t firstFrame_ = 0, lastFrame_ = 0;
};

// Reads the level file named by the options (or the shipped one) into the resources as "levels".
// False, with a reason, when a named file cannot be read.
bool LoadLevelText(const Options& options, std::string* error);

}  // namespace app
