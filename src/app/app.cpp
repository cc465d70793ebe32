// The front end's window, main loop and input mapping.
#include "app/app.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "app/art_raster.h"
#include "app/game_setup.h"
#include "app/png_writer.h"
#include "app/renderer.h"
#include "app/sdl_audio.h"
#include "app/shutdown_signals.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "play/autoplayer.h"
#include "play/bombs_left_to_use.h"
#include "play/game_controller.h"
#include "presentation/art_catalog.h"
#include "presentation/picture_names.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define COREFALL_LSAN 1
#endif

namespace app {

namespace {
// System libraries behind a real display (D-Bus, X11, Mesa) keep allocations for the life of the
// process and unload before the leak check can name them; what they allocate during set-up and
// tear-down is not ours to report.
struct SystemAllocations {
#ifdef COREFALL_LSAN
  SystemAllocations() { __lsan_disable(); }
  ~SystemAllocations() { __lsan_enable(); }
#else
  SystemAllocations() {}
  ~SystemAllocations() {}
#endif
  SystemAllocations(const SystemAllocations&) = delete;
  SystemAllocations& operator=(const SystemAllocations&) = delete;
};
}  // namespace

using engine::Key;
using engine::TouchPhase;
using engine::Vector2;

// Input ---------------------------------------------------------------------------------------------

namespace {

std::optional<Key> MapKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_a: return Key::A;
    case SDLK_b: return Key::B;
    case SDLK_d: return Key::D;
    case SDLK_e: return Key::E;
    case SDLK_p: return Key::P;
    case SDLK_q: return Key::Q;
    case SDLK_r: return Key::R;
    case SDLK_s: return Key::S;
    case SDLK_w: return Key::W;
    case SDLK_x: return Key::X;
    case SDLK_z: return Key::Z;
    case SDLK_F1: return Key::F1;
    case SDLK_F2: return Key::F2;
    case SDLK_F3: return Key::F3;
    case SDLK_F4: return Key::F4;
    case SDLK_F5: return Key::F5;
    default: return std::nullopt;
  }
}

int MapButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

}  // namespace

void InputMapper::SetSizes(int windowW, int windowH, int pixelW, int pixelH) {
  windowW_ = std::max(1, windowW);
  windowH_ = std::max(1, windowH);
  pixelW_ = std::max(1, pixelW);
  pixelH_ = std::max(1, pixelH);
}

Vector2 InputMapper::FromWindow(float x, float y) const {
  return {x * pixelW_ / windowW_, pixelH_ - y * pixelH_ / windowH_};
}

int InputMapper::FingerIdFor(int64_t sdlFinger) {
  if (auto it = sdlFingers_.find(sdlFinger); it != sdlFingers_.end()) return it->second;
  // The lowest id no finger holds, as phones number their touches.
  int id = 0;
  for (bool taken = true; taken; ++id) {
    taken = FindFinger(id) != nullptr;
    for (const auto& [k, v] : sdlFingers_) taken = taken || v == id;
    if (!taken) break;
  }
  sdlFingers_[sdlFinger] = id;
  return id;
}

InputMapper::Finger* InputMapper::FindFinger(int id) {
  for (Finger& f : fingers_)
    if (f.id == id) return &f;
  return nullptr;
}

void InputMapper::Press(int id, Vector2 p) {
  if (FindFinger(id)) return;  // still held, or lifted but not yet seen: the game keeps the first
  fingers_.push_back({id, TouchPhase::Began, p, {}, false, false});
}

void InputMapper::Move(int id, Vector2 p) {
  Finger* f = FindFinger(id);
  if (!f || f->endPending || f->phase == TouchPhase::Ended || f->phase == TouchPhase::Canceled) return;
  f->delta = f->delta + (p - f->position);
  f->position = p;
  if (f->phase == TouchPhase::Stationary) f->phase = TouchPhase::Moved;
}

void InputMapper::Lift(int id, Vector2 p, bool canceled) {
  Finger* f = FindFinger(id);
  if (!f || f->endPending) return;
  f->delta = f->delta + (p - f->position);
  f->position = p;
  if (f->phase == TouchPhase::Began) {
    f->endPending = true;
    f->canceled = canceled;
  } else {
    f->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
  }
}

void InputMapper::CancelAll() {
  for (Finger& f : fingers_) Lift(f.id, f.position, true);
  sdlFingers_.clear();
}

