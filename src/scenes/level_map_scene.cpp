// The level map's content: templates, layout, bars and popups.
#include "scenes/level_map_scene.h"

#include "engine/camera.h"
#include "engine/context.h"
#include "levels/level_provider.h"
#include "scenes/level_select_logic.h"
#include "scenes/levels_generator.h"
#include "scenes/map_scroller.h"
#include "presentation/art_map.h"
#include "services/scene_navigator.h"
#include "presentation/screen_fitting.h"
#include "presentation/sprite_identifier.h"
#include "scenes/energy_popups.h"
#include "scenes/ui_kit.h"
#include "services/energy_manager.h"

namespace scenes {

namespace {

using Assets::Scripts::SpriteIdentifier;

// The energy introduction with the player's own energy, as the meter beside it shows it.
class EnergyIntroText : public engine::Component {
 public:
  ENGINE_COMPONENT(EnergyIntroText)
  void Update() override {
    using Assets::Scripts::Energy::EnergyManager;
    auto* text = gameObject()->GetComponent<engine::UiText>();
    if (!text) return;
    const float left = EnergyManager::EnergyLeft();
    // The text is built only when the shown number changes, not on every frame the map runs.
    const int shown = left < 0 ? -1 : static_cast<int>(left);
    if (shown == m_shown && !text->text.empty()) return;
    m_shown = shown;
    const std::string have =
        left < 0 ? "Your energy is unlimited." : "You have " + std::to_string(static_cast<int>(left)) + ".";
    text->text = "From level " + std::to_string(EnergyManager::FirstLevelForEnergyId) + " on, starting a level\ntakes " +
                 std::to_string(EnergyManager::EnergyCostPerLevel) + " energy. " + have +
                 "\n\nEnergy comes back by itself,\none about every 3 minutes, up to " +
                 std::to_string(EnergyManager::MaximumEnergyStorage) + ".";
  }

