// Touch targets and text sizes on a phone: the real screens (main screen, settings, map and its
// popups, game HUD, pause menu and every game popup, the guided levels' hints), built at four
// phone sizes (540x960 among them), drawn through the renderer's own text fitting with the real font: every control is
// at least 48 dp on each side, every text at least 12 sp as drawn, and no button label wraps.
#include <cmath>
#include <string>
#include <vector>

#include "app/screens_testing.h"
#include "engine/camera.h"
#include "levels/level_provider.h"
#include "scenes/level_select_logic.h"
#include "scenes/levels_generator.h"
#include "scenes/ui_kit.h"
#include "services/energy_manager.h"

namespace app {
namespace {

// The phone the sizes are meant for: 1080 px across at about 420 dpi, so one dp (1/160 inch) is
// 420/160 = 2.625 px and the phone is about 411 dp wide. The game fits its 1080-unit-wide canvas
// to the screen (engine::UiSystem::Scale), so on a phone of that size one dp is 2.625 canvas units
// whatever its pixel count: 48 dp is 126 units, 12 sp (at the default font scale) 31.5.
constexpr float CanvasUnitsPerDp = 420.0f / 160.0f;
constexpr float MinTouchDp = 48, MinTextSp = 12;

float PixelsPerDp() { return CanvasUnitsPerDp * engine::UiSystem::Scale(); }

const ScreenSize Phones[] = {{540, 960}, {1080, 1920}, {720, 1280}, {1080, 2400}};

class Legibility : public ScreensTest {
 protected:
  int controls = 0, labels = 0;

  // Checks everything on screen now: what is shown (active, not faded out or covered by a newer
  // popup) and, for world texts, in view.
  void CheckScreen(const std::string& what) {
    SCOPED_TRACE(what);
    const float dp = PixelsPerDp();
    engine::Scene* scene = ctx->scenes.Current();
    for (const auto& root : scene->roots())
      root->VisitHierarchy(false, [&](const engine::GameObject& o) {
        if (o.destroying() || engine::UiSystem::Alpha(o) <= 0.01f) return false;
        const bool ui = o.GetComponent<engine::UiRect>() != nullptr;
        const bool control = o.GetComponent<engine::UiButton>() ||
                             o.GetComponent<Assets::Scripts::LevelSelectScene::LaunchLevelHandler>();
        if (ui && control) {
          ++controls;
          const engine::UiBox b = engine::UiSystem::Rect(o);
          EXPECT_GE(std::min(b.w, b.h), MinTouchDp * dp - 0.5f)
              << PathOf(o) << " is " << b.w / dp << " x " << b.h / dp << " dp";
        }
        if (const auto* t = o.GetComponent<engine::UiText>(); ui && t && t->enabled && !t->text.empty() && t->color.a > 0.01f) {
          ++labels;
          const FittedText fit = FitUiText(*texts, *t, engine::UiSystem::Rect(o), engine::UiSystem::Scale());
          EXPECT_NE(fit.entry, nullptr) << "no font";
          EXPECT_GE(fit.DrawnSize(), MinTextSp * dp - 0.5f)
              << PathOf(o) << " \"" << t->text << "\" is drawn at " << fit.DrawnSize() / dp << " sp";
          const engine::GameObject* parent = o.parent();
          if (parent && parent->GetComponent<engine::UiButton>() && t->text.find('\n') == std::string::npos) {
            EXPECT_FALSE(fit.wrapped) << PathOf(o) << " \"" << t->text << "\" wraps in its button";
          }
        }
        if (const auto* w = o.GetComponent<engine::WorldText>(); w && !w->text.empty() && w->color.a > 0.01f && scene->mainCamera) {
          ++labels;
          // World texts are drawn with their letters `size` tall: the font is that over the
          // font's cap height.
          const engine::Camera& camera = *scene->mainCamera;
          const float pxPerWorld = static_cast<float>(ctx->screen.height) / (2 * camera.orthographicSize);
          const float font = w->size * pxPerWorld / TextCache::CapHeight;
          EXPECT_GE(font, MinTextSp * dp - 0.5f) << PathOf(o) << " \"" << w->text << "\" is " << font / dp << " sp";
        }
        return true;
      });
  }

  // Shows each popup of the frame in turn, alone, and checks it.
  void CheckEachPopup(const std::string& what) {
    engine::GameObject* frame = ctx->scenes.Current()->Find("Canvas/Frame");
    ASSERT_NE(frame, nullptr);
    std::vector<engine::GameObject*> popups;
    for (const auto& c : frame->children())
      if (c->GetComponent<ui_kit::ModalPopup>()) popups.push_back(c.get());
    EXPECT_GE(popups.size(), 2u) << what;
    for (engine::GameObject* p : popups) p->SetActive(false);
    for (engine::GameObject* p : popups) {
      p->SetActive(true);
      engine::Engine::RunFrame();
      CheckScreen(what + " with " + p->name);
      p->SetActive(false);
      engine::Engine::RunFrame();
    }
  }
};

TEST_P(Legibility, MainScreenSettingsAndMap) {
  Load(SceneNavigator::MainScreenScene);
  CheckScreen("main screen");
  Load(SceneNavigator::SettingsScene);
  CheckScreen("settings");
  // With energy on, so the map's meter shows too.
  ctx->store->SetFloat(Assets::Scripts::Energy::EnergyManager::energyLeftKey, 9);
  Load(SceneNavigator::LevelSelectScene);
  CheckScreen("map");
  CheckEachPopup("map");
  EXPECT_GT(controls, 20);
  EXPECT_GT(labels, 40);
}

TEST_P(Legibility, GameHudPauseMenuAndPopups) {
  using Assets::Scripts::Level::LevelProvider;
  LevelProvider::LoadLevels();
  for (const auto& level : {LevelProvider::SimpleLevels().at(4), LevelProvider::InfinityLevels().at(0)}) {
    LevelProvider::SetActiveLevel(level->LevelId);
    Load(SceneNavigator::GameScene);
    const std::string what = "level " + std::to_string(level->LevelId);
    CheckScreen(what);
    CheckEachPopup(what);
  }
  EXPECT_GT(controls, 40);
}

TEST_P(Legibility, GuidedLevelsWelcomeAndHints) {
  using Assets::Scripts::Level::LevelProvider;
  for (const int id : {0, 1}) {
    LevelProvider::SetActiveLevel(id);
    Load(SceneNavigator::GameScene);
    CheckScreen("level " + std::to_string(id) + " at its start");
    // Each hint, shown fully on its own.
    engine::GameObject* hints = ctx->scenes.Current()->Find("Tutorial/TutorialObjects");
    ASSERT_NE(hints, nullptr);
    for (const auto& h : hints->children()) {
      for (const auto& other : hints->children()) other->SetActive(other.get() == h.get());
      auto* text = h->Find("HintText")->GetComponent<engine::WorldText>();
      text->color.a = 1;
      engine::Engine::RunFrame();
      CheckScreen("hint " + h->name);
      text->color.a = 0;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Phones, Legibility, ::testing::ValuesIn(Phones), SizeName);

}  // namespace
}  // namespace app