void InputMapper::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const int id = FingerIdFor(e.tfinger.fingerId);
      const Vector2 p{e.tfinger.x * pixelW_, (1.0f - e.tfinger.y) * pixelH_};
      if (e.type == SDL_FINGERDOWN) {
        Press(id, p);
      } else if (e.type == SDL_FINGERMOTION) {
        Move(id, p);
      } else {
        Lift(id, p, false);
        sdlFingers_.erase(e.tfinger.fingerId);
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const Vector2 p = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      mouse_ = p;
      const int b = MapButton(e.button.button);
      if (b < 0) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      buttons_.push_back({b, down});
      if (b == 0) {
        if (down)
          Press(MouseFingerId, p);
        else
          Lift(MouseFingerId, p, false);
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      mouse_ = FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      Move(MouseFingerId, mouse_);
      break;
    }
    case SDL_MOUSEWHEEL: {
      float y = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      wheel_ += y;
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) break;
      if (auto k = MapKey(e.key.keysym.sym)) keys_.push_back({*k, e.type == SDL_KEYDOWN});
      break;
    }
    default: break;
  }
}

bool InputMapper::HasPending() const {
  if (!keys_.empty() || !buttons_.empty() || wheel_ != 0) return true;
  for (const Finger& f : fingers_)
    if (f.phase != TouchPhase::Stationary) return true;
  return false;
}

void InputMapper::Apply(engine::Input& input) {
  std::vector<engine::Touch> touches;
  touches.reserve(fingers_.size());
  for (const Finger& f : fingers_) touches.push_back({f.id, f.phase, f.position, f.delta});
  input.SetTouches(std::move(touches));
  // What the next frame sees of each finger.
  std::erase_if(fingers_, [](const Finger& f) { return f.phase == TouchPhase::Ended || f.phase == TouchPhase::Canceled; });
  for (Finger& f : fingers_) {
    f.delta = {};
    if (f.endPending) {
      f.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
      f.endPending = false;
    } else {
      f.phase = TouchPhase::Stationary;
    }
  }
  for (const KeyEvent& k : keys_) {
    if (k.down)
      input.PressKey(k.key);
    else
      input.ReleaseKey(k.key);
  }
  keys_.clear();
  for (const ButtonEvent& b : buttons_) {
    if (b.down)
      input.PressMouse(b.button);
    else
      input.ReleaseMouse(b.button);
  }
  buttons_.clear();
  input.mouseWheel = wheel_;
  wheel_ = 0;
  input.mousePosition = mouse_;
}

// Loading --------------------------------------------------------------------------------------------

bool LoadLevelText(const Options& options, std::string* error) {
  std::string path = options.levelsFile;
  if (path.empty()) {
    // The shipped level file, when the game runs from its build tree.
    const std::string shipped = std::string(COREFALL_DATA_SOURCE_DIR) + "/levels.xml";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(shipped, ec)) return true;
    path = shipped;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    if (error) *error = "cannot read level file " + path;
    return false;
  }
  engine::Ctx().resources.AddText("levels", text.str());
  return true;
}

// The loop -------------------------------------------------------------------------------------------

int App::DueFrames(uint64_t elapsedTicks, uint64_t ticksPerSecond, uint64_t& carry) {
  if (ticksPerSecond == 0) return 1;
  // Work in ticks times the logic rate, so a frame is exactly `ticksPerSecond` units.
  const uint64_t fps = engine::FrameClock::FramesPerSecond;
  const uint64_t cap = ticksPerSecond * (MaxFramesPerRender + 1);
  uint64_t scaled = elapsedTicks >= cap ? cap * fps : elapsedTicks * fps;
  // A display at (nearly) the logic rate presents at slightly uneven times; within 3% of a frame,
  // count exactly one, so that vsync jitter does not alternate between zero and two.
  const uint64_t slack = ticksPerSecond * 3 / 100;
  if (scaled + slack >= ticksPerSecond && scaled <= ticksPerSecond + slack) scaled = ticksPerSecond;
  carry += scaled;
  uint64_t frames = carry / ticksPerSecond;
  carry %= ticksPerSecond;
  if (frames > static_cast<uint64_t>(MaxFramesPerRender)) {
    // After a stall the game goes on from now instead of racing to catch up.
    frames = MaxFramesPerRender;
    carry = 0;
  }
  return static_cast<int>(frames);
}

App::App(Options options) : options_(std::move(options)) {}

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
  art::RegisterArt(ctx.resources);
  if (window_) SetWindowIcon();
  std::string setupError;
  int setupExit = 0;
  if (!SetupGame(options_, &setupError, &setupExit)) {
    std::fprintf(stderr, "corefall: %s\n", setupError.c_str());
    exitCode_ = setupExit;
    return false;
  }
  onFocusLost = [] { PauseGameForBackground(); };
  onFocusGained = [] { ResumeAfterBackground(); };
  if (!ctx.scenes.Current()) ctx.log.Error("No scene was loaded at start-up");
  initialized_ = true;
  return true;
}

