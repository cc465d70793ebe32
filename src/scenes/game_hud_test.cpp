// The game scene's HUD as laid out: the result panel's lines and digits, the level-end popup's
// stars and stored result, and the progress bar's marks on an infinite level.
#include "scenes/game_hud.h"

#include <gtest/gtest.h>

#include "engine/context.h"
#include "engine/engine.h"
#include "levels/level_provider.h"
#include "play/game_controller.h"
#include "play/hud.h"
#include "play/level_complete_popup_logic.h"
#include "presentation/picture_names.h"
#include "levels/test_levels_testing.h"
#include "scenes/game_scene.h"
#include "scenes/ui_kit.h"

namespace {

using Assets::Scripts::Level::LevelProvider;

// Base fixture, built anew for each test, so contexts and levels set up here are per test. The
// pointers are not owned: Build fills them with objects of the current scene, and a test has to
// call Build before it uses them.
struct HudTest : ::testing::Test {
  engine::ScopedTestContext ctx;
  // Looked up on each call rather than stored, so after a scene load Build places its objects in
  // the new scene.
  engine::Scene& scene() { return *ctx->scenes.Current(); }
  engine::GameObject* canvas = nullptr;
  GameController* controller = nullptr;

  void SetUp() override { RegisterPictureNames(ctx->resources); }
  // A canvas and a controller that never starts; its progress record is made here.
  void Build(std::vector<test_levels::LevelRecipe> levels, int active) {
    // The levels go in first, because the progress record below is made from LevelProvider's
    // active level.
    test_levels::Install(levels, active);
    canvas = ui_kit::MakeCanvas(scene(), "Canvas", false);
    controller = scene().CreateObject("GameController")->AddComponent<GameController>();
    controller->enabled = false;
    // The record gets a LevelDescription object of its own, constructed from the active level at
    // this moment. A test that wants a record for another level has to call Build again.
    controller->m_progressInfo =
        std::make_shared<GameProgressInfo>(std::make_shared<Assets::Scripts::Level::LevelDescription>(LevelProvider::ActiveLevel()));
  }
  // Makes the event arguments by hand, so a test can give the displayer exact figures without
  // playing a landing. Fields other than these three keep their defaults.
  static UserActionResultEventArgs Result(int circles, int lumps, int score) {
    UserActionResultEventArgs e;
    e.Result.CirclesCleared = circles;
    e.Result.LumpsCleared = lumps;
    e.Result.ActionScore = score;
    return e;
  }
  // Takes the parents into account, and a null pointer counts as not shown. A check that something
  // is hidden therefore says something about the part itself only while its parents are active.
  static bool Shown(engine::GameObject* o) { return o && o->activeInHierarchy(); }
  // Reads the score back as sprite paths in child order, one per digit. Digits of an earlier
  // result stay among the children until a frame has run, so those already marked for destruction
  // are left out.
  static std::vector<std::string> Digits(engine::GameObject* panel) {
    std::vector<std::string> names;
    for (const auto& c : panel->Find("LinesInfoHolder/ActionScoreText")->children())
      if (!c->destroying()) names.push_back(c->GetComponent<engine::UiImage>()->sprite->Path());
    return names;
  }
};

TEST_F(HudTest, ResultPanelShowsOnlyTheLinesALandingEarned) {
  Build({{.id = 3}}, 3);
  engine::GameObject* panel = scenes::BuildResultPanel(canvas, controller);
  auto* displayer = panel->GetComponent<ScoreDisplayer>();
  engine::Engine::RunFrame();
  EXPECT_FALSE(panel->activeSelf()) << "hidden after its first frame";

  // One circle, no lumps: only the points.
  controller->m_progressInfo->NewUserActionResult();
  controller->m_progressInfo->CleanedCircle(2, 12, 0);
  // Finishing the action raises the result event, which proves that the displayer is subscribed to
  // the progress record. The next result is passed to the handler directly to control its numbers.
  controller->m_progressInfo->FinishUserActionResult();  // through the event
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_FALSE(Shown(panel->Find("LinesInfoHolder/LumpInfo")));
  EXPECT_FALSE(Shown(panel->Find("LinesInfoHolder/LinesComboText")));
  EXPECT_FALSE(Digits(panel).empty());

  // Two circles and three lumps worth 1250 in all.
  displayer->M_progressInfo_OnUserActionResult(*controller->m_progressInfo, Result(2, 3, 1250));
  EXPECT_TRUE(Shown(panel->Find("LinesInfoHolder/LumpInfo")));
  EXPECT_EQ(panel->Find("LinesInfoHolder/LumpInfo/Info")->GetComponent<engine::UiText>()->text, "x3 420");
  EXPECT_TRUE(Shown(panel->Find("LinesInfoHolder/LinesComboText")));
  EXPECT_EQ(panel->Find("LinesInfoHolder/LinesComboText")->GetComponent<engine::UiText>()->text, "Combo! x2");
  // 1250 has to give exactly the four sprites 1, 2, 5, 0. No frame has run since the first result,
  // so this also shows that the first result's digits are already marked for destruction.
  EXPECT_EQ(Digits(panel), (std::vector<std::string>{"ActionResultFont/1", "ActionResultFont/2", "ActionResultFont/5",
                                                     "ActionResultFont/0"}));
  // One frame lets the destroyed digits leave the child list, so the size checked next counts them
  // all, with no filter.
  engine::Engine::RunFrame();
  EXPECT_EQ(panel->Find("LinesInfoHolder/ActionScoreText")->children().size(), 4u) << "the earlier digits are gone";
  // Digits run left to right.
  const auto& row = panel->Find("LinesInfoHolder/ActionScoreText")->children();
  for (size_t i = 1; i < row.size(); ++i)
    EXPECT_LT(row[i - 1]->GetComponent<engine::UiRect>()->offset.x, row[i]->GetComponent<engine::UiRect>()->offset.x);
}

// Follows one showing by frame count: alpha 0.1 at once, full by frame 30, still full at frame 90,
// and the panel inactive by frame 150. A change to the fade or hold times has to keep within these
// points or move them.
TEST_F(HudTest, ResultPanelFadesInHoldsAndGoes) {
  Build({{.id = 3}}, 3);
  engine::GameObject* panel = scenes::BuildResultPanel(canvas, controller);
  engine::Engine::RunFrame();
  auto* group = panel->GetComponent<engine::CanvasGroup>();
  panel->GetComponent<ScoreDisplayer>()->M_progressInfo_OnUserActionResult(*controller->m_progressInfo, Result(1, 0, 80));
  EXPECT_NEAR(group->alpha, 0.1f, 1e-6) << "starts from nothing";
  engine::Engine::RunFrames(30);
  EXPECT_NEAR(group->alpha, 1.0f, 1e-5);
  engine::Engine::RunFrames(60);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_NEAR(group->alpha, 1.0f, 1e-5);
  engine::Engine::RunFrames(60);
  EXPECT_FALSE(panel->activeSelf());
}

// Adds the level-end popup. Each test builds it after Build, since the popup takes the controller
// made there, and then sets both pointers.
struct PopupTest : HudTest {
  engine::GameObject* popup = nullptr;
  LevelCompletePopupLogic* logic = nullptr;
  // The index counts from 0, so StarLook(1) is the second star. The result is compared by pointer
  // with the logic's achieved and not-achieved sprites, so no picture content is examined.
  const engine::Sprite* StarLook(int i) {
    return popup->Find("PopupElements/AchievedGolds/Star_03_Anim_06")->children()[static_cast<size_t>(i)]
        ->GetComponent<engine::UiImage>()->sprite;
  }
};

TEST_F(PopupTest, StarsAtExactThresholds) {
  // The level's price of a ring-1 element is 66: thresholds that it meets exactly.
  Build({{.id = 6, .two = 660, .three = 1320}}, 6);
  popup = scenes::BuildLevelCompletePopup(canvas, controller, nullptr, nullptr);
  logic = popup->GetComponent<LevelCompletePopupLogic>();
  auto& p = *controller->m_progressInfo;
  p.NewUserActionResult();
  while (p.CleanedCircleSum() < 660) p.CleanedCircle(1, 1, 0);
  // Ten elements at 66 make 660. If the price changed, the loop could stop past the threshold, say
  // at 700 for a price of 100, and the equality case would go untested; this assertion stops the
  // test instead.
  ASSERT_EQ(p.CleanedCircleSum(), 660);
  logic->OnLevelComplete(true, p, 0, "");
  EXPECT_EQ(StarLook(1), logic->notAchievedMaterial) << "equal to TwoStarsPoints";
  // The sum goes to 726, above 660 and still below 1320, so the second star lights and the third
  // stays dark. The same popup is used again, so the call must also replace the look it set
  // before.
  p.CleanedCircle(1, 1, 0);
  logic->OnLevelComplete(true, p, 0, "");
  EXPECT_EQ(StarLook(1), logic->achievedMaterial) << "one step more";
  EXPECT_EQ(StarLook(2), logic->notAchievedMaterial);
}

TEST_F(PopupTest, LostLevelShowsAlmostDoneAndLeavesStoringToTheRunEnd) {
  Build({{.id = 6}}, 6);
  popup = scenes::BuildLevelCompletePopup(canvas, controller, nullptr, nullptr);
  logic = popup->GetComponent<LevelCompletePopupLogic>();
  // Shown looks at the whole chain of parents, so with an inactive popup every hidden-part check
  // below would pass whatever OnLevelComplete did.
  popup->SetActive(true);
  auto& p = *controller->m_progressInfo;
  p.NewUserActionResult();
  p.CleanedCircle(1, 6, 0);
  logic->OnLevelComplete(false, p, 1234, "");
  EXPECT_FALSE(Shown(popup->Find("PopupElements/LevelCompletedHeader")));
  // This label is switched through its text component's enabled flag, so the check reads that flag
  // and not the object's active state.
  EXPECT_TRUE(popup->Find("PopupElements/AlmostDone")->GetComponent<engine::UiText>()->enabled);
  EXPECT_FALSE(Shown(popup->Find("PopupElements/Buttons/NextButton")));
  EXPECT_FALSE(Shown(popup->Find("PopupElements/ScoreLabels")));
  EXPECT_FALSE(Shown(popup->Find("PopupElements/AchievedGolds")));
  // The controller stored the run when it ended; the popup writes nothing of its own.
  EXPECT_TRUE(LevelProvider::CompletedLevelsResults().empty());
}

TEST_F(PopupTest, ButtonsHandOverToRateUsWhenItIsDue) {
  Build({{.id = 6}, {.id = 8}}, 6);
  int loads = 0;
  ctx->scenes.Register("level_simple_select", [&](engine::Scene&) { ++loads; });
  popup = scenes::BuildLevelCompletePopup(canvas, controller, nullptr, nullptr);
  logic = popup->GetComponent<LevelCompletePopupLogic>();
  engine::GameObject* rateUs = scene().CreateObject("RateUs");
  // Starts inactive, so finding it active later can only come from the hand-over.
  rateUs->SetActive(false);
  std::function<void()> handed;
  int shown = 0;
  logic->rateUs = rateUs;
  logic->canShowRateUsScreen = [] { return true; };
  // Keeps the continuation instead of running it, which lets the test decide when the player is
  // done with the rate-us popup.
  logic->rateUsContinueWith = [&](std::function<void()> f) { handed = std::move(f); };
  logic->onRateUsPopupShown = [&] { ++shown; };
  popup->SetActive(true);
  logic->GoToLevelSelect();
  EXPECT_FALSE(popup->activeSelf());
  EXPECT_TRUE(rateUs->activeSelf());
  EXPECT_EQ(shown, 1);
  // Calling an empty std::function throws, so the test stops here if nothing was handed over.
  ASSERT_TRUE(handed);
  // Scene loads asked for during play take effect in a later frame. Without this frame a count of
  // 0 would prove nothing, as even a load requested at once would not have happened yet.
  engine::Engine::RunFrame();
  EXPECT_EQ(loads, 0) << "the map waits for the rate-us popup";
  handed();
  engine::Engine::RunFrame();
  EXPECT_EQ(loads, 1);

  // Not due: the next level starts at once.
  int games = 0;
  ctx->scenes.Register("main", [&](engine::Scene&) { ++games; });
  ctx->scenes.LoadSceneNow("main");
  // The scene was replaced, so the canvas and controller have to be made again in the new one.
  // Installing the levels again also puts the active level back to 6.
  Build({{.id = 6}, {.id = 8}}, 6);
  popup = scenes::BuildLevelCompletePopup(canvas, controller, nullptr, nullptr);
  popup->GetComponent<LevelCompletePopupLogic>()->NextLevel();
  // The next level is the next one in the installed list, not the id plus one: 6 is followed by 8.
  EXPECT_EQ(LevelProvider::ActiveLevel().LevelId, 8);
}

TEST_F(HudTest, InfiniteLevelGetsAnInfinityMarkAtTheEnd) {
  // Four steps give five marks, as an infinite level gets one more past its last step: 100 becomes
  // 120.
  Build({{.id = 27, .infinite = true, .steps = {0, 30, 60, 100}}}, 27);
  scenes::BuildHudTop(canvas, controller);
  engine::Engine::RunFrames(2);
  engine::GameObject* bar = canvas->Find("HudTop/LevelProgress");
  ASSERT_NE(bar, nullptr);
  const auto& marks = bar->GetComponent<Level_Progress_Slider>()->IntermediateDots();
  // Has to be an assertion, since the code below indexes marks and counts up to 4.
  ASSERT_EQ(marks.size(), 5u);
  const std::vector<int> counts{0, 30, 60, 100, 120};
  const float w = bar->GetComponent<engine::UiRect>()->size.x;
  auto mark = [&](size_t i) { return marks[i].Image->gameObject()->GetComponent<engine::UiRect>(); };
  for (size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(marks[i].ElementsToClean, counts[i]);
  // Stages this close would put the marks on one another in the bar: they keep their order, the
  // first and the last stay at the bar's ends, and the others stand a whole mark apart.
  EXPECT_NEAR(mark(0)->offset.x, 0, 1e-3);
  EXPECT_NEAR(mark(4)->offset.x, w, 1e-3);
  // The distance between neighbours is measured against the mark's own width, so the check holds
  // for any mark size.
  for (size_t i = 1; i < marks.size(); ++i) EXPECT_GE(mark(i)->offset.x - mark(i - 1)->offset.x, mark(i)->size.x) << i;
  // The added mark reads as infinity on the bar, while its entry in the label row below still
  // gives the number 120.
  EXPECT_EQ(marks[4].Image->gameObject()->GetComponentInChildren<engine::UiText>()->text, "\u221E");
  EXPECT_EQ(marks[3].Image->gameObject()->GetComponentInChildren<engine::UiText>()->text, "100");
  const auto& labels = canvas->Find("HudTop/StageLabels")->GetComponent<LevelIntermediateDotsGenerator>()->DotsTexts();
  ASSERT_EQ(labels.size(), 5u);
  EXPECT_EQ(labels[4]->text, "120");
  // The fill runs against the level's own total (full at 100 cleaned), through the marks' move: at
  // 50 of 100 it stands where the "60" mark stands (60 of the bar's 120), and at 90 it lies between
  // the moved "100" mark and the "∞" in the share it had between them before the move.
  EXPECT_LT(mark(3)->offset.x, w * 100 / 120.0f - 1);
  // Each pair is the elements to add and the expected fill position. The first gives 50 of 100,
  // half the bar, where 60 of 120 lies. The second brings the total to 90, a share of 0.9. The
  // "100" mark belongs at 100/120, about 0.833, leaving one sixth of the bar after it, so (0.9 -
  // 0.833) * 6 = 0.4 of the way from the moved mark to the end.
  const std::pair<int, float> fills[] = {{50, mark(2)->offset.x},
                                         {40, mark(3)->offset.x + (mark(4)->offset.x - mark(3)->offset.x) * (0.9f - 100 / 120.0f) * 6}};
  // The progress record carries over between passes, so the order of the pairs matters: the second
  // adds 40 to the 50 already cleaned.
  for (const auto& [more, at] : fills) {
    controller->m_progressInfo->NewUserActionResult();
    controller->m_progressInfo->CleanedCircle(4, more, 0);
    engine::Engine::RunFrame();
    // The slider's value is a share from 0 to 1; times the bar's width it can be compared with a
    // mark's offset.
    EXPECT_NEAR(bar->GetComponent<engine::UiSlider>()->value * w, at, 1e-2) << more;
  }
}

// The counterpart of the crowded case: 0, 30 and 60 fall at 0, half and the full width, so no mark
// is moved and the fill needs no correction. 45 of 60 then reads plainly as 0.75. The level is
// finite, so no mark is added.
TEST_F(HudTest, StageMarksWithRoomStandWhereTheirStagesAre) {
  Build({{.id = 5, .steps = {0, 30, 60}}}, 5);
  scenes::BuildHudTop(canvas, controller);
  engine::Engine::RunFrames(2);
  engine::GameObject* bar = canvas->Find("HudTop/LevelProgress");
  ASSERT_NE(bar, nullptr);
  const auto& marks = bar->GetComponent<Level_Progress_Slider>()->IntermediateDots();
  ASSERT_EQ(marks.size(), 3u);
  const float w = bar->GetComponent<engine::UiRect>()->size.x;
  for (size_t i = 0; i < marks.size(); ++i)
    EXPECT_NEAR(marks[i].Image->gameObject()->GetComponent<engine::UiRect>()->offset.x, w * marks[i].ElementsToClean / 60.0f, 1e-3);
  controller->m_progressInfo->NewUserActionResult();
  controller->m_progressInfo->CleanedCircle(4, 45, 0);
  engine::Engine::RunFrame();
  EXPECT_FLOAT_EQ(bar->GetComponent<engine::UiSlider>()->value, 0.75f);
}

// DisplaySteps is static and takes the level as an argument, so this needs no fixture or context.
TEST(HudSteps, InfiniteStepIsTruncated) {
  Assets::Scripts::Level::LevelDescription level;
  level.Type = Assets::Scripts::Level::LevelType::Infinite;
  // The added step lies a fifth past the last one, with the fraction dropped. 25 gives exactly 30,
  // while 26 gives 31.2 and so 31; the second value would catch rounding up.
  for (int last : {25, 26}) {
    level.ChangeSteps = {LevelChangeStep{}, LevelChangeStep{}};
    level.ChangeSteps[1].ElementsToClean = last;
    const auto steps = Level_Progress_Slider::DisplaySteps(level);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps.back().ElementsToClean, last == 25 ? 30 : 31);
  }
  // The same two steps on a simple level come back without an extra one.
  level.Type = Assets::Scripts::Level::LevelType::Simple;
  EXPECT_EQ(Level_Progress_Slider::DisplaySteps(level).size(), 2u);
}

}  // namespace