 private:
  int m_shown = -2;  // none yet
};
using Assets::Scripts::LevelSelectScene::AnimatorDelay;
using Assets::Scripts::LevelSelectScene::LevelsGenerator;
using Assets::Scripts::LevelSelectScene::MapScroller;
using ui_kit::ButtonStyle;
namespace theme = ui_kit::theme;

const engine::Sprite* Picture(const char* path) { return engine::Ctx().resources.LoadSprite(path); }

engine::UiImage* Image(engine::GameObject* parent, const std::string& name, const ui_kit::Layout& layout,
                       const engine::Sprite* sprite) {
  engine::UiImage* image = ui_kit::MakeIcon(parent, name, layout, sprite);
  return image;
}

// One entry: a header with the number on its badge and three stars, the body that holds the
// level's picture, and the fog over it. Sized by the map.
engine::GameObject* EntryTemplate(engine::Scene& scene) {
  engine::GameObject* entry = scene.CreateTemplate("LevelEntry");
  entry->AddComponent<engine::UiRect>()->size = {540, 720};
  engine::GameObject* body = ui_kit::MakeRect(entry, "Body", {{0.5f, 0.5f}, {0, -130}, {460, 460}});
  (void)body;
  Image(entry, "Fog", {{0.5f, 0.5f}, {0, -130}, {520, 520}}, nullptr)->preserveAspect = false;
  engine::GameObject* header = ui_kit::MakeRect(entry, "Header", {{0.5f, 1}, {0, -110}, {540, 220}});
  Image(header, "LevelNumberShade", {{0.5f, 0.5f}, {0, 0}, {250, 250}}, Picture(art::map::NumberShade))
      ->gameObject()
      ->AddComponent<AnimatorDelay>();
  Image(header, "LevelNumberBackground", {{0.5f, 0.5f}, {0, 0}, {170, 170}}, Picture(art::map::NumberBackground));
  Image(header, "LevelNumberShade2", {{0.5f, 0.5f}, {0, 0}, {184, 184}}, Picture(art::map::NumberShade2));
  ui_kit::MakeLabel(header, "LevelNumber", {{0.5f, 0.5f}, {0, 2}, {170, 120}}, "", 76, theme::Text, engine::TextAlign::Center, true);
  // Stars on an arc round the badge's outer side, where no path runs (the paths leave a badge from
  // its bottom and reach the next one at its top); the map mirrors them for the right-hand entries.
  const engine::Vector2 at[3] = {{-128, 86}, {-158, 0}, {-128, -86}};
  for (int k = 0; k < 3; ++k)
    Image(header, "Achieved" + std::to_string(k + 1), {{0.5f, 0.5f}, at[k], {82, 82}}, Picture(art::map::StarNotAchieved));
  return entry;
}

// The endless levels stand beside the map (it shows the simple ones): each with its best score,
// started like a map entry.
engine::GameObject* BuildEndlessPopup(engine::GameObject* frame) {
  using Assets::Scripts::Level::LevelProvider;
  const auto levels = LevelProvider::InfinityLevels();
  const float rowH = 170;
  engine::GameObject* popup = ui_kit::MakePopup(frame, "EndlessPopup", {900, 600 + rowH * static_cast<float>(levels.size())});
  engine::GameObject* panel = popup->Find("Panel");
  ui_kit::MakeLabel(panel, "Title", {{0.5f, 1}, {0, -110}, {820, 110}}, "Endless", 84, theme::Accent, engine::TextAlign::Center, true);
  // Body text size, on two lines: it has to read at arm's length on a small phone.
  ui_kit::MakeLabel(panel, "Body", {{0.5f, 1}, {0, -245}, {820, 140}}, "No last stage: it speeds up\nuntil you miss.",
                    theme::BodySize * 0.85f, theme::Text);
  float y = -410;
  for (const auto& level : levels) {
    int best = 0;
    for (const auto& r : LevelProvider::CompletedLevelsResults())
      if (r.LevelId == level->LevelId) best = r.PointsCollected;
    const int id = level->LevelId;
    auto b = ui_kit::MakeButton(panel, "Level " + std::to_string(id), {{0.5f, 1}, {0, y}, {760, 140}},
                                level->Name.value_or("Level " + std::to_string(id)), [id] {
                                  LevelProvider::SetActiveLevel(id);
                                  engine::Ctx().scenes.LoadScene(SceneNavigator::GameScene);
                                });
    b.label->fontSize = 52;
    if (best > 0) {
      b.label->text += "   " + std::to_string(best);
    }
    y -= rowH;
  }
  ui_kit::MakeButton(panel, "CloseButton", {{0.5f, 0}, {0, 110}, {420, 130}}, "Close", [popup] { popup->SetActive(false); },
                     ButtonStyle::Secondary);
  return popup;
}

}  // namespace

void BuildLevelMapScene(engine::Scene& scene) {
  engine::GameObject* cameraObject = ui_kit::MakeCamera(scene);
  auto* camera = cameraObject->GetComponent<engine::Camera>();
  camera->orthographicSize = MapCameraSize;
  camera->background = theme::Background;
  // The backdrop lives in the world behind a see-through canvas: tiles of the map background
  // that drift with the map, more slowly.
  const engine::Sprite* tileSprite = Picture(art::map::Background);
  engine::GameObject* backdrop = scene.CreateObject("Background");
  backdrop->transform().localPosition = {0, 0, 20};
  auto* parallax = backdrop->AddComponent<ParallaxBackground>();
  engine::GameObject* tiles = backdrop->CreateChild("Tiles");
  // One tile covers a portrait view exactly.
  const float tileScale = tileSprite ? 2 * MapCameraSize / tileSprite->size.y : 1.0f;
  const float tileHeight = tileSprite ? tileSprite->size.y * tileScale : 2 * MapCameraSize;
  for (int j = -1; j <= 1; ++j) {
    engine::GameObject* tile = tiles->CreateChild("Tile" + std::to_string(j + 1));
    tile->transform().localPosition = {0, j * tileHeight, 0};
    tile->transform().localScale = {tileScale, tileScale, 1};
    tile->AddComponent<engine::SpriteRenderer>()->sprite = tileSprite;
  }
  parallax->layers.push_back({tiles, MapParallaxFactor, tileHeight});
  engine::GameObject* frame = ui_kit::MakeCanvas(scene, "Canvas", false);

  engine::GameObject* viewport = ui_kit::MakeRect(frame, "Viewport", {});
  viewport->GetComponent<engine::UiRect>()->stretch = true;
  auto* scroller = viewport->AddComponent<MapScroller>();
  auto* speed = backdrop->AddComponent<ParallaxSpeedController>();
  speed->parallax = parallax;
  speed->cameraObject = camera;
  speed->scrollRectVelocityY = [ref = engine::Ref<MapScroller>(scroller)] {
    return ref ? ref->FrameVelocityPixels() : 0.0f;
  };
  scroller->topInset = 200;
  scroller->bottomInset = 170;
  // The map spans the screen's whole safe height between the bars, even where it is taller than
  // the frame.
  auto* span = viewport->AddComponent<ui_kit::PinToSafeEdges>();
  span->bottom = true;
  engine::GameObject* content = ui_kit::MakeRect(viewport, "Map", {});
  scroller->content = content;
  content->AddComponent<SpriteIdentifier>();
  auto* generator = content->AddComponent<LevelsGenerator>();
  generator->canvas = frame;
  generator->worldCamera = camera;
  generator->levelTemplate = EntryTemplate(scene);
  engine::GameObject* joint = scene.CreateTemplate("LevelJoint");
  joint->AddComponent<engine::UiRect>()->pivot = {0.5f, 0.7f};
  auto* jointImage = joint->AddComponent<engine::UiImage>();
  jointImage->sprite = Picture(art::map::Joint);
  jointImage->preserveAspect = false;
  jointImage->raycastTarget = false;
  generator->levelJointTemplate = joint;
  engine::GameObject* hex = scene.CreateTemplate("LevelMapElement");
  hex->AddComponent<engine::UiRect>();
  hex->AddComponent<engine::UiImage>()->raycastTarget = false;
  generator->levelMapElementTemplate = hex;
  generator->levelLockedIcon = Picture(art::map::LockedIcon);
  generator->levelLockedShade = Picture(art::map::LockedShade);
  generator->levelItemAchieved = Picture(art::map::StarAchieved);
  generator->levelItemNotAchieved = Picture(art::map::StarNotAchieved);
  generator->levelJointMirrored = Picture(art::map::JointMirrored);

  // Top bar: back, energy, stars.
  engine::GameObject* top = ui_kit::MakePanel(frame, "TopBar", {{0.5f, 1}, {0, 0}, {1080, 200}, {0.5f, 1}},
                                              theme::Background, 0);
  // The bars take their touches, so nothing under them is tapped or dragged through them.
  top->GetComponent<engine::UiImage>()->raycastTarget = true;
  top->AddComponent<ui_kit::PinToSafeEdges>();
  ui_kit::MakePanel(top, "Edge", {{0.5f, 0}, {0, 0}, {1080, 4}, {0.5f, 0}}, theme::Accent.WithAlpha(0.35f), 0);
  auto* logic = scene.CreateObject("LevelSelectLogic")->AddComponent<LevelSelectLogic>();
  ui_kit::MakeButton(top, "BackButton", {{0, 0.5f}, {40, 0}, {220, 136}, {0, 0.5f}}, "Back", [logic] { logic->openMainScreen(); },
                     ButtonStyle::Secondary);
  engine::GameObject* stars = ui_kit::MakeRect(top, "Stars", {{1, 0.5f}, {-40, 0}, {300, 120}, {1, 0.5f}});
  Image(stars, "Icon", {{0, 0.5f}, {0, 0}, {96, 96}, {0, 0.5f}}, Picture(art::map::StarAchieved));
  generator->starsCount = ui_kit::MakeLabel(stars, "StarsCount", {{1, 0.5f}, {0, 0}, {200, 90}, {1, 0.5f}}, "", 58, theme::Text,
                                            engine::TextAlign::Right, true);

  // Bottom bar: the guided first level, again.
  engine::GameObject* bottom = ui_kit::MakePanel(frame, "BottomBar", {{0.5f, 0}, {0, 0}, {1080, 170}, {0.5f, 0}},
                                                 theme::Background, 0);
  bottom->GetComponent<engine::UiImage>()->raycastTarget = true;
  auto* pinBottom = bottom->AddComponent<ui_kit::PinToSafeEdges>();
  pinBottom->top = false;
  pinBottom->bottom = true;
  ui_kit::MakePanel(bottom, "Edge", {{0.5f, 1}, {0, 0}, {1080, 4}, {0.5f, 1}}, theme::Accent.WithAlpha(0.35f), 0);
  ui_kit::MakeButton(bottom, "TutorialButton", {{0.5f, 0.5f}, {-230, 0}, {420, 144}}, "Tutorial level",
                     [logic] { logic->openTutorialLevel(); }, ButtonStyle::Secondary)
      .label->fontSize = 48;
  engine::GameObject* endless = BuildEndlessPopup(frame);
  ui_kit::MakeButton(bottom, "EndlessButton", {{0.5f, 0.5f}, {230, 0}, {420, 144}}, "Endless",
                     [endless] { endless->SetActive(true); }, ButtonStyle::Secondary)
      .label->fontSize = 48;

  BuildEnergyPanel(frame, top, SceneNavigator::LevelSelectScene);

  engine::GameObject* intro = ui_kit::MakePopup(frame, "EnergyIntroPopup", {900, 980});
  {
    engine::GameObject* panel = intro->Find("Panel");
    ui_kit::MakeIcon(panel, "Bolt", {{0.5f, 1}, {0, -160}, {180, 180}}, Picture(art::map::Energy));
    ui_kit::MakeLabel(panel, "Title", {{0.5f, 1}, {0, -320}, {820, 110}}, "Energy", 84, theme::Core, engine::TextAlign::Center, true);
    ui_kit::MakeLabel(panel, "Body", {{0.5f, 0.5f}, {0, -20}, {820, 300}}, "", 44, theme::Text)
        ->gameObject()
        ->AddComponent<EnergyIntroText>();
    ui_kit::MakeButton(panel, "GotItButton", {{0.5f, 0}, {0, 130}, {460, 140}}, "Got it", [logic] { logic->HideEnergyPopup(); });
  }
  logic->m_showEnergyPopup = intro;
}

}  // namespace scenes
