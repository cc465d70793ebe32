// The game scene's content.
#include "scenes/game_scene.h"

#include <algorithm>
#include <functional>
#include <string>

#include "board/board.h"
#include "board/board_templates.h"
#include "engine/context.h"
#include "levels/level_provider.h"
#include "play/bombs_left_to_use.h"
#include "play/game_controller.h"
#include "play/lump_generator.h"
#include "play/spawner.h"
#include "presentation/effects.h"
#include "presentation/scene_navigator.h"
#include "presentation/screen_fitting.h"
#include "presentation/time_counter_logic.h"
#include "scenes/energy_popups.h"
#include "scenes/game_hud.h"
#include "scenes/rate_us_popup.h"
#include "scenes/ui_kit.h"
#include "tutorial/no_out_of_border.h"
#include "tutorial/no_shape_skip_script.h"

namespace scenes {

namespace {

using ui_kit::ButtonStyle;
using ui_kit::Layout;
namespace theme = ui_kit::theme;

// Desktop keys for the player's actions: arrows move, up turns the piece, Q/E turn the board,
// down or space drops. The actions check pause and the allowed-action flags themselves.
class KeyboardControls : public engine::Component {
 public:
  ENGINE_COMPONENT(KeyboardControls)
  GameController* controller = nullptr;
  void Update() override {
    if (!controller || controller->m_pause) return;
    const auto& in = engine::Ctx().input;
    using engine::Key;
    if (in.GetKeyDown(Key::Left) || in.GetKeyDown(Key::A)) controller->MoveLeft();
    if (in.GetKeyDown(Key::Right) || in.GetKeyDown(Key::D)) controller->MoveRight();
    if (in.GetKeyDown(Key::Up) || in.GetKeyDown(Key::W)) controller->UserRotateShape();
    if (in.GetKeyDown(Key::Q)) controller->TryRotateBoard(false);
    if (in.GetKeyDown(Key::E)) controller->TryRotateBoard(true);
    if (in.GetKeyDown(Key::Down) || in.GetKeyDown(Key::Space) || in.GetKeyDown(Key::S)) controller->DropDown();
  }
};

// A one-time hint: a title, a text and the button that calls `gotIt`.
engine::GameObject* HintPopup(engine::GameObject* canvas, const std::string& name, const std::string& title,
                              const std::string& body) {
  engine::GameObject* popup = ui_kit::MakePopup(canvas, name, {900, 760});
  engine::GameObject* panel = popup->Find("Panel");
  ui_kit::MakeLabel(panel, "Title", {{0.5f, 1}, {0, -110}, {820, 100}}, title, 70, theme::Accent,
                    engine::TextAlign::Center, true);
  ui_kit::MakeLabel(panel, "Body", {{0.5f, 0.5f}, {0, 40}, {820, 300}}, body, 50);
  return popup;
}

template <class Script>
void AddGotIt(engine::GameObject* popup, GameController* controller) {
  auto* script = popup->AddComponent<Script>();
  script->m_gameController = controller;
  ui_kit::MakeButton(popup->Find("Panel"), "GotIt", {{0.5f, 0}, {0, 130}, {520, 150}}, "Got it",
                     [script] { script->GotIt(); });
}

}  // namespace

GameSceneOptions& DefaultGameSceneOptions() {
  static GameSceneOptions options;
  return options;
}

GameSceneParts BuildGameScene(engine::Scene& scene, const GameSceneOptions& options) {
  GameSceneParts parts;
  // The view reaches up to the row where shapes appear (15 cells above the core), with the board
  // in the lower part of the screen above the buttons.
  parts.camera = BoardTemplates::CreateCamera(scene, 14.5f);
  parts.camera->transform().localPosition = {0, 2.0f, -10};

  engine::GameObject* background = scene.CreateObject("Background");
  background->transform().localPosition = {0, 0, 20};
  auto* backgroundRenderer = background->AddComponent<engine::SpriteRenderer>();
  background->AddComponent<FullscreenScript>();

  const BoardTemplates::BoardParts board = BoardTemplates::CreateBoard(scene, parts.camera);
  parts.board = board.board;
  parts.spawner = board.spawner;

  // Lumps: the generator stands at the board centre, as the board does.
  engine::GameObject* lumpObject = scene.CreateObject("LumpGenerator");
  lumpObject->transform().localPosition = board.object->transform().position();
  auto* lumps = lumpObject->AddComponent<LumpGenerator>();
  lumps->m_board = board.board;
  lumps->m_lumpAsset = LumpGenerator::CreateLumpTemplate(scene);
  parts.lumps = lumps;

  engine::GameObject* controllerObject = scene.CreateObject("GameController");
  auto* controller = controllerObject->AddComponent<GameController>();
  parts.controller = controller;
  controller->m_board = board.board;
  controller->m_spawner = board.spawner;
  controller->m_spriteIdentifier = board.sprites;
  controller->m_backgroundRenderer = backgroundRenderer;
  controller->m_ghostSprite = engine::Ctx().resources.LoadSprite("Effects/ghost");
  controller->m_levelBuildMode = options.levelBuildMode;
  controllerObject->AddComponent<KeyboardControls>()->controller = controller;
  controller->m_lumpGenerator = lumps;
  {
    // The burst drawn over an exploding piece.
    engine::GameObject* boom = scene.CreateTemplate("Boom");
    auto* r = boom->AddComponent<engine::SpriteRenderer>();
    r->sprite = engine::Ctx().resources.LoadSprite("Effects/flash");
    r->sortingOrder = 5;
    controller->m_boomTemplate = boom;
  }

  // Effects: the boom on collapsing cells and the appearance of new core extensions.
  controller->m_boomTemplate = Effects::CreateBoomTemplate(scene);
  board.board->m_newElementAnimation = [](ElementContainer& container, Board& b) {
    return Effects::LaunchNewElementAnimation(container, b);
  };

  // HUD: level name and score at the top, the pause button at the top right, the action buttons
  // along the bottom where thumbs rest.
  engine::GameObject* canvas = ui_kit::MakeCanvas(scene, "Canvas", false);
  parts.canvas = canvas;
  engine::GameObject* top = ui_kit::MakeRect(canvas, "TopBar", {{0.5f, 1}, {0, -100}, {1080, 200}});
  // ---- HUD: score, progress bar, result panel (game_hud.cpp) ----
  BuildHudTop(canvas, controller);
  BuildResultPanel(canvas, controller);
  // ---- end HUD ----
  ui_kit::MakeButton(top, "Pause", {{1, 0.5f}, {-110, 0}, {140, 140}}, "II", [controller] { controller->SwitchPause(true); },
                     ButtonStyle::Secondary);

  engine::GameObject* bottom = ui_kit::MakeRect(canvas, "Buttons", {{0.5f, 0}, {0, 150}, {1080, 220}});
  const float w = 230, gap = 22;
  const float x0 = -(w * 1.5f + gap * 1.5f);
  struct Action {
    const char* name;
    const char* label;
    float fontSize;
    ButtonStyle style;
    std::function<void()> run;
  };
  const Action actions[] = {
      {"TurnBoardLeft", "\u21BA", 120, ButtonStyle::Secondary, [controller] { controller->TryRotateBoard(false); }},
      {"RotateShape", "Turn", 64, ButtonStyle::Primary, [controller] { controller->UserRotateShape(); }},
      {"Drop", "Drop", 64, ButtonStyle::Primary, [controller] { controller->DropDown(); }},
      {"TurnBoardRight", "\u21BB", 120, ButtonStyle::Secondary, [controller] { controller->TryRotateBoard(true); }},
  };
  for (int i = 0; i < 4; ++i) {
    const Action& a = actions[i];
    auto b = ui_kit::MakeButton(bottom, a.name, {{0.5f, 0.5f}, {x0 + i * (w + gap), 0}, {w, 200}}, a.label, a.run, a.style);
    b.label->fontSize = a.fontSize;
  }

  // Popups.
  engine::GameObject* pause = ui_kit::MakePopup(canvas, "PausePopup", {820, 900});
  {
    engine::GameObject* panel = pause->Find("Panel");
    ui_kit::MakeLabel(panel, "Title", {{0.5f, 1}, {0, -120}, {700, 120}}, "Paused", 90, theme::Text, engine::TextAlign::Center, true);
    ui_kit::MakeButton(panel, "Resume", {{0.5f, 0.5f}, {0, 60}, {560, 150}}, "Resume", [controller] { controller->SwitchPause(true); });
    ui_kit::MakeButton(panel, "Retry", {{0.5f, 0.5f}, {0, -130}, {560, 150}}, "Retry", [controller] { controller->RetryLevel(); },
                       ButtonStyle::Secondary);
    ui_kit::MakeButton(panel, "Menu", {{0.5f, 0.5f}, {0, -320}, {560, 150}}, "Levels", [controller] { controller->GoToLevelSelect(); },
                       ButtonStyle::Secondary);
    // The look of the board: the next of the four skins, the level restarted in it.
    ui_kit::MakeButton(panel, "Skin", {{1, 1}, {-90, -90}, {120, 120}}, "", [controller] { controller->SwitchBackground(); },
                       ButtonStyle::Secondary)
        .label->text = "\u25D0";
  }
  controller->m_pausePopup = pause;

  engine::GameObject* counter = ui_kit::MakeRect(canvas, "TimeCounterPopup", {});
  counter->GetComponent<engine::UiRect>()->stretch = true;
  counter->AddComponent<TimeCounterLogic>();
  {
    engine::GameObject* elements = ui_kit::MakeRect(counter, "PopupElements", {{0.5f, 0.5f}, {0, 0}, {400, 400}});
    ui_kit::MakePanel(elements, "Disc", {{0.5f, 0.5f}, {}, {340, 340}}, theme::Panel.WithAlpha(0.85f), 170);
    ui_kit::MakeLabel(elements, "TimeLeft", {{0.5f, 0.5f}, {}, {300, 300}}, "3", 200, theme::Accent, engine::TextAlign::Center, true);
  }
  counter->SetActive(false);
  controller->m_timeCounterPopup = counter;

  // ---- level-end popup (game_hud.cpp) ----
  engine::GameObject* end = BuildLevelCompletePopup(canvas, controller, parts.camera, board.sprites);
  controller->m_levelCompletePopup = end;

  controller->m_noSkipPopup = HintPopup(canvas, "NoSkipPopup", "Keep it on the board",
                                        "A shape that falls past the far\nside of the board ends the level.\nTurn the board to catch it.");
  AddGotIt<NoShapeSkipScript>(controller->m_noSkipPopup, controller);
  controller->m_outOfBorderPopup = HintPopup(canvas, "NoOutOfBorderPopup", "Land inside the zone",
                                             "A shape must land fully inside\nthe bright playing zone.\nOtherwise the level is lost.");
  AddGotIt<NoOutOfBorder>(controller->m_outOfBorderPopup, controller);

  // The bomb button, right above the action row, and its offer of a bomb for a video.
  ui_kit::Button bombButton = ui_kit::MakeButton(canvas, "BombButton", {{1, 0}, {-120, 390}, {170, 170}}, "1",
                                                 nullptr, ButtonStyle::Secondary);
  bombButton.label->fontSize = 72;
  ui_kit::MakeLabel(bombButton.object, "Caption", {{0.5f, 0}, {0, -30}, {200, 50}}, "bomb", 40, theme::TextDim);
  engine::UiImage* videoIcon =
      ui_kit::MakeIcon(bombButton.object, "VideoIcon", {{0.5f, 0.5f}, {}, {110, 110}}, ui_kit::Icon("Rotate"));
  videoIcon->color = theme::Core;
  videoIcon->gameObject()->SetActive(false);
  auto* bombs = bombButton.object->AddComponent<BombsLeftToUse>();
  bombs->m_controller = controller;
  bombButton.button->onClick = [bombs] { bombs->UseBomb(); };
  parts.bombs = bombs;

  engine::GameObject* offer = ui_kit::MakePopup(canvas, "RewardedVideoPopup", {880, 760});
  {
    engine::GameObject* panel = offer->Find("Panel");
    ui_kit::MakeLabel(panel, "Title", {{0.5f, 1}, {0, -120}, {800, 110}}, "One more bomb?", 76, theme::Core,
                      engine::TextAlign::Center, true);
    ui_kit::MakeLabel(panel, "Body", {{0.5f, 0.5f}, {0, 40}, {800, 200}}, "Watch a short video\nto get a bomb.", 52);
    ui_kit::MakeButton(panel, "Watch", {{0.5f, 0}, {-200, 130}, {340, 150}}, "Watch", [bombs] { bombs->ShowAd(); });
    ui_kit::MakeButton(panel, "NoThanks", {{0.5f, 0}, {200, 130}, {340, 150}}, "No thanks",
                       [bombs] { bombs->JustResume(); }, ButtonStyle::Secondary);
  }
  controller->m_rewardedVideoPopup = offer;
  BuildPlayEnergyPopups(canvas, controller);
  BuildRateUsPopup(canvas);
  // ---- popups over everything else (game_hud.cpp) ----
  KeepPopupsOnTop(canvas);
  return parts;
}

}  // namespace scenes