namespace {

TEST_F(HudTest, SwitchBackgroundCyclesTheFourSkinsAndReloads) {
  using Assets::Scripts::Level::SkinType;
  int builds = 0;
  ctx->scenes.Register("main", [&](engine::Scene&) { ++builds; });
  // Counts as the first build. The controller is then made inside "main", the scene that a skin
  // change reloads.
  ctx->scenes.LoadSceneNow("main");
  Build({{.id = 4}}, 4);
  ASSERT_EQ(LevelProvider::ActiveLevel().Skin, SkinType::Turq);
  // The start is Turq, so three steps reach the last of the four skins and the fourth wraps round.
  // The choice is read back from LevelProvider, where it outlives the scene.
  for (int i = 0; i < 3; ++i) controller->SwitchBackground();
  EXPECT_EQ(LevelProvider::ActiveLevel().Skin, SkinType::Blue);
  controller->SwitchBackground();
  EXPECT_EQ(LevelProvider::ActiveLevel().Skin, SkinType::Turq);
  // The four switches happen between frames and lead to a single reload: one build from the first
  // load and one here make 2.
  engine::Engine::RunFrame();
  EXPECT_EQ(builds, 2) << "the level restarts in its new skin";
}

}  // namespace

namespace {

// The game scene's HUD, buttons and shown popups lie on the screen, its controls do not
// overlap, and the HUD keeps clear of the board's playing zone, on phones and desktop windows.
TEST_F(HudTest, GameSceneLayoutFitsPhonesAndDesktopWindows) {
  // The zone of 8 is tied to the cells at -8 and 8 used for the board's edges at the end of the
  // loop; change them together.
  test_levels::Install({{.id = 22, .steps = {0, 40}, .zone = 8}, {.id = 23}}, 22);
  ctx->scenes.Register("main", [](engine::Scene& s) { scenes::BuildGameScene(s); });
  struct Size {
    int w, h;
  };
  for (const Size s : {Size{1080, 1920}, Size{720, 1280}, Size{540, 960}, Size{1080, 2400}, Size{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    // The size is set before the scene loads, so the whole scene is built for it. Loading again on
    // each pass keeps one size's layout from carrying over to the next.
    ctx->screen.width = s.w;
    ctx->screen.height = s.h;
    ctx->scenes.LoadSceneNow("main");
    engine::Engine::RunFrames(2);
    engine::Scene& game = *ctx->scenes.Current();
    // Show the level-end popup as a run's end would.
    game.Find("Canvas/Frame/LevelCompletePopup")->SetActive(true);
    std::vector<engine::UiBox> controls;
    for (const auto& root : game.roots())
      root->VisitHierarchy(false, [&](const engine::GameObject& o) {
        const bool control = o.GetComponent<engine::UiButton>() != nullptr;
        const auto* text = o.GetComponent<engine::UiText>();
        // Measures buttons and non-empty texts, the parts a player has to reach or read. Panels
        // and pictures without either are passed over.
        if (!control && !(text && !text->text.empty())) return true;
        const engine::UiBox b = engine::UiSystem::Rect(o);
        // Half a pixel of slack on each side allows for rounding when the layout is scaled to the
        // screen.
        EXPECT_GE(b.x, -0.5f) << o.name;
        EXPECT_GE(b.y, -0.5f) << o.name;
        EXPECT_LE(b.x + b.w, s.w + 0.5f) << o.name;
        EXPECT_LE(b.y + b.h, s.h + 0.5f) << o.name;
        if (control && o.IsDescendantOf(game.Find("Canvas/Frame/LevelCompletePopup"))) {
          // Nothing of the HUD lies over the popup's buttons.
          for (const engine::Vector2 p : {b.Center(), engine::Vector2{b.x + b.w * 0.1f, b.y + b.h * 0.1f},
                                          engine::Vector2{b.x + b.w * 0.9f, b.y + b.h * 0.1f},
                                          engine::Vector2{b.x + b.w * 0.1f, b.y + b.h * 0.9f},
                                          engine::Vector2{b.x + b.w * 0.9f, b.y + b.h * 0.9f}}) {
            // Probes the centre and four points a tenth of the way in from the corners. A hit on a
            // child, such as the button's own label, counts as the button.
            engine::GameObject* hit = engine::UiSystem::HitTest(engine::Engine::LiveScenes(), p);
            EXPECT_TRUE(hit == &o || (hit && hit->IsDescendantOf(&o)))
                << o.name << " is covered by " << (hit ? hit->name : "nothing");
          }
          // Each button is compared with those found before it and then added, so every pair is
          // checked once and no button is compared with itself.
          for (const engine::UiBox& c : controls)
            EXPECT_FALSE(b.Overlaps(c)) << o.name;
          controls.push_back(b);
        }
        return true;
      });
    // Guards the checks above: if the popup's buttons were not visited, the overlap and cover
    // checks would pass without testing anything.
    EXPECT_EQ(controls.size(), 3u);
    // The HUD block ends above the playing zone's top.
    engine::Camera* camera = game.mainCamera;
    ASSERT_NE(camera, nullptr);
    // Cell rows grow downwards while screen y grows upwards, so row -8 is the zone's top and has
    // the larger y. A box's y is its lower edge, which is why the HUD compares hud.y and the
    // buttons compare y plus height.
    const float zoneTop = camera->WorldToScreenPoint(CellTransform(0, -8).ToWorldCoordinates({})).y;
    const engine::UiBox hud = engine::UiSystem::Rect(*game.Find("Canvas/Frame/HudTop"));
    EXPECT_GT(hud.y, zoneTop) << "the score block covers the board";
    const engine::UiBox buttons = engine::UiSystem::Rect(*game.Find("Canvas/Frame/Buttons"));
    const float zoneBottom = camera->WorldToScreenPoint(CellTransform(0, 8).ToWorldCoordinates({})).y;
    EXPECT_LT(buttons.y + buttons.h, zoneBottom) << "the buttons cover the board";
  }
}

}  // namespace
