// Layout on a phone's screen, at a small phone's size and at the full one: where things are drawn,
// not only how large. A new piece comes in clear of the HUD's score block and pause button on every
// level, whose stage marks and numbers never cover one another; the settings rows show their names whole, at one size, clear of the
// switches; every button's label keeps a margin inside its face; and a popup in a level sits
// between the score block and the bomb button, its edges clear of both.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/screens_testing.h"
#include "engine/camera.h"
#include "levels/level_provider.h"
#include "play/game_controller.h"
#include "play/spawner.h"
#include "play/super_tools.h"
#include "presentation/behaviour_extension.h"
#include "scenes/resume_offer.h"
#include "scenes/ui_kit.h"
#include "services/energy_manager.h"
#include "services/settings_controller.h"

namespace app {
namespace {

using Assets::Scripts::SettingsController;
using Assets::Scripts::Level::LevelProvider;

const ScreenSize Sizes[] = {{540, 960}, {1080, 1920}};

// Canvas units between two things that must not look as if they touch.
constexpr float Gap = 24;

std::string Show(const engine::UiBox& b) {
  return std::to_string(static_cast<int>(b.x)) + "," + std::to_string(static_cast<int>(b.y)) + " " +
         std::to_string(static_cast<int>(b.w)) + "x" + std::to_string(static_cast<int>(b.h));
}

bool Inside(const engine::UiBox& inner, const engine::UiBox& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;
}

class ScreenLayout : public ScreensTest {
 protected:
  static float Unit() { return engine::UiSystem::Scale(); }

  static bool Shown(const engine::GameObject& o) {
    return !o.destroying() && o.activeInHierarchy() && engine::UiSystem::Alpha(o) > 0.01f;
  }

  // What is drawn of the HUD's top (score block, stage marks and labels, pause button): pictures
  // and the bar as their rectangles, texts where their letters are.
  std::vector<std::pair<std::string, engine::UiBox>> HudTop() {
    std::vector<std::pair<std::string, engine::UiBox>> out;
    for (const char* path : {"Canvas/Frame/HudTop", "Canvas/Frame/TopBar"}) {
      engine::GameObject* root = ctx->scenes.Current()->Find(path);
      EXPECT_NE(root, nullptr) << path;
      if (!root) continue;
      root->VisitHierarchy(false, [&](const engine::GameObject& o) {
        if (!Shown(o)) return false;
        if (const auto* t = o.GetComponent<engine::UiText>(); t && t->enabled && !t->text.empty())
          out.emplace_back(PathOf(o) + " \"" + t->text + "\"", DrawnText(o));
        else if (o.GetComponent<engine::UiImage>() || o.GetComponent<engine::UiSlider>())
          out.emplace_back(PathOf(o), engine::UiSystem::Rect(o));
        return true;
      });
    }
    return out;
  }

