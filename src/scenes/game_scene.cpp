// The game scene's content.
#include "scenes/game_scene.h"

#include <algorithm>
#include <functional>
#include <string>

#include "board/board.h"
#include "board/board_templates.h"
#include "engine/context.h"
#include "levels/level_provider.h"
#include "play/game_controller.h"
#include "play/spawner.h"
#include "presentation/effects.h"
#include "presentation/scene_navigator.h"
#include "presentation/screen_fitting.h"
#include "presentation/time_counter_logic.h"
#include "scenes/game_hud.h"
#include "scenes/ui_kit.h"

namespace scenes {

namespace {

using ui_kit::ButtonStyle;
using ui_kit::Layout;
namespace theme = ui_kit::theme;

engine::GameObject* HintPopup(engine::GameObject* canvas, const std::string& name, const std::string& title,
                              const std::string& body, GameController* controller) {
  engine::GameObject* popup = ui_kit::MakePopup(canvas, name, {900, 760});
  engine::GameObject* panel = popup->Find("Panel");
  ui_kit::MakeLabel(panel, "Title", {{0.5f, 1}, {0, -110}, {820, 100}}, title, 70, theme::Accent,
                    engine::TextAlign::Center, true);
  ui_kit::MakeLabel(panel, "Body", {{0.5f, 0.5f}, {0, 40}, {820, 300}}, body, 50);
  ui_kit::MakeButton(panel, "GotIt", {{0.5f, 0}, {0, 130}, {520, 150}}, "Got it", [popup, controller] {
    popup->SetActive(false);
    controller->ResetFallingShape();
    controller->SwitchPause(false);
  });
  return popup;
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

  engine::GameObject* controllerObject = scene.CreateObject("GameController");
  auto* controller = controllerObject->AddComponent<GameController>();
  parts.controller = controller;
  controller->m_board = board.board;
  controller->m_spawner = board.spawner;
  controller->m_spriteIdentifier = board.sprites;
  controller->m_backgroundRenderer = backgroundRenderer;
  controller->m_ghostSprite = engine::Ctx().resources.LoadSprite("Effects/ghost");
  controller->m_levelBuildMode = options.levelBuildMode;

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
                                        "A shape that falls past the far\nside of the board ends the level.\nTurn the board to catch it.",
                                        controller);
  controller->m_outOfBorderPopup = HintPopup(canvas, "NoOutOfBorderPopup", "Land inside the zone",
                                             "A shape must land fully inside\nthe bright playing zone.\nOtherwise the level is lost.",
                                             controller);
  engine::GameObject* energy = ui_kit::MakePopup(canvas, "EnergyPopup", {880, 700});
  {
    engine::GameObject* panel = energy->Find("Panel");
    ui_kit::MakeLabel(panel, "Title", {{0.5f, 1}, {0, -120}, {800, 110}}, "Out of energy", 76, theme::Core, engine::TextAlign::Center, true);
    ui_kit::MakeLabel(panel, "Body", {{0.5f, 0.5f}, {0, 30}, {800, 200}}, "Energy refills with time.", 52, theme::Text);
    ui_kit::MakeButton(panel, "Back", {{0.5f, 0}, {0, 130}, {520, 150}}, "Back", [controller] { controller->GoToLevelSelect(); },
                       ButtonStyle::Secondary);
  }
  controller->m_energyPopup = energy;
  return parts;
}

}  // namespace scenes