bool App::InitWindow() {
  const SystemAllocations quiet;
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "corefall: cannot start video: %s\n", SDL_GetError());
    return false;
  }
  sdlVideo_ = true;
  window_ = SDL_CreateWindow("corefall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width, options_.height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    std::fprintf(stderr, "corefall: cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  const char* env = std::getenv("COREFALL_SOFTWARE_RENDERER");
  const bool software = options_.software || (env && *env && std::string(env) != "0");
  if (!software) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!sdlRenderer_) {
    if (!software) engine::Ctx().log.Info(std::string("No accelerated renderer, drawing in software: ") + SDL_GetError());
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!sdlRenderer_) {
    std::fprintf(stderr, "corefall: cannot create a renderer: %s\n", SDL_GetError());
    return false;
  }
  renderer_ = std::make_unique<Renderer>(sdlRenderer_);
  audio_ = std::make_unique<SdlAudio>();
  if (audio_->open()) engine::Ctx().audio.SetBackend(audio_.get());
  UpdateScreen();
  lastCounter_ = lastPresent_ = SDL_GetPerformanceCounter();
  return true;
}

void App::SetWindowIcon() {
  const engine::Sprite* core = engine::Ctx().resources.LoadSprite("Cores/Hexa1_v1");
  if (!core || !core->art) return;
  const Image img = RasterizeArt(*core->art, core->size, 64 / core->size.x, 0);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(img.rgba.data()), img.width, img.height, 32,
                                                         img.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

void App::UpdateScreen() {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  if (SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph) != 0 || pw <= 0 || ph <= 0) {
    pw = ww;
    ph = wh;
  }
  if (pw <= 0 || ph <= 0 || ww <= 0 || wh <= 0) return;  // minimised: keep the last size
  engine::Screen& s = engine::Ctx().screen;
  s.width = pw;
  s.height = ph;
  float ddpi = 0;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
    s.dpi = ddpi * (ww > 0 ? static_cast<float>(pw) / ww : 1.0f);
  input_.SetSizes(ww, wh, pw, ph);
}

void App::PollEvents() {
  const SystemAllocations quiet;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) {
      quit_ = true;
    } else if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        input_.CancelAll();
        if (onFocusLost) onFocusLost();
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        forceRedraw_ = true;
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        if (onFocusGained) onFocusGained();
      }
    } else if (e.type == SDL_APP_WILLENTERBACKGROUND) {
      input_.CancelAll();
      if (onFocusLost) onFocusLost();
    } else if (e.type == SDL_APP_DIDENTERFOREGROUND) {
      if (onFocusGained) onFocusGained();
    } else {
      input_.Handle(e);
    }
  }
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
  autoplayer_->Step();
}

void App::RunLogicFrame() {
  input_.Apply(engine::Ctx().input);
  if (options_.autoplay) AutoplayStep();
  engine::Engine::RunFrame();
  ++logicFrames_;
}

bool App::HeadlessFrame() {
  RunLogicFrame();
  ++renderFrames_;
  if (ShutdownRequested()) quit_ = true;
  if (options_.frames > 0 && logicFrames_ >= options_.frames) quit_ = true;
  if (engine::Ctx().services.platform && engine::Ctx().services.platform->QuitRequested()) quit_ = true;
  return !quit_;
}

