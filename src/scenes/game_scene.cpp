// The game scene's content.
#include "scenes/game_scene.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "scenes/authoring_band.h"
#include "scenes/board_templates.h"
#include "engine/context.h"
#include "levels/level_provider.h"
#include "play/bombs_left_to_use.h"
#include "play/game_controller.h"
#include "play/lump_generator.h"
#include "play/spawner.h"
#include "presentation/effects.h"
#include "play/level_complete_popup_logic.h"
#include "services/scene_navigator.h"
#include "presentation/screen_fitting.h"
#include "presentation/time_counter_logic.h"
#include "scenes/energy_popups.h"
#include "scenes/game_hud.h"
#include "scenes/rate_us_popup.h"
#include "scenes/ui_kit.h"
#include "tutorial/no_out_of_border.h"
#include "tutorial/no_shape_skip_script.h"
#include "tutorial/level1_tutorial.h"
#include "tutorial/level2_tutorial.h"
#include "tutorial/tutorial_demo.h"
#include "tutorial/tutorial_hints.h"
#include "tutorial/tutorial_logic.h"
#include "tutorial/tutorial_video.h"

namespace scenes {

namespace {

using ui_kit::ButtonStyle;
using ui_kit::Layout;
namespace theme = ui_kit::theme;

// The pause menu's column: its title, then five buttons ("How to play" fourth), short enough that
// the panel fits above the bomb button.
constexpr float PauseButtonHeight = 140, PauseRowStep = 156, PausePanelHeight = 1000;
constexpr float PauseRowY(int row) { return -250 - PauseRowStep * static_cast<float>(row); }

// Popups that fit sit in the band between the score block and the bomb button, clear of both, so
// that no panel's edge runs along or across a button under it; the taller ones (a won level's end,
// the page tutorial) stay centred over everything. Every frame, after the popups' own layout: the
// level end's panel is as tall as what it shows, which it learns as it opens.
class PopupBandPlacement : public engine::Component {
 public:
  ENGINE_COMPONENT(PopupBandPlacement)
  // The score block (which grows a row on a level with crowded stage marks) and the bomb button.
  engine::GameObject* hud = nullptr;
  engine::GameObject* bomb = nullptr;
  static constexpr float Clearance = 24;
  void Update() override {
    const engine::GameObject* canvas = gameObject()->parent();
    const auto* b = bomb ? bomb->GetComponent<engine::UiRect>() : nullptr;
    const auto* h = hud ? hud->GetComponent<engine::UiRect>() : nullptr;
    if (!canvas || !b || !h) return;
    // Canvas units from the frame's foot.
    const float height = engine::UiSystem::ReferenceHeight;
    const float low = b->offset.y + b->size.y * (1 - b->pivot.y) + Clearance;
    const float high = height + h->offset.y - h->size.y * h->pivot.y - Clearance;
    for (const auto& c : canvas->children()) {
      if (!c->activeSelf() || !c->GetComponent<ui_kit::ModalPopup>()) continue;
      auto* panel = c->Find("Panel") ? c->Find("Panel")->GetComponent<engine::UiRect>() : nullptr;
      if (!panel) continue;
      const float y = panel->size.y <= high - low ? (low + high) / 2 - height / 2 : 0;
      panel->offset.y = y;
      // The level end's parts stand over its panel, beside it.
      if (engine::GameObject* parts = c->Find("PopupElements"))
        if (auto* r = parts->GetComponent<engine::UiRect>()) r->offset.y = y;
    }
  }
};

void PlacePopupsInTheFreeBand(engine::GameObject* canvas) {
  // Last among the canvas's children, so it runs after every popup.
  auto* placement = canvas->CreateChild("PopupPlacement")->AddComponent<PopupBandPlacement>();
  placement->bomb = canvas->Find("BombButton");
  placement->hud = canvas->Find("HudTop");
  placement->Update();
}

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

// ---- tutorials ----
// The guided levels 0 and 1: the tutorial object at the board origin with its hint objects, the
// start popup of level 0, and the flags the controller holds until a tutorial assigns its own.
// Other levels get nothing here, so their play is untouched.
struct HintSpec {
  const char* name;
  const char* text;
  // A step where the piece falls: the hint goes beside its column, so its lines are short.
  bool besidePath = false;
};

void BuildHint(engine::GameObject* parent, const HintSpec& hintSpec, GameController* controller,
               const std::vector<engine::GameObject*>& hud) {
  namespace tut = Assets::Scripts::Tutorial;
  engine::GameObject* hint = parent->CreateChild(hintSpec.name);
  auto* anchor = hint->AddComponent<tut::HintAnchor>();
  anchor->controller = controller;
  anchor->keepClear = hud;
  anchor->besidePath = hintSpec.besidePath;
  const std::string body = hintSpec.text;
  anchor->lines = 0;
  anchor->longestLine = 0;
  for (size_t from = 0; from <= body.size();) {
    const size_t to = std::min(body.find('\n', from), body.size());
    // Characters, not bytes: a multi-byte sign is one.
    int chars = 0;
    for (size_t i = from; i < to; ++i) chars += (static_cast<unsigned char>(body[i]) & 0xC0) != 0x80;
    anchor->longestLine = std::max(anchor->longestLine, chars);
    ++anchor->lines;
    from = to + 1;
  }
  engine::GameObject* textObject = hint->CreateChild("HintText");
  auto* text = textObject->AddComponent<engine::WorldText>();
  text->text = hintSpec.text;
  text->color = theme::Text.WithAlpha(0);
  text->sortingOrder = 41;
  engine::GameObject* plate = hint->CreateChild("Plate");
  plate->transform().localPosition = {0, 0, 0.1f};
  auto* renderer = plate->AddComponent<engine::SpriteRenderer>();
  renderer->sprite = tut::HintPlateSprite();
  renderer->color = engine::Color::White().WithAlpha(0);
  renderer->sortingOrder = 40;
  plate->AddComponent<tut::HintPlate>()->text = text;
  hint->SetActive(false);
}

// The page tutorial: a panel that plays the six pages, opened from the pause menu's "How to play"
// button; when it ends, play resumes through the countdown.
void BuildPageTutorial(engine::GameObject* canvas, GameController* controller) {
  namespace tut = Assets::Scripts::Tutorial;
  engine::GameObject* panelRoot = ui_kit::MakePopup(canvas, "TutorialPanel", {960, 1400});
  engine::GameObject* panel = panelRoot->Find("Panel");
  ui_kit::MakeLabel(panel, "Title", {{0.5f, 1}, {0, -90}, {880, 100}}, "How to play", 76, theme::Accent,
                    engine::TextAlign::Center, true);
  engine::GameObject* screen = ui_kit::MakePanel(panel, "Screen", {{0.5f, 0.5f}, {0, 30}, {900, 960}}, theme::Background, 30);
  auto* player = screen->AddComponent<tut::VideoPlayer>();
  player->screen = screen;
  player->clip = tut::VideoClips::Load("Tutorial\\page-01");
  auto* logic = panelRoot->AddComponent<tut::TutorialLogic>();
  logic->VideoPlayer = player;
  ui_kit::Button next = ui_kit::MakeButton(panel, "NextButton", {{0.5f, 0}, {0, 110}, {480, 140}}, "Next", nullptr);
  logic->NextButton = next.button;
  next.object->SetActive(false);
  logic->TutorialEnded.Subscribe([controller](engine::GameObject* sender) { controller->LogicObject_TutorialEnded(sender); });

  engine::GameObject* pause = controller->m_pausePopup;
  if (!pause) return;
  // Under the pause menu's panel, where a stuck player looks for help.
  ui_kit::MakeButton(pause->Find("Panel"), "HowToPlay", {{0.5f, 1}, {0, PauseRowY(3)}, {560, PauseButtonHeight}}, "How to play",
                     [pause, panelRoot, logic] {
                       pause->SetActive(false);
                       panelRoot->SetActive(true);
                       logic->StartTutorial();
                     },
                     ButtonStyle::Secondary);
}

void BuildTutorialObjects(engine::Scene& scene, engine::GameObject* canvas, GameController* controller,
                          BombsLeftToUse* bombs, bool guided) {
  namespace tut = Assets::Scripts::Tutorial;
  using Assets::Scripts::Level::LevelDescription;
  BuildPageTutorial(canvas, controller);
  const int levelId = Assets::Scripts::Level::LevelProvider::ActiveLevel().LevelId;
  if (!guided || (levelId != LevelDescription::TutorialLevelId && levelId != LevelDescription::Tutorial2LevelId))
    return;
  // Until the tutorial says otherwise the piece hangs where it appears and nothing can be done.
  controller->StateSettings = GameStateSettings::ShowGhost;

  // Created after the controller, so that its start finds the board laid out.
  engine::GameObject* tutorial = scene.CreateObject("Tutorial");
  tutorial->transform().SetPosition(controller->transform().position());
  engine::GameObject* hints = tutorial->CreateChild("TutorialObjects");
  // Hints sit between the HUD and the board, clear of the piece, its ghost and the HUD.
  const std::vector<engine::GameObject*> hud{canvas->Find("HudTop"), canvas->Find("TopBar")};
  if (levelId == LevelDescription::TutorialLevelId) {
    const HintSpec hintSpecs[] = {
        {"InitialShapeDropdown", "Swipe down\n(or tap Drop)\nto drop it", true},
        {"MoveShapeRight", "Tap the right half of the screen\n3 times to move the shape right"},
        {"MoveShapeLeft", "Now tap the left half\n3 times to move it back"},
        {"RotateMapRight", "Swipe right (or tap \u21BB)\ntwice to turn the board"},
        {"RotateMapLeft", "Swipe left (or tap \u21BA)\ntwice to turn it back"},
        {"BuildCircles", "Fill a whole ring\naround the core\nand it clears\nfor points", true},
        {"DropShape", "The shape fits\nthe gap. Swipe\ndown to drop it!", true},
        {"HighlightCirlces", "Ring complete!\nWatch it clear", true},
        {"GoodLuck", "You know\nthe moves.\nGood luck!", true},
    };
    for (const HintSpec& hint : hintSpecs) BuildHint(hints, hint, controller, hud);

    engine::GameObject* popup = ui_kit::MakePopup(canvas, "TutorialStartPopup", {900, 820});
    engine::GameObject* panel = popup->Find("Panel");
    ui_kit::MakeLabel(panel, "Title", {{0.5f, 1}, {0, -120}, {820, 110}}, "Welcome!", 84, theme::Accent,
                      engine::TextAlign::Center, true);
    ui_kit::MakeLabel(panel, "Body", {{0.5f, 0.5f}, {0, 50}, {820, 300}},
                      "Shapes fall towards the core.\nLet's learn the moves,\none at a time.", 54);
    auto* script = tutorial->AddComponent<tut::Level1Tutorial>();
    script->m_gameController = controller;
    script->m_tutorialObjectsParent = hints;
    script->m_tutorialStartPopup = popup;
    ui_kit::MakeButton(panel, "Start", {{0.5f, 0}, {0, 140}, {520, 150}}, "Let's go", [script] { script->StartTutorial(); });
  } else {
    const HintSpec hintSpecs[] = {
        {"LumpDetails", "A lump gives\nbonus points.\nThe falling shape\npicks it up!", true},
        {"BombHint", "Tap the bomb\nbutton below\nto swap the shape\nfor a bomb", true},
        {"WellDone", "Boom!\nWell done!", true},
    };
    for (const HintSpec& hint : hintSpecs) BuildHint(hints, hint, controller, hud);
    auto* script = tutorial->AddComponent<tut::Level2Tutorial>();
    script->m_gameController = controller;
    script->m_tutorialObjectsParent = hints;
  }
  // After the hints, so it sees where they are this frame.
  if (engine::GameObject* panel = canvas->Find("ScorePanel"))
    KeepResultPanelClearOfHints(tutorial->CreateChild("ResultPanelPlacement"), panel, hints);
  // Developer aid: COREFALL_TUTORIAL_DEMO=1 lets the guided level play itself; a hint's name stops
  // it at that hint; "Pages" opens the page tutorial.
  if (const char* demo = std::getenv("COREFALL_TUTORIAL_DEMO"); demo && *demo) {
    auto* driver = tutorial->AddComponent<tut::TutorialDemo>();
    driver->hints = hints;
    if (std::string(demo) != "1") driver->stopAt = demo;
    // "Pages" or "PagesN": the page tutorial, skipped on to page N.
    const std::string mode = demo;
    if (mode.rfind("Pages", 0) == 0)
      if (engine::GameObject* howTo = controller->m_pausePopup ? controller->m_pausePopup->Find("Panel/HowToPlay") : nullptr) {
        const int page = mode.size() > 5 ? std::atoi(mode.c_str() + 5) : 1;
        auto* logic = canvas->Find("TutorialPanel")->GetComponent<tut::TutorialLogic>();
        driver->openPages = [controller, howTo, driver, logic, page] {
          if (driver->first) driver->first->StartTutorial();
          controller->SwitchPause(true);
          howTo->GetComponent<engine::UiButton>()->Click();
          for (int i = 1; i < page; ++i) logic->Next();
        };
      }
    driver->controller = controller;
    driver->first = tutorial->GetComponent<tut::Level1Tutorial>();
    driver->second = tutorial->GetComponent<tut::Level2Tutorial>();
    driver->bombs = bombs;
  }
}
// ---- end of tutorials ----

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
  if (options.levelBuildMode) BuildAuthoringBand(canvas);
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
  // The pause menu: everything in one column inside its panel ("How to play" joins it with the page
  // tutorial, below "Levels").
  engine::GameObject* pause = ui_kit::MakePopup(canvas, "PausePopup", {820, PausePanelHeight});
  engine::GameObject* recolour = ui_kit::MakePopup(canvas, "ColoursPopup", {860, 800});
  {
    engine::GameObject* panel = pause->Find("Panel");
    ui_kit::MakeLabel(panel, "Title", {{0.5f, 1}, {0, -100}, {700, 120}}, "Paused", 90, theme::Text, engine::TextAlign::Center, true);
    ui_kit::MakeButton(panel, "Resume", {{0.5f, 1}, {0, PauseRowY(0)}, {560, PauseButtonHeight}}, "Resume", [controller] { controller->SwitchPause(true); });
    ui_kit::MakeButton(panel, "Retry", {{0.5f, 1}, {0, PauseRowY(1)}, {560, PauseButtonHeight}}, "Retry", [controller] { controller->RetryLevel(); },
                       ButtonStyle::Secondary);
    ui_kit::MakeButton(panel, "Menu", {{0.5f, 1}, {0, PauseRowY(2)}, {560, PauseButtonHeight}}, "Levels", [controller] { controller->GoToLevelSelect(); },
                       ButtonStyle::Secondary);
    // The look of the board: the next of the four skins, the level restarted in it. A run under
    // way is not thrown away without asking.
    ui_kit::MakeButton(panel, "Skin", {{0.5f, 1}, {0, PauseRowY(4)}, {560, PauseButtonHeight}}, "\u25D0 Colours",
                       [controller, pause, recolour] {
                         if (controller->m_landedShapes == 0) return controller->SwitchBackground();
                         pause->SetActive(false);
                         recolour->SetActive(true);
                       },
                       ButtonStyle::Secondary);
    engine::GameObject* ask = recolour->Find("Panel");
    ui_kit::MakeLabel(ask, "Body", {{0.5f, 1}, {0, -170}, {780, 200}}, "New colours restart this level.\nRestart?", 56, theme::Text,
                      engine::TextAlign::Center, true);
    // One above the other: "Keep playing" needs the panel's width to stay on one line.
    ui_kit::MakeButton(ask, "Restart", {{0.5f, 0}, {0, 285}, {600, 150}}, "Restart", [controller] { controller->SwitchBackground(); });
    ui_kit::MakeButton(ask, "KeepPlaying", {{0.5f, 0}, {0, 110}, {600, 150}}, "Keep playing",
                       [pause, recolour] {
                         recolour->SetActive(false);
                         pause->SetActive(true);
                       },
                       ButtonStyle::Secondary);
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
    // Wide enough that "No thanks" stays on one line.
    ui_kit::MakeButton(panel, "Watch", {{0.5f, 0}, {-205, 130}, {390, 150}}, "Watch", [bombs] { bombs->ShowAd(); })
        .label->fontSize = 58;
    ui_kit::MakeButton(panel, "NoThanks", {{0.5f, 0}, {205, 130}, {390, 150}}, "No thanks",
                       [bombs] { bombs->JustResume(); }, ButtonStyle::Secondary)
        .label->fontSize = 58;
  }
  controller->m_rewardedVideoPopup = offer;
  BuildPlayEnergyPopups(canvas, controller);
  // Leaving the level-end popup goes through the rate-us popup when enough play time is counted.
  if (auto* levelEnd = end->GetComponent<LevelCompletePopupLogic>()) ConnectRateUs(*levelEnd, BuildRateUsPopup(canvas));
  BuildTutorialObjects(scene, canvas, controller, bombs, options.guidedTutorials);
  controller->GuidedTutorials = options.guidedTutorials;
  // ---- popups over everything else (game_hud.cpp) ----
  KeepPopupsOnTop(canvas);
  PlacePopupsInTheFreeBand(canvas);
  return parts;
}

}  // namespace scenes
