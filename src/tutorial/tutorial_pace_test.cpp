// The guided levels played by scripted players at several paces: whatever the pace, every step
// shows its own hint (one at a time), every step event goes out once and in order, and the level
// reaches its closing hint and free play.
#include <map>

#include "play/autoplayer.h"
#include "play/bombs_left_to_use.h"
#include "tutorial/level1_tutorial.h"
#include "tutorial/level2_tutorial.h"
#include "tutorial/tutorial_fixture_testing.h"

namespace {

using Assets::Scripts::Tutorial::Level1Tutorial;
using Assets::Scripts::Tutorial::Level2Tutorial;
using Status = Level1Tutorial::Level1TutorialStatus;
using Flags = GameStateSettings;

const char* const Level0Hints[] = {"InitialShapeDropdown", "MoveShapeRight", "MoveShapeLeft",
                                   "RotateMapRight",       "RotateMapLeft",  "BuildCircles",
                                   "DropShape",            "HighlightCirlces", "GoodLuck"};
const char* const Level1Hints[] = {"LumpDetails", "BombHint", "WellDone"};

const std::vector<std::string> Level0Events = {
    "TutorialStart:InitialShapeDropDown", "TutorialComplete:InitialShapeDropDown",
    "TutorialComplete:MoveShapeRight",    "TutorialStart:MoveShapeLeft",
    "TutorialComplete:MoveShapeLeft",     "TutorialStart:RotateMapRight",
    "TutorialComplete:RotateMapRight",    "TutorialStart:RotateMapLeft",
    "TutorialComplete:RotateMapLeft",     "TutorialStart:DropShape",
    "TutorialComplete:DropShape"};

// The hint a player who stops at a step must find on screen.
const std::map<Status, const char*> HintOfStep = {
    {Status::PendingFirstSwipeDown, "InitialShapeDropdown"}, {Status::PendingRightTap, "MoveShapeRight"},
    {Status::PendingLeftTap, "MoveShapeLeft"},               {Status::PendingSwipeRight, "RotateMapRight"},
    {Status::PendingSwipeLeft, "RotateMapLeft"},             {Status::PendingSwipeDown, "DropShape"},
    {Status::PendingShapeLanded, "HighlightCirlces"}};

struct Pace {
  const char* name;
  double gap;  // seconds between two actions; 0: every action allowed is taken in the same frame
};
const Pace Paces[] = {{"AllWithinAFrame", 0}, {"FifthOfASecondApart", 0.2}, {"SecondAndAHalfApart", 1.5}};

struct PacedPlayer : GuidedLevel {
  double lastAction = -1e9;
  bool goodLuckSeen = false;
  bool wellDoneSeen = false;

  // The hints with their text visible, in the order given.
  template <size_t N>
  std::vector<std::string> Visible(const char* const (&names)[N]) const {
    std::vector<std::string> out;
    for (const char* name : names) {
      engine::GameObject* h = Hint(name);
      if (!h || !h->activeInHierarchy()) continue;
      if (h->Find("HintText")->GetComponent<engine::WorldText>()->color.a > 0.01f) out.push_back(name);
    }
    return out;
  }
  template <size_t N>
  bool FullyShownAlone(const char* const (&names)[N], const std::string& name) const {
    return Visible(names) == std::vector<std::string>{name} &&
           Hint(name)->Find("HintText")->GetComponent<engine::WorldText>()->color.a >= 1.0f;
  }
  // A frame, checked: never two hints on screen at once.
  template <size_t N>
  void CheckedFrame(const char* const (&names)[N]) {
    Frame();
    const auto visible = Visible(names);
    ASSERT_LE(visible.size(), 1u) << visible[0] << " and " << visible[1] << " at once";
    for (const std::string& v : visible) {
      if (v == "GoodLuck") goodLuckSeen = true;
      if (v == "WellDone") wellDoneSeen = true;
    }
  }
  bool Due(double gap) const { return engine::Ctx().clock.Time() - lastAction >= gap - 1e-9; }
  void Acted() { lastAction = engine::Ctx().clock.Time(); }
};

// ---- level 0 ----

struct PacedLevel0 : PacedPlayer, ::testing::WithParamInterface<std::tuple<Pace, Status>> {
  Level1Tutorial* t = nullptr;

