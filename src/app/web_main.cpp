// The game in a browser page: the same front end, driven once per browser frame, with the level
// file embedded, the tab's visibility wired to the pause, and a read-only state for the page.
#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app.h"
#include "app/game_setup.h"
#include "board/board.h"
#include "board/element.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "scenes/levels_generator.h"
#include "play/game_controller.h"
#include "play/game_progress_info.h"

// From web/library_corefall.js: keeps dynCall, which SDL's audio callback needs, in the build.
extern "C" void corefall_keep_dyncall();

namespace {

app::App* game = nullptr;
bool announced = false;

// Landings counted per run, by listening to the controller the running scene holds. The counter is
// shared with the subscription, so a controller gone (and its handlers with it) shows as a count
// nobody else holds, even when a new controller takes the old one's address.
struct Watch {
  GameController* controller = nullptr;
  std::shared_ptr<int> landings = std::make_shared<int>(0);
} watch;

GameController* CurrentController() {
  engine::Scene* scene = engine::Ctx().scenes.Current();
  if (!scene) return nullptr;
  for (const auto& root : scene->roots())
    if (auto* c = root->GetComponent<GameController>()) return c;
  return nullptr;
}

void Observe() {
  GameController* c = CurrentController();
  if (c == watch.controller && (!c || watch.landings.use_count() > 1)) return;
  watch = {c, std::make_shared<int>(0)};
  if (c) c->OnShapeLanded.Subscribe([count = watch.landings] { ++*count; });
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (e->hidden) {
    // The same path as a desktop window losing focus: lift every finger, pause the level.
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&lost);
    // Paused now, not on the next frame: a hidden tab gets no frames.
    app::PauseGameForBackground();
  }
  return EM_FALSE;
}

// One frame of the game; false once it has ended.
bool Step() {
  if (!game->Frame()) return false;
  Observe();
  if (!announced) {
    announced = true;
    EM_ASM({
      if (typeof window.corefallReady === "function") window.corefallReady();
    });
  }
  return true;
}

void Frame() {
  if (!Step()) emscripten_cancel_main_loop();
}

// Every button a finger could press now (and every entry of the level map), with its caption and
// its rectangle in screen pixels from the top-left corner, so that the page (and its test) can find
// the game's controls.
void CollectButtons(const engine::GameObject& o, nlohmann::json& out) {
  if (!o.activeInHierarchy()) return;
  if (auto* b = o.GetComponent<engine::UiButton>(); b && b->interactable && engine::UiSystem::IsUi(o) &&
                                                     engine::UiSystem::Alpha(o) > 0.01f) {
    const engine::UiBox r = engine::UiSystem::Rect(o);
    const auto* text = o.GetComponentInChildren<engine::UiText>();
    const float top = static_cast<float>(engine::Ctx().screen.height) - (r.y + r.h);
    out.push_back({{"name", o.name}, {"text", text ? text->text : ""}, {"x", r.x}, {"y", top}, {"w", r.w}, {"h", r.h}});
  }
  // The level map's entries start their level on a tap, as buttons do.
  if (auto* entry = o.GetComponent<Assets::Scripts::LevelSelectScene::LaunchLevelHandler>();
      entry && engine::UiSystem::IsUi(o)) {
    const engine::UiBox r = engine::UiSystem::Rect(o);
    const float top = static_cast<float>(engine::Ctx().screen.height) - (r.y + r.h);
    out.push_back({{"name", "Level " + std::to_string(entry->LevelId())}, {"text", ""}, {"x", r.x}, {"y", top},
                   {"w", r.w}, {"h", r.h}});
  }
  for (const auto& child : o.children()) CollectButtons(*child, out);
}

}  // namespace

// The page's window into the game, as JSON: scene, points, landings of this run, pause, the board's
// turn and the falling piece's cell, and the buttons on screen.
extern "C" EMSCRIPTEN_KEEPALIVE const char* corefall_state_json() {
  static std::string text;
  nlohmann::json s;
  engine::Context& ctx = engine::Ctx();
  s["scene"] = ctx.scenes.Current() ? ctx.scenes.Current()->name() : "";
  s["frames"] = game ? game->renderFrames() : 0;
  s["width"] = ctx.screen.width;
  s["height"] = ctx.screen.height;
  Observe();
  if (GameController* c = watch.controller) {
    s["score"] = c->m_progressInfo ? c->m_progressInfo->CleanedCircleSum() : 0;
    s["landings"] = *watch.landings;
    s["paused"] = c->m_pause;
    s["gameOver"] = c->gameOver();
    s["boardAngle"] = c->m_board ? c->m_board->Angle() : 0;
    // The level-end popup's leaderboard lines as it shows them, while it is open.
    std::string lines;
    if (c->m_levelCompletePopup && c->m_levelCompletePopup->activeInHierarchy())
      if (engine::GameObject* w = c->m_levelCompletePopup->Find("PopupElements/LeaderBoard"))
        if (auto* label = w->GetComponent<engine::UiText>()) lines = label->text;
    s["leaderboard"] = lines;
    if (c->m_activeShape)
      s["piece"] = {{"x", c->m_activeShape->Coords().X}, {"y", c->m_activeShape->Coords().Y}};
    else
      s["piece"] = nullptr;
  } else {
    s["score"] = nullptr;
    s["landings"] = 0;
  }
  nlohmann::json buttons = nlohmann::json::array();
  for (engine::Scene* scene : engine::Engine::LiveScenes())
    for (const auto& root : scene->roots()) CollectButtons(*root, buttons);
  s["buttons"] = std::move(buttons);
  text = s.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return text.c_str();
}

int main() {
  corefall_keep_dyncall();
  app::Options options;
  options.levelsFile = "/data/levels.xml";
  // A window size the page's CSS never has: SDL then takes the canvas's CSS size as the window's
  // and follows it on every resize and turn of the phone.
  options.width = 3;
  options.height = 5;
  // The desktop's hidden tester's aid (--debug-state) from the page's address, "?debug-state=won":
  // the browser test ends runs through the game's own end of a run with it. Only on a page served
  // from this machine, so that no link to the real site can stage wins into a player's progress.
  options.debugState = emscripten_run_script_string(
      "['127.0.0.1', 'localhost'].includes(location.hostname) && new URLSearchParams(location.search).get('debug-state') || ''");
  game = new app::App(options);
  if (!game->Init()) {
    EM_ASM({
      if (typeof window.corefallFailed === "function") window.corefallFailed($0);
    }, game->exitCode());
    return game->exitCode();
  }
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  // The first frame is drawn at once, not at the browser's next animation frame: the page has
  // waited for the module, and the browser shows the frame as soon as this call returns.
  if (!Step()) return game->exitCode();
  emscripten_set_main_loop(Frame, 0, 1);
  return 0;
}
#endif