  // The screen rectangles (pixels, y up) of a piece's cells.
  static std::vector<engine::UiBox> CellsOf(const ElementContainer& piece) {
    const engine::Camera& camera = *engine::Ctx().scenes.Current()->mainCamera;
    std::vector<engine::UiBox> boxes;
    for (const Element* e : piece.Elements()) {
      const engine::GameObject& o = *e->gameObject();
      const auto* r = o.GetComponent<engine::SpriteRenderer>();
      const engine::Vector2 size = r && r->sprite ? r->sprite->size : engine::Vector2{1, 1};
      const engine::Vector3 c = o.transform().position(), s = o.transform().lossyScale();
      const float w = size.x * std::fabs(s.x), h = size.y * std::fabs(s.y);
      const engine::Vector3 a = camera.WorldToScreenPoint({c.x - w / 2, c.y - h / 2, c.z});
      const engine::Vector3 b = camera.WorldToScreenPoint({c.x + w / 2, c.y + h / 2, c.z});
      boxes.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)});
    }
    return boxes;
  }

  // Every shown button of the current scene: its label as drawn must keep `Gap` inside its face.
  int CheckButtonLabels(const std::string& what) {
    SCOPED_TRACE(what);
    int checked = 0;
    for (const auto& root : ctx->scenes.Current()->roots())
      root->VisitHierarchy(false, [&](const engine::GameObject& o) {
        if (!Shown(o)) return false;
        if (!o.GetComponent<engine::UiButton>()) return true;
        const engine::GameObject* face = o.Find("Face");
        const engine::GameObject* label = o.Find("Label");
        if (!face || !label || !Shown(*label) || label->GetComponent<engine::UiText>()->text.empty()) return true;
        ++checked;
        const engine::UiBox f = engine::UiSystem::Rect(*face), t = DrawnText(*label);
        const float margin = ui_kit::theme::ButtonMargin * Unit();
        EXPECT_TRUE(t.x >= f.x + margin - 0.5f && t.x + t.w <= f.x + f.w - margin + 0.5f)
            << PathOf(o) << " \"" << label->GetComponent<engine::UiText>()->text << "\": letters " << Show(t)
            << " in a face " << Show(f) << " (" << (f.w - t.w) / 2 / Unit() << " units each side)";
        return true;
      });
    return checked;
  }

  // Each popup of the frame in turn, alone.
  template <class Check>
  void ForEachPopup(Check check) {
    engine::GameObject* frame = ctx->scenes.Current()->Find("Canvas/Frame");
    ASSERT_NE(frame, nullptr);
    std::vector<engine::GameObject*> popups;
    for (const auto& c : frame->children())
      if (c->GetComponent<ui_kit::ModalPopup>()) popups.push_back(c.get());
    EXPECT_GE(popups.size(), 2u);
    for (engine::GameObject* p : popups) p->SetActive(false);
    for (engine::GameObject* p : popups) {
      p->SetActive(true);
      engine::Engine::RunFrame();
      check(*p);
      p->SetActive(false);
      engine::Engine::RunFrame();
    }
  }
};

// Every shape a level can send, and the bomb, at the row where it comes in and the rows it falls
// through next, on every shipped level; the level's own stage marks and numbers apart, too.
TEST_P(ScreenLayout, NewPiecesComeInClearOfTheHudOnEveryLevel) {
  LevelProvider::LoadLevels();
  auto levels = LevelProvider::SimpleLevels();
  for (const auto& l : LevelProvider::InfinityLevels()) levels.push_back(l);
  int pieces = 0;
  for (const auto& level : levels) {
    LevelProvider::SetActiveLevel(level->LevelId);
    Load(SceneNavigator::GameScene);
    const std::string at = "level " + std::to_string(level->LevelId);
    const auto hud = HudTop();
    std::vector<std::pair<std::string, engine::UiBox>> marks;
    for (const auto& [name, box] : hud)
      if (name.find("/Stage ") != std::string::npos || name.find("StageLabel") != std::string::npos) marks.emplace_back(name, box);
    EXPECT_GE(marks.size(), 2u) << at;
    for (size_t i = 0; i < marks.size(); ++i)
      for (size_t j = i + 1; j < marks.size(); ++j) {
        // A mark's own "∞" sits inside it.
        if (marks[j].first.rfind(marks[i].first, 0) == 0) continue;
        EXPECT_FALSE(marks[i].second.Overlaps(marks[j].second))
            << at << ": " << marks[i].first << " " << Show(marks[i].second) << " overlaps " << marks[j].first << " "
            << Show(marks[j].second);
      }

    engine::GameObject* board = ctx->scenes.Current()->Find("Board");
    ASSERT_NE(board, nullptr);
    Spawner* spawner = board->GetComponent<Spawner>();
    std::vector<const ElementContainer*> kinds;
    for (int i = 0; i < Spawner::GetMaxIndexForSpawn(*level) && i < static_cast<int>(spawner->m_shapeTemplates.size()); ++i)
      kinds.push_back(spawner->m_shapeTemplates[static_cast<size_t>(i)]);
    kinds.push_back(spawner->m_superToolBomb);
    for (const ElementContainer* kind : kinds)
      for (int row = 0; row < 6; ++row) {
        ElementContainer* piece = BehaviourExtension::Generate(*board, *kind, GameController::ShapeStartX, GameController::ShapeStartY + row);
        ++pieces;
        for (const engine::UiBox& cell : CellsOf(*piece))
          for (const auto& [name, box] : hud)
            EXPECT_FALSE(cell.Overlaps(box)) << at << ": " << kind->gameObject()->name << " " << row << " rows down, a cell at "
                                             << Show(cell) << " covers " << name << " " << Show(box);
        engine::Destroy(piece->gameObject());
      }
    engine::Engine::RunFrame();
  }
  EXPECT_GT(pieces, 100);
}