bool App::Frame() {
  if (!initialized_ || quit_) return false;
  if (options_.headless) return HeadlessFrame();

  PollEvents();
  if (ShutdownRequested()) quit_ = true;
  UpdateScreen();
  const uint64_t now = SDL_GetPerformanceCounter();
  if (renderFrames_ == 0) firstFrame_ = now;
  // The first frame starts the scene; later ones follow real time.
  const int due = renderFrames_ == 0 ? 1 : DueFrames(now - lastCounter_, SDL_GetPerformanceFrequency(), carry_);
  lastCounter_ = now;
  for (int i = 0; i < due; ++i) RunLogicFrame();

  if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) {
    // Nothing to show: keep the logic going at its pace without drawing.
    ++renderFrames_;
    if (options_.frames > 0 && renderFrames_ >= options_.frames) quit_ = true;
    SDL_Delay(1000 / engine::FrameClock::FramesPerSecond);
    return !quit_;
  }
  const uint64_t drawStart = SDL_GetPerformanceCounter();
  ++renderFrames_;
  const bool last = quit_ || (options_.frames > 0 && renderFrames_ >= options_.frames) ||
                    (engine::Ctx().services.platform && engine::Ctx().services.platform->QuitRequested());
  // An unchanged screen (a paused game, an idle menu) is not drawn again: the window keeps
  // what it shows (the system asks for a redraw when it lost it), and a phone keeps its battery.
  const auto scenes = engine::Engine::LiveScenes();
  const uint64_t signature = Renderer::Signature(scenes);
  const bool redraw = signature != lastSignature_ || forceRedraw_ || last;
  uint64_t workEnd = drawStart;
  if (redraw) {
    renderer_->Draw(scenes);
    if (last && !options_.screenshot.empty()) TakeScreenshot();
    // The renderer queues its commands; they run here, so the drawing is counted as drawing.
    SDL_RenderFlush(sdlRenderer_);
    workEnd = SDL_GetPerformanceCounter();
    {
      const SystemAllocations quiet;
      SDL_RenderPresent(sdlRenderer_);
    }
    lastSignature_ = signature;
    forceRedraw_ = false;
    framesSinceDraw_ = 0;
    ++drawnFrames_;
  } else {
    workEnd = SDL_GetPerformanceCounter();
    ++framesSinceDraw_;
  }
  const uint64_t drawEnd = SDL_GetPerformanceCounter();
  const double ms = 1000.0 * static_cast<double>(drawEnd - drawStart) / SDL_GetPerformanceFrequency();
  totalFrameMs_ += ms;
  worstFrameMs_ = std::max(worstFrameMs_, ms);
  // Update and draw, without the wait for the display; the first frame, which rasterises every
  // picture, is start-up.
  if (options_.frameStats && renderFrames_ > 1)
    workMs_.push_back(static_cast<float>(1000.0 * static_cast<double>(workEnd - now) / SDL_GetPerformanceFrequency()));

#ifndef __EMSCRIPTEN__  // the browser paces frames itself
  // At most 60 frames a second, also on fast displays or without vsync.
  const uint64_t freq = SDL_GetPerformanceFrequency();
  const uint64_t frameTicks = freq / engine::FrameClock::FramesPerSecond;
  const uint64_t since = drawEnd - lastPresent_;
  if (since + freq / 500 < frameTicks) SDL_Delay(static_cast<Uint32>((frameTicks - since) * 1000 / freq));
#else
  (void)drawEnd;
#endif
  lastPresent_ = SDL_GetPerformanceCounter();

  // The first frame rasterised every picture; that time is not owed to the game as logic frames.
  if (renderFrames_ == 1) lastCounter_ = SDL_GetPerformanceCounter();
  lastFrame_ = SDL_GetPerformanceCounter();
  if (last) quit_ = true;
  return !quit_;
}

bool App::TakeScreenshot() {
  screenshotTaken_ = true;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(sdlRenderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
    std::fprintf(stderr, "corefall: screenshot failed: %s\n", SDL_GetError());
    exitCode_ = 1;
    return false;
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  if (SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4) != 0) {
    std::fprintf(stderr, "corefall: screenshot failed: %s\n", SDL_GetError());
    exitCode_ = 1;
    return false;
  }
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  std::string error;
  if (!WritePng(options_.screenshot, w, h, pixels, &error)) {
    std::fprintf(stderr, "corefall: screenshot failed: %s\n", error.c_str());
    exitCode_ = 1;
    return false;
  }
  return true;
}

std::string App::FrameStatsJson() const {
  std::vector<float> sorted = workMs_;
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double q) {
    if (sorted.empty()) return 0.0;
    const size_t i = std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5));
    return static_cast<double>(sorted[i]);
  };
  const double seconds =
      lastFrame_ > firstFrame_ ? static_cast<double>(lastFrame_ - firstFrame_) / SDL_GetPerformanceFrequency() : 0;
  const double fps = seconds > 0 && renderFrames_ > 1 ? (renderFrames_ - 1) / seconds : 0;
  char line[256];
  std::snprintf(line, sizeof line, "{\"frames\":%d,\"drawn\":%d,\"median_ms\":%.3f,\"p99_ms\":%.3f,\"fps\":%.2f}",
                renderFrames_, drawnFrames_, at(0.5), at(0.99), fps);
  return line;
}

void App::Shutdown() {
  if (initialized_ && options_.frameStats && !options_.headless) std::printf("%s\n", FrameStatsJson().c_str());
  // A run that ended before its last frame still leaves the screenshot it was asked for.
  if (initialized_ && renderer_ && !options_.screenshot.empty() && !screenshotTaken_) {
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
  const SystemAllocations quiet;
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  sdlRenderer_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdlVideo_) {
    const SystemAllocations quiet;
    SDL_Quit();
  }
  sdlVideo_ = false;
}

}  // namespace app
