// A fixture for tests that look at the real screens as drawn: the game's pictures, sounds, level
// file and scenes registered in a test context at a given screen size, and the renderer's text
// fitting with the real font (on a small software renderer), so a test sees texts at the size and
// place they are drawn.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/renderer.h"
#include "app/text_cache.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "levels/shipped_levels_testing.h"
#include "presentation/art_map.h"
#include "presentation/picture_names.h"
#include "presentation/sound_catalog.h"
#include "scenes/game_scene.h"
#include "scenes/level_map_scene.h"
#include "scenes/scenes.h"
#include "services/scene_navigator.h"

namespace app {

struct ScreenSize {
  int w, h;
};

class ScreensTest : public ::testing::TestWithParam<ScreenSize> {
 protected:
  engine::ScopedTestContext ctx;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<TextCache> texts;

  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr);
    texts = std::make_unique<TextCache>(sdl);
    ctx->screen.width = GetParam().w;
    ctx->screen.height = GetParam().h;
    RegisterPictureNames(ctx->resources);
    art::RegisterMapArt(ctx->resources);
    sound::RegisterSounds(ctx->resources, false);
    ctx->resources.AddText("levels", ShippedLevelFileText());
    ctx->scenes.Register(SceneNavigator::MainScreenScene, [](engine::Scene& s) { BuildMainScreen(s); });
    ctx->scenes.Register(SceneNavigator::SettingsScene, [](engine::Scene& s) { BuildSettingsScreen(s); });
    ctx->scenes.Register(SceneNavigator::LevelSelectScene, [](engine::Scene& s) { scenes::BuildLevelMapScene(s); });
    ctx->scenes.Register(SceneNavigator::GameScene, [](engine::Scene& s) { scenes::BuildGameScene(s); });
  }
  void TearDown() override {
    texts.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
    SDL_Quit();
  }

  void Load(const std::string& scene) {
    ctx->scenes.LoadSceneNow(scene);
    engine::Engine::RunFrames(3);
  }

  static std::string PathOf(const engine::GameObject& o) {
    std::string path = o.name;
    for (const engine::GameObject* p = o.parent(); p; p = p->parent()) path = p->name + "/" + path;
    return path;
  }

  FittedText Fit(const engine::GameObject& o) {
    return FitUiText(*texts, *o.GetComponent<engine::UiText>(), engine::UiSystem::Rect(o), engine::UiSystem::Scale());
  }

  // Where a text's letters are drawn (pixels, y up), as the renderer places them in their box.
  engine::UiBox DrawnText(const engine::GameObject& o) {
    const auto* t = o.GetComponent<engine::UiText>();
    const engine::UiBox b = engine::UiSystem::Rect(o);
    const FittedText fit = Fit(o);
    if (!t || !fit.entry) return {b.x + b.w / 2, b.y + b.h / 2, 0, 0};
    const float w = fit.entry->w * fit.scale, h = fit.entry->h * fit.scale;
    float x = b.x + (b.w - w) / 2;
    if (t->align == engine::TextAlign::Left) x = b.x;
    if (t->align == engine::TextAlign::Right) x = b.x + b.w - w;
    return {x, b.y + (b.h - h) / 2, w, h};
  }
};

inline std::string SizeName(const ::testing::TestParamInfo<ScreenSize>& info) {
  return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}

}  // namespace app