// With the ordinary text size and with larger text: every row's name at its own size (none shrunk
// to fit, so all alike), on one line, clear of the row's picture and of the switch's "ON"/"OFF".
TEST_P(ScreenLayout, SettingsRowsShowTheirNamesWholeBesideTheirSwitches) {
  for (const bool large : {false, true}) {
    SettingsController::SetLargeText(large);
    // Every other switch off: "OFF" is the wider word.
    for (auto set : {SettingsController::SetSoundOn, SettingsController::SetMusicOn, SettingsController::SetAutoRotation,
                     SettingsController::SetRingMarks, SettingsController::SetReducedMotion, SettingsController::SetHaptics})
      set(false);
    Load(SceneNavigator::SettingsScene);
    engine::GameObject* list = ctx->scenes.Current()->Find("Canvas/Frame/Switches");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->children().size(), 7u);
    for (const auto& row : list->children()) {
      const std::string at = row->name + (large ? " (larger text)" : "");
      const engine::GameObject* label = row->Find("Label");
      const engine::GameObject* state = row->Find("Toggle/State");
      const engine::GameObject* track = row->Find("Toggle/Track");
      const engine::GameObject* icon = row->Find("Icon");
      ASSERT_TRUE(label && state && track && icon) << at;
      const FittedText fit = Fit(*label);
      const float asked = label->GetComponent<engine::UiText>()->fontSize * Unit();
      EXPECT_GE(fit.DrawnSize(), asked - 0.5f) << at << " is drawn at " << fit.DrawnSize() << " px of " << asked;
      EXPECT_FALSE(fit.wrapped) << at;
      const engine::UiBox name = DrawnText(*label), word = DrawnText(*state), pic = engine::UiSystem::Rect(*icon),
                          rowBox = engine::UiSystem::Rect(*row);
      const float gap = Gap * Unit();
      EXPECT_LE(name.x + name.w + gap, word.x + 0.5f) << at << ": the name ends at " << name.x + name.w << ", \""
                                                     << state->GetComponent<engine::UiText>()->text << "\" starts at " << word.x;
      EXPECT_LE(word.x + word.w + gap / 2, engine::UiSystem::Rect(*track).x + 0.5f) << at << ": the state word runs into the track";
      EXPECT_GE(name.x, pic.x + pic.w + gap - 0.5f) << at << ": the name runs into the picture";
      EXPECT_TRUE(Inside(name, rowBox)) << at << ": the name " << Show(name) << " leaves its row " << Show(rowBox);
    }
  }
}

// Every screen and popup with buttons: the main screen, settings, the map and its popups, a level
// and an endless level with each of their popups, and the offer to continue a run.
TEST_P(ScreenLayout, ButtonLabelsKeepAMarginInsideTheirFaces) {
  int checked = 0;
  for (const bool large : {false, true}) {
    SettingsController::SetLargeText(large);
    const std::string text = large ? " (larger text)" : "";
    Load(SceneNavigator::MainScreenScene);
    checked += CheckButtonLabels("main screen" + text);
    Load(SceneNavigator::SettingsScene);
    checked += CheckButtonLabels("settings" + text);
    ctx->store->SetFloat(Assets::Scripts::Energy::EnergyManager::energyLeftKey, 9);
    Load(SceneNavigator::LevelSelectScene);
    checked += CheckButtonLabels("map" + text);
    ForEachPopup([&](const engine::GameObject& p) { checked += CheckButtonLabels("map with " + p.name + text); });
    LevelProvider::LoadLevels();
    for (const auto& level : {LevelProvider::SimpleLevels().at(4), LevelProvider::InfinityLevels().at(0)}) {
      LevelProvider::SetActiveLevel(level->LevelId);
      Load(SceneNavigator::GameScene);
      const std::string at = "level " + std::to_string(level->LevelId) + text;
      checked += CheckButtonLabels(at);
      ForEachPopup([&](const engine::GameObject& p) { checked += CheckButtonLabels(at + " with " + p.name); });
    }
    Load(SceneNavigator::MainScreenScene);
    scenes::AddResumeOffer(*ctx->scenes.Current(), "Level 26", 123456, nullptr, nullptr);
    engine::Engine::RunFrame();
    checked += CheckButtonLabels("the offer to continue a run" + text);
  }
  EXPECT_GT(checked, 60);
}

