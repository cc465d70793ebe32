// The guided levels' screen layout. Where the hints sit: at every frame of both guided levels, on
// three phone screens and a wide window, a hint on screen covers neither the falling piece, its
// ghost, nor any part of the HUD, lies on the screen, never sits on another hint, and the points
// panel that flashes after a collapse never sits on it. The welcome popup and the pause
// menu: one shows at a time, the newest, and only it takes touches.
#include <string>
#include <vector>

#include "engine/camera.h"
#include "play/bombs_left_to_use.h"
#include "tutorial/level1_tutorial.h"
#include "tutorial/level2_tutorial.h"
#include "tutorial/tutorial_fixture_testing.h"

namespace {

using Assets::Scripts::Tutorial::Level1Tutorial;
using Assets::Scripts::Tutorial::Level2Tutorial;
using Flags = GameStateSettings;

struct ScreenSize {
  int w, h;
};
const ScreenSize Sizes[] = {{1080, 1920}, {720, 1280}, {1080, 2400}, {1920, 1080}};

struct HintLayout : GuidedLevel, ::testing::WithParamInterface<ScreenSize> {
  int checkedFrames = 0;
  // Frames where the points panel showed beside a hint.
  int panelFrames = 0;
  std::vector<std::string> hintsSeen;

  void SetUp() override {
    engine::Ctx().screen.width = GetParam().w;
    engine::Ctx().screen.height = GetParam().h;
  }

  static engine::Camera& Camera() { return *engine::Ctx().scenes.Current()->mainCamera; }

  // The screen rectangle (pixels, y up) of a world-space box.
  static engine::UiBox ToScreen(engine::Vector3 centre, float w, float h) {
    const engine::Vector3 a = Camera().WorldToScreenPoint({centre.x - w / 2, centre.y - h / 2, centre.z});
    const engine::Vector3 b = Camera().WorldToScreenPoint({centre.x + w / 2, centre.y + h / 2, centre.z});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  }

  // The rectangles of the cells of an element container (its effects, such as a bomb's flash, left
  // out): each element's picture, or its cell where it has none.
  static std::vector<engine::UiBox> PicturesOf(const ElementContainer* shape) {
    std::vector<engine::UiBox> boxes;
    if (!shape || !shape->gameObject()->activeInHierarchy()) return boxes;
    for (const Element* e : shape->Elements()) {
      const engine::GameObject& o = *e->gameObject();
      const auto* r = o.GetComponent<engine::SpriteRenderer>();
      if (r && (!r->enabled || r->color.a <= 0.01f)) continue;
      const engine::Vector3 s = o.transform().lossyScale();
      const engine::Vector2 size = r && r->sprite ? r->sprite->size : engine::Vector2{1, 1};
      boxes.push_back(ToScreen(o.transform().position(), size.x * std::fabs(s.x), size.y * std::fabs(s.y)));
    }
    return boxes;
  }

  // Every drawn part of the HUD: the score block, the pause button, the action row and the bomb.
  static std::vector<std::pair<std::string, engine::UiBox>> Hud() {
    std::vector<std::pair<std::string, engine::UiBox>> out;
    for (const char* path : {"Canvas/Frame/HudTop", "Canvas/Frame/TopBar", "Canvas/Frame/Buttons", "Canvas/Frame/BombButton"}) {
      engine::GameObject* root = engine::Ctx().scenes.Current()->Find(path);
      EXPECT_NE(root, nullptr) << path;
      if (!root || !root->activeInHierarchy()) continue;
      root->VisitHierarchy(false, [&](const engine::GameObject& o) {
        const auto* text = o.GetComponent<engine::UiText>();
        if ((text && !text->text.empty()) || o.GetComponent<engine::UiImage>() || o.GetComponent<engine::UiSlider>())
          out.emplace_back(o.name, engine::UiSystem::Rect(o));
        return true;
      });
    }
    return out;
  }

  // The drawn parts of the points panel while it shows: its digits and its lines.
  static std::vector<std::pair<std::string, engine::UiBox>> PointsPanel() {
    std::vector<std::pair<std::string, engine::UiBox>> out;
    engine::GameObject* panel = engine::Ctx().scenes.Current()->Find("Canvas/Frame/ScorePanel");
    EXPECT_NE(panel, nullptr);
    if (!panel || !panel->activeInHierarchy() || engine::UiSystem::Alpha(*panel) <= 0.01f) return out;
    panel->VisitHierarchy(false, [&](const engine::GameObject& o) {
      const auto* text = o.GetComponent<engine::UiText>();
      if ((text && !text->text.empty()) || o.GetComponent<engine::UiImage>()) out.emplace_back(o.name, engine::UiSystem::Rect(o));
      return true;
    });
    return out;
  }

