// The front end's window side: SDL set-up and tear-down, the screen's size, window events,
// presenting and screenshots.
#include <SDL.h>

#ifndef __EMSCRIPTEN__
#include <png.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/art_raster.h"
#include "app/renderer.h"
#include "app/renderer_choice.h"
#include "app/sdl_audio.h"
#include "app/system_allocations.h"
#include "app/x11_extensions.h"
#include "engine/context.h"

namespace app {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Asked before any GL context exists: the window is made without GL, which SDL adds only when a
// GL renderer is created.
RendererInputs RendererInputsFor(SDL_Window* window, const Options& options) {
  RendererInputs in;
  in.asked = options.software ? RendererMode::Software : options.renderer;
  in.softwareEnv = Env("COREFALL_SOFTWARE_RENDERER");
  in.libglAlwaysSoftware = Env("LIBGL_ALWAYS_SOFTWARE");
  const char* driver = SDL_GetCurrentVideoDriver();
  in.videoDriver = driver ? driver : "";
  if (in.videoDriver == "x11") {
    in.xDri3 = XServerHasExtension(window, "DRI3");
    in.xDri2 = XServerHasExtension(window, "DRI2");
  }
  return in;
}

}  // namespace

bool App::InitWindow() {
  const SystemAllocations quiet;
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // The game takes no typed text, yet SDL's X11 driver opens an input method, whose local form
  // parses the locale's whole compose table (thousands of lines, a fifth of the start-up's work
  // before the first frame): it is given an empty one for that call, unless one was chosen.
  const bool composeChosen = std::getenv("XCOMPOSEFILE") != nullptr;
  if (!composeChosen) setenv("XCOMPOSEFILE", "/dev/null", 1);
  const int initialised = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
  if (!composeChosen) unsetenv("XCOMPOSEFILE");  // programs the game starts get the player's own
  if (initialised != 0) {
    std::fprintf(stderr, "corefall: cannot start video: %s\n", SDL_GetError());
    return false;
  }
  sdlVideo_ = true;
  const WindowSize size = WindowSizeForDisplay();
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#ifdef __EMSCRIPTEN__
  // The page draws through WebGL: a window made for it at once is not made again by the renderer
  // (each remake resizes the canvas, which costs a frame's time once it has its context).
  flags |= SDL_WINDOW_OPENGL;
  // SDL's 2D renderer never tests depth: no depth buffer for the whole-screen drawing buffer, as
  // the page makes its context (web/index.html).
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
#endif
  window_ = SDL_CreateWindow("corefall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height, flags);
  if (!window_) {
    std::fprintf(stderr, "corefall: cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  const RendererChoice choice = ChooseRenderer(RendererInputsFor(window_, options_), AutoPrefersSoftwareOverSoftwareGl);
  engine::Ctx().log.Info(RendererLogLine(choice));
  const bool software = choice.kind == RendererKind::Software;
  if (!software) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!sdlRenderer_) {
    if (!software) engine::Ctx().log.Info(std::string("No accelerated renderer, drawing in software: ") + SDL_GetError());
    // The software picture goes to the window as it is: shown through an OpenGL texture it costs
    // about half again the CPU and a hundred MB, and starts the driver's threads.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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

WindowSize App::WindowSizeForDisplay() const {
  const WindowSize asked{options_.width, options_.height};
  // SDL's dummy and offscreen drivers have no screen: their windows may be of any size.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) return asked;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return asked;
  if (!options_.windowedSet) return FitWindowToDisplay(asked, {usable.w, usable.h});
  // A size asked for is kept (a screenshot at that size, a display the window manager fits).
  if (asked.width > usable.w || asked.height > usable.h)
    std::fprintf(stderr, "corefall: warning: the window %dx%d is larger than the display's usable %dx%d\n",
                 asked.width, asked.height, usable.w, usable.h);
  return asked;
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

bool App::WindowHidden() const { return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0; }

void App::Present() {
  const SystemAllocations quiet;
  // The software frame is the window's own surface: only what was drawn again goes to the screen.
  if (!renderer_ || !renderer_->software() || renderer_->wholeFrame()) {
    SDL_RenderPresent(sdlRenderer_);
    return;
  }
  SDL_RenderFlush(sdlRenderer_);
  const std::vector<SDL_Rect>& damage = renderer_->damage();
  if (damage.empty()) return;
  if (SDL_UpdateWindowSurfaceRects(window_, damage.data(), static_cast<int>(damage.size())) != 0) {
    // The surface went away (a resize on its way): the next frame is drawn and shown whole.
    engine::Ctx().log.Info(std::string("Window surface lost, drawing the next frame whole: ") + SDL_GetError());
    renderer_->Invalidate();
    forceRedraw_ = true;
  }
}

bool App::TakeScreenshot() {
  screenshotTaken_ = true;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(sdlRenderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
    std::fprintf(stderr, "corefall: screenshot failed: %s\n", SDL_GetError());
    exitCode_ = 1;
    return false;
  }
  // Red, green and blue only: the screen has no transparency to keep.
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
  bool ok = shot && SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels, shot->pitch) == 0;
#ifdef __EMSCRIPTEN__
  // The page is given no --screenshot: its test shoots the browser's own page.
  if (ok) {
    SDL_SetError("the page saves no screenshots");
    ok = false;
  }
#else
  if (ok) {
    // Straight through libpng (zlib-compressed): an image library would load a dozen codecs'
    // libraries at every start for this one file.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    ok = png_image_write_to_file(&image, options_.screenshot.c_str(), 0, shot->pixels, shot->pitch, nullptr) != 0;
    if (!ok) SDL_SetError("%s", image.message);
    png_image_free(&image);
  }
#endif
  if (!ok) {
    std::fprintf(stderr, "corefall: screenshot %s failed: %s\n", options_.screenshot.c_str(), SDL_GetError());
    exitCode_ = 1;
  }
  if (shot) SDL_FreeSurface(shot);
  return ok;
}

void App::CloseWindow() {
  const SystemAllocations quiet;
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  sdlRenderer_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdlVideo_) SDL_Quit();
  sdlVideo_ = false;
}

}  // namespace app