  // One action of the step the tutorial waits for, if the flags allow it; false when nothing was
  // done.
  bool Act() {
    const Flags f = c->StateSettings;
    const auto before = std::make_pair(t->currentStatus, t->actionCounter);
    switch (t->currentStatus) {
      case Status::PendingRightTap:
        if (t->m_tutorialStartPopup->activeSelf()) {
          t->m_tutorialStartPopup->Find("Panel/Start")->GetComponent<engine::UiButton>()->Click();
          return true;
        }
        if (!HasFlag(f, Flags::AbleToMoveShapeRight)) return false;
        c->MoveRight();
        break;
      case Status::PendingLeftTap:
        if (!HasFlag(f, Flags::AbleToMoveShapeLeft)) return false;
        c->MoveLeft();
        break;
      case Status::PendingSwipeRight:
        if (!HasFlag(f, Flags::AbleToRotateMapRight)) return false;
        c->TryRotateBoard(true);
        break;
      case Status::PendingSwipeLeft:
        if (!HasFlag(f, Flags::AbleToRotateMapLeft)) return false;
        c->TryRotateBoard(false);
        break;
      case Status::PendingFirstSwipeDown:
      case Status::PendingSwipeDown:
        if (!HasFlag(f, Flags::AbleToDropShape) || HasFlag(f, Flags::ShapeFalling)) return false;
        c->DropDown();
        break;
      default:
        return false;
    }
    return before != std::make_pair(t->currentStatus, t->actionCounter) || HasFlag(c->StateSettings, Flags::ShapeFalling);
  }
};

TEST_P(PacedLevel0, EveryStepShowsItsHintAndTheEventsGoOutInOrder) {
  const auto [pace, stopAt] = GetParam();
  Start(0);
  t = engine::Ctx().scenes.Current()->Find("Tutorial")->GetComponent<Level1Tutorial>();
  ASSERT_NE(t, nullptr);
  bool stopped = false;
  for (int frame = 0; frame < Frames(90) && t->currentStatus != Status::TutorialEnded; ++frame) {
    const bool popupUp = t->m_tutorialStartPopup->activeSelf();
    if (!stopped && !popupUp && t->currentStatus == stopAt) {
      // A player who stops here finds this step's hint fully up, and no other.
      stopped = true;
      const char* hint = HintOfStep.at(stopAt);
      ASSERT_TRUE(RunUntil([&] { return FullyShownAlone(Level0Hints, hint); }, Frames(8)))
          << "no " << hint << " at the step; visible: " << ::testing::PrintToString(Visible(Level0Hints));
    }
    if (Due(pace.gap)) {
      // Within a frame a quick player keeps going as long as anything is allowed.
      for (int n = 0; n < (pace.gap == 0 ? 12 : 1); ++n) {
        if (!stopped && t->currentStatus == stopAt && !t->m_tutorialStartPopup->activeSelf()) break;
        if (Act()) Acted();
      }
    }
    CheckedFrame(Level0Hints);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(t->currentStatus, Status::TutorialEnded);
  EXPECT_TRUE(goodLuckSeen);
  EXPECT_EQ(TutorialEvents(), Level0Events);
  EXPECT_EQ(c->StateSettings, Flags::All);
  // Free play: the next shape falls by itself.
  ASSERT_NE(c->m_activeShape, nullptr);
  const int y = c->m_activeShape->m_Y;
  Run(Frames(5));
  EXPECT_GT(c->m_activeShape ? c->m_activeShape->m_Y : 999, y);
}

INSTANTIATE_TEST_SUITE_P(
    Paces, PacedLevel0,
    ::testing::Combine(::testing::ValuesIn(Paces),
                       ::testing::Values(Status::PendingFirstSwipeDown, Status::PendingRightTap, Status::PendingLeftTap,
                                         Status::PendingSwipeRight, Status::PendingSwipeLeft, Status::PendingSwipeDown,
                                         Status::PendingShapeLanded)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_StopsAtStep" +
             std::to_string(static_cast<int>(std::get<1>(info.param)));
    });

struct Level0Touches : PacedPlayer {};

TEST_F(Level0Touches, BoardTurnedRightRightLeftLeftWithinASecondGoesOn) {
  // Swipes a quarter of a second apart, as a quick player turns the board there and back.
  Start(0);
  auto* t = engine::Ctx().scenes.Current()->Find("Tutorial")->GetComponent<Level1Tutorial>();
  t->StartTutorial();
  // Through the first steps at a person's pace, to the board turns.
  c->DropDown();
  ASSERT_TRUE(RunUntil([&] { return t->currentStatus == Status::PendingRightTap; }, Frames(5)));
  for (int i = 0; i < 3; ++i) c->MoveRight();
  for (int i = 0; i < 3; ++i) c->MoveLeft();
  ASSERT_EQ(t->currentStatus, Status::PendingSwipeRight);
  ASSERT_TRUE(RunUntil([&] { return FullyShownAlone(Level0Hints, "RotateMapRight"); }, Frames(8)));
  const double start = engine::Ctx().clock.Time();
  for (bool right : {true, true, false, false}) {
    SwipeSideways(right);
    Run(Frames(0.25) - 3);
  }
  EXPECT_LT(engine::Ctx().clock.Time() - start, 1.05);
  // The board comes back, the ring hint and then the drop hint come up, and the drop is allowed.
  ASSERT_TRUE(RunUntil([&] { return t->currentStatus == Status::PendingSwipeDown; }, Frames(12)));
  EXPECT_EQ(parts.board->GetNormalizedAngle(), 0);
  EXPECT_TRUE(FullyShownAlone(Level0Hints, "DropShape"));
  EXPECT_EQ(c->StateSettings, Flags::ShowGhost | Flags::AbleToDropShape);
  SwipeDown();
  ASSERT_TRUE(RunUntil([&] { return t->currentStatus == Status::TutorialEnded; }, Frames(20)));
  EXPECT_EQ(TutorialEvents(), Level0Events);
}

TEST_F(Level0Touches, TheBotsRunNeverStacksHints) {
  Start(0);
  auto* t = engine::Ctx().scenes.Current()->Find("Tutorial")->GetComponent<Level1Tutorial>();
  Autoplayer bot(*c, parts.bombs);
  for (int frame = 0; frame < Frames(90) && t->currentStatus != Status::TutorialEnded; ++frame) {
    bot.Step();
    CheckedFrame(Level0Hints);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(t->currentStatus, Status::TutorialEnded);
  EXPECT_TRUE(goodLuckSeen);
  EXPECT_EQ(TutorialEvents(), Level0Events);
}

// ---- level 1 ----

struct PacedLevel1 : PacedPlayer, ::testing::WithParamInterface<Pace> {};

TEST_P(PacedLevel1, EveryStepShowsItsHintAndTheEventsGoOutInOrder) {
  const Pace pace = GetParam();
  Start(1);
  auto* t = engine::Ctx().scenes.Current()->Find("Tutorial")->GetComponent<Level2Tutorial>();
  ASSERT_NE(t, nullptr);
  using S2 = Level2Tutorial::Level2TutorialStatus;
  const Level1Play play = PlayLevel1(
      pace.gap,
      [&](bool canDrop) {
        // The step's hint is up the moment its action is allowed.
        EXPECT_TRUE(FullyShownAlone(Level1Hints, canDrop ? "LumpDetails" : "BombHint"))
            << ::testing::PrintToString(Visible(Level1Hints));
      },
      [&] {
        CheckedFrame(Level1Hints);
        return !HasFatalFailure();
      });
  if (HasFatalFailure()) return;
  EXPECT_TRUE(play.dropped);
  EXPECT_TRUE(play.bombed);
  EXPECT_TRUE(wellDoneSeen);
  EXPECT_EQ(t->currentStatus, S2::TutorialEnded);
  EXPECT_EQ(c->StateSettings, Flags::All);
  EXPECT_EQ(TutorialEvents(), (std::vector<std::string>{"TutorialStart:LumpDetails", "TutorialComplete:LumpDetails",
                                                        "TutorialStart:DropBomb", "TutorialComplete:DropBomb"}));
}

INSTANTIATE_TEST_SUITE_P(Paces, PacedLevel1, ::testing::ValuesIn(Paces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