// In a level, each popup's panel that fits the band between what is drawn of the HUD's top and the
// bomb button sits in it, clear of both by a gap (so clear of the action row too): an edge along or
// across a button looks like a slip. Only a won level's end and the page tutorial are taller; a
// lost level's end, as short as what it shows, fits.
TEST_P(ScreenLayout, PopupsInALevelSitBetweenTheScoreBlockAndTheBombButton) {
  LevelProvider::LoadLevels();
  // A level, and an endless level whose stage numbers stand on two rows.
  for (const auto& level : {LevelProvider::SimpleLevels().at(6), LevelProvider::InfinityLevels().at(0)}) {
    LevelProvider::SetActiveLevel(level->LevelId);
    Load(SceneNavigator::GameScene);
    const std::string at = "level " + std::to_string(level->LevelId) + ": ";
    engine::GameObject* bomb = ctx->scenes.Current()->Find("Canvas/Frame/BombButton");
    ASSERT_NE(bomb, nullptr);
    const float gap = Gap * Unit();
    const float low = engine::UiSystem::Rect(*bomb).y + engine::UiSystem::Rect(*bomb).h + gap;
    float high = static_cast<float>(ctx->screen.height);
    for (const auto& [name, box] : HudTop())
      if (name.find("HudTop") != std::string::npos) high = std::min(high, box.y - gap);
    auto check = [&](const engine::GameObject& p, const std::string& what) {
      const engine::UiBox panel = engine::UiSystem::Rect(*p.Find("Panel"));
      if (panel.h > high - low) return false;
      EXPECT_GE(panel.y, low - 0.5f) << at << what << "'s panel " << Show(panel) << " comes down to the bomb button (" << low << ")";
      EXPECT_LE(panel.y + panel.h, high + 0.5f) << at << what << "'s panel " << Show(panel) << " reaches up to the score block ("
                                                << high << ")";
      return true;
    };
    std::vector<std::string> placed, tall;
    ForEachPopup([&](const engine::GameObject& p) { (check(p, p.name) ? placed : tall).push_back(p.name); });
    for (const char* name : {"PausePopup", "EnergyPopup", "RateUsPopup", "RewardedVideoPopup", "ColoursPopup", "NoAdPopup"})
      EXPECT_NE(std::find(placed.begin(), placed.end(), name), placed.end()) << at << name;
    EXPECT_EQ(tall, (std::vector<std::string>{"TutorialPanel", "LevelCompletePopup"})) << at;

    // The level lost, played to its end: its popup, once open and laid out, fits the band (an
    // endless run's end lists the ten best, and covers the screen).
    if (level->Type == Assets::Scripts::Level::LevelType::Infinite) continue;
    auto* controller = ctx->scenes.Current()->Find("GameController")->GetComponent<GameController>();
    controller->GameOver(false);
    engine::GameObject* end = ctx->scenes.Current()->Find("Canvas/Frame/LevelCompletePopup");
    ASSERT_NE(end, nullptr);
    for (int i = 0; i < 600 && !end->activeSelf(); ++i) engine::Engine::RunFrame();
    engine::Engine::RunFrame();
    ASSERT_TRUE(end->activeSelf()) << at;
    EXPECT_TRUE(check(*end, "the lost level's end")) << at << Show(engine::UiSystem::Rect(*end->Find("Panel")));
    const engine::UiBox panel = engine::UiSystem::Rect(*end->Find("Panel"));
    end->Find("PopupElements")->VisitHierarchy(false, [&](const engine::GameObject& o) {
      if (!Shown(o) || !o.GetComponent<engine::UiButton>()) return true;
      EXPECT_TRUE(Inside(engine::UiSystem::Rect(o), panel)) << at << PathOf(o) << " lies outside the panel " << Show(panel);
      return true;
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Phones, ScreenLayout, ::testing::ValuesIn(Sizes), SizeName);

}  // namespace
}  // namespace app