  // One frame, then the check of every hint whose text shows.
  void CheckedFrame() {
    Frame();
    const auto& screen = engine::Ctx().screen;
    std::vector<engine::UiBox> plates;
    engine::GameObject* hints = engine::Ctx().scenes.Current()->Find("Tutorial/TutorialObjects");
    ASSERT_NE(hints, nullptr);
    for (const auto& hint : hints->children()) {
      if (!hint->activeInHierarchy()) continue;
      if (hint->Find("HintText")->GetComponent<engine::WorldText>()->color.a <= 0.01f) continue;
      const engine::GameObject* plate = hint->Find("Plate");
      const engine::Vector3 scale = plate->transform().lossyScale();
      const engine::UiBox box = ToScreen(plate->transform().position(), scale.x, scale.y);
      const std::string at = hint->name + " at " + std::to_string(engine::Ctx().clock.Time()) + " s";
      if (std::find(hintsSeen.begin(), hintsSeen.end(), hint->name) == hintsSeen.end()) hintsSeen.push_back(hint->name);
      EXPECT_TRUE(box.x >= -0.5f && box.y >= -0.5f && box.x + box.w <= screen.width + 0.5f && box.y + box.h <= screen.height + 0.5f)
          << at << " leaves the screen";
      for (const engine::UiBox& p : PicturesOf(c->m_activeShape))
        EXPECT_FALSE(box.Overlaps(p)) << at << " covers the piece: plate " << box.x << "," << box.y << " " << box.w << "x" << box.h
                                      << ", piece " << p.x << "," << p.y << " " << p.w << "x" << p.h;
      for (const engine::UiBox& p : PicturesOf(c->m_ghostShape)) EXPECT_FALSE(box.Overlaps(p)) << at << " covers the ghost";
      for (const auto& [name, p] : Hud()) EXPECT_FALSE(box.Overlaps(p)) << at << " covers the HUD's " << name;
      for (const engine::UiBox& other : plates) EXPECT_FALSE(box.Overlaps(other)) << at << " sits on another hint";
      const auto panel = PointsPanel();
      for (const auto& [name, p] : panel)
        EXPECT_FALSE(box.Overlaps(p)) << at << " lies under the points panel's " << name << ": plate " << box.x << "," << box.y << " "
                                      << box.w << "x" << box.h << ", panel part " << p.x << "," << p.y << " " << p.w << "x" << p.h;
      // Moved off the hint, the panel still keeps off the HUD.
      for (const auto& [name, p] : panel)
        for (const auto& [hudName, h] : Hud()) EXPECT_FALSE(p.Overlaps(h)) << at << ": the points panel's " << name << " covers the HUD's " << hudName;
      panelFrames += !panel.empty();
      plates.push_back(box);
      ++checkedFrames;
    }
  }
};

TEST_P(HintLayout, Level0HintsStayClearOfThePieceTheGhostAndTheHud) {
  Start(0);
  auto* t = engine::Ctx().scenes.Current()->Find("Tutorial")->GetComponent<Level1Tutorial>();
  ASSERT_NE(t, nullptr);
  // A player who takes a second and a half over each action, so every step's hint comes up.
  using Status = Level1Tutorial::Level1TutorialStatus;
  double last = -1e9;
  for (int frame = 0; frame < Frames(120) && t->currentStatus != Status::TutorialEnded; ++frame) {
    if (engine::Ctx().clock.Time() - last >= 1.5) {
      const Flags f = c->StateSettings;
      const auto before = std::make_pair(t->currentStatus, t->actionCounter);
      switch (t->currentStatus) {
        case Status::PendingRightTap:
          if (t->m_tutorialStartPopup->activeSelf())
            t->StartTutorial();
          else if (HasFlag(f, Flags::AbleToMoveShapeRight))
            c->MoveRight();
          break;
        case Status::PendingLeftTap:
          if (HasFlag(f, Flags::AbleToMoveShapeLeft)) c->MoveLeft();
          break;
        case Status::PendingSwipeRight:
          if (HasFlag(f, Flags::AbleToRotateMapRight)) c->TryRotateBoard(true);
          break;
        case Status::PendingSwipeLeft:
          if (HasFlag(f, Flags::AbleToRotateMapLeft)) c->TryRotateBoard(false);
          break;
        case Status::PendingFirstSwipeDown:
        case Status::PendingSwipeDown:
          if (HasFlag(f, Flags::AbleToDropShape) && !HasFlag(f, Flags::ShapeFalling)) c->DropDown();
          break;
        default:
          break;
      }
      if (before != std::make_pair(t->currentStatus, t->actionCounter)) last = engine::Ctx().clock.Time();
    }
    CheckedFrame();
    if (HasFailure()) return;
  }
  EXPECT_EQ(t->currentStatus, Status::TutorialEnded);
  EXPECT_EQ(hintsSeen, (std::vector<std::string>{"InitialShapeDropdown", "MoveShapeRight", "MoveShapeLeft", "RotateMapRight",
                                                 "RotateMapLeft", "BuildCircles", "DropShape", "HighlightCirlces", "GoodLuck"}));
  EXPECT_GT(checkedFrames, Frames(20));
  EXPECT_GT(panelFrames, 0) << "no collapse while a hint showed";
}

TEST_P(HintLayout, Level1HintsStayClearOfThePieceTheGhostAndTheHud) {
  Start(1);
  // A player who reads each hint for half a second, then does what it asks.
  const Level1Play play = PlayLevel1(0.5, [](bool) {}, [&] {
    CheckedFrame();
    return !HasFailure();
  });
  if (HasFailure()) return;
  EXPECT_TRUE(play.dropped && play.bombed);
  EXPECT_EQ(hintsSeen, (std::vector<std::string>{"LumpDetails", "BombHint", "WellDone"}));
}

struct WelcomeAndPause : GuidedLevel {
  static engine::GameObject* Shown() {
    // The one popup drawn: a shown popup of the canvas that is not made see-through.
    engine::GameObject* shown = nullptr;
    int count = 0;
    for (const auto& p : engine::Ctx().scenes.Current()->Find("Canvas/Frame")->children())
      if (p->activeSelf() && p->Find("Panel") && engine::UiSystem::Alpha(*p) > 0.5f) {
        shown = p.get();
        ++count;
      }
    EXPECT_LE(count, 1);
    return shown;
  }
  // The object a touch at the middle of `o` reaches.
  static engine::GameObject* Reached(engine::GameObject* o) {
    std::vector<engine::Scene*> scenes{engine::Ctx().scenes.Current()};
    engine::GameObject* hit = engine::UiSystem::HitTest(scenes, engine::UiSystem::Rect(*o).Center());
    while (hit && !hit->GetComponent<engine::UiButton>() && !hit->Find("Panel")) hit = hit->parent();
    return hit;
  }
};

TEST_F(WelcomeAndPause, PauseOverTheWelcomeShowsOnlyThePauseMenuThenTheWelcomeAgain) {
  Start(0);
  auto* t = engine::Ctx().scenes.Current()->Find("Tutorial")->GetComponent<Level1Tutorial>();
  engine::GameObject* welcome = t->m_tutorialStartPopup;
  engine::GameObject* pause = c->m_pausePopup;
  engine::GameObject* start = welcome->Find("Panel/Start");
  Frame();
  EXPECT_EQ(Shown(), welcome);
  EXPECT_EQ(Reached(start), start);

  // Escape while the welcome shows: the pause menu alone, and a touch on the welcome's button
  // reaches the pause menu instead.
  engine::Ctx().input.PressKey(engine::Key::Escape);
  Frame();
  ASSERT_TRUE(c->m_pause);
  Frame();
  EXPECT_EQ(Shown(), pause);
  engine::GameObject* reached = Reached(start);
  ASSERT_NE(reached, nullptr);
  EXPECT_TRUE(reached == pause || reached->parent() == pause->Find("Panel")) << reached->name;
  EXPECT_EQ(Reached(pause->Find("Panel/Resume")), pause->Find("Panel/Resume"));

  // Resume: after the countdown the welcome is back, on top, and starts the tutorial.
  Press(pause->Find("Panel/Resume"));
  EXPECT_TRUE(RunUntil([&] { return !c->m_pause; }, Frames(5)));
  Frame();
  EXPECT_EQ(Shown(), welcome);
  Press(start);
  EXPECT_FALSE(welcome->activeSelf());
  EXPECT_EQ(t->currentStatus, Level1Tutorial::Level1TutorialStatus::PendingFirstSwipeDown);
  EXPECT_EQ(Shown(), nullptr);
}

TEST_F(WelcomeAndPause, WelcomeOpenedOverThePauseMenuIsTheOnlyOneShown) {
  Start(0);
  auto* t = engine::Ctx().scenes.Current()->Find("Tutorial")->GetComponent<Level1Tutorial>();
  engine::GameObject* welcome = t->m_tutorialStartPopup;
  engine::GameObject* pause = c->m_pausePopup;
  welcome->SetActive(false);
  c->SwitchPause(true);
  Frame();
  EXPECT_EQ(Shown(), pause);
  welcome->SetActive(true);
  Frame();
  EXPECT_EQ(Shown(), welcome);
  EXPECT_EQ(Reached(welcome->Find("Panel/Start")), welcome->Find("Panel/Start"));
  EXPECT_NE(Reached(pause->Find("Panel/Resume")), pause->Find("Panel/Resume"));
  welcome->SetActive(false);
  Frame();
  EXPECT_EQ(Shown(), pause);
}

INSTANTIATE_TEST_SUITE_P(Phones, HintLayout, ::testing::ValuesIn(Sizes), [](const auto& info) {
  return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
});

}  // namespace
