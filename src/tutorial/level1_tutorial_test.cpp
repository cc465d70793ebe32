// The guided first level played through touches from the start popup to the closing hint.
#include "tutorial/level1_tutorial.h"

#include "play/lump_generator.h"
#include "tutorial/tutorial_fixture_testing.h"

namespace {

using Assets::Scripts::Tutorial::Level1Tutorial;
using Status = Level1Tutorial::Level1TutorialStatus;
using Flags = GameStateSettings;

struct Level0Tutorial : GuidedLevel {
  Level1Tutorial* t = nullptr;
  void StartLevel0() {
    Start(0);
    t = engine::Ctx().scenes.Current()->Find("Tutorial")->GetComponent<Level1Tutorial>();
    ASSERT_NE(t, nullptr);
  }
  void ExpectStep(Status status, Flags flags, int counter, int expected) const {
    EXPECT_EQ(t->currentStatus, status);
    EXPECT_EQ(c->StateSettings, flags);
    EXPECT_EQ(t->actionCounter, counter);
    EXPECT_EQ(t->expectedActionCount, expected);
  }
  // Enough frames for a hint to fade out and the next to fade in (51 steps each).
  static void Fades(int count = 2) { Run(55 * count); }
  std::vector<std::string> Tail(size_t from) const {
    auto all = TutorialEvents();
    return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
  }
};

TEST_F(Level0Tutorial, PlayedThroughTouchesFromStartPopupToGoodLuck) {
  StartLevel0();
  engine::GameObject* popup = engine::Ctx().scenes.Current()->Find("Canvas/Frame/TutorialStartPopup");
  if (!popup) popup = t->m_tutorialStartPopup;
  ASSERT_NE(popup, nullptr);
  // Before the start: the popup is up and nothing can be done; the shape hangs where it appeared.
  ExpectStep(Status::PendingRightTap, Flags::ShowGhost, 0, Level1Tutorial::DefaultExpectedActionCount);
  EXPECT_TRUE(popup->activeSelf());
  Run(Frames(6));
  ASSERT_NE(c->m_activeShape, nullptr);
  EXPECT_EQ(c->m_activeShape->m_Y, GameController::ShapeStartY);

  Press(popup->Find("Panel/Start"));
  EXPECT_FALSE(popup->activeSelf());
  ExpectStep(Status::PendingFirstSwipeDown, Flags::ShowGhost | Flags::AbleToDropShape, 0, 4);
  EXPECT_TRUE(HintShown("InitialShapeDropdown"));
  EXPECT_TRUE(TutorialEvents().empty());  // reported once the hint has faded in
  Fades(1);
  EXPECT_EQ(TutorialEvents(), (std::vector<std::string>{"TutorialStart:InitialShapeDropDown"}));
  // A tap is refused: only the drop is allowed.
  const int x0 = c->m_activeShape->m_X;
  Tap(true);
  EXPECT_EQ(c->m_activeShape->m_X, x0);

  // Step 1: drop the first shape; it falls and lands.
  ElementContainer* first = c->m_activeShape;
  SwipeDown();
  EXPECT_EQ(c->StateSettings, Flags::ShowGhost | Flags::AbleToDropShape | Flags::ShapeFalling);
  ASSERT_TRUE(RunUntil([&] { return t->currentStatus == Status::PendingRightTap; }, Frames(5)));
  EXPECT_NE(c->m_activeShape, first);
  ExpectStep(Status::PendingRightTap, Flags::ShowGhost | Flags::AbleToMoveShapeRight, 0, 3);
  EXPECT_EQ(Tail(1), (std::vector<std::string>{"TutorialComplete:InitialShapeDropDown"}));
  Fades();
  EXPECT_FALSE(HintShown("InitialShapeDropdown"));
  EXPECT_TRUE(HintShown("MoveShapeRight"));

  // Step 2: three taps on the right; the step ends on the third, before any fade.
  const int xStart = c->m_activeShape->m_X;
  Tap(true);
  Tap(true);
  ExpectStep(Status::PendingRightTap, Flags::ShowGhost | Flags::AbleToMoveShapeRight, 2, 3);
  Tap(false);  // a left tap is refused and counts for nothing
  ExpectStep(Status::PendingRightTap, Flags::ShowGhost | Flags::AbleToMoveShapeRight, 2, 3);
  Tap(true);
  EXPECT_EQ(c->m_activeShape->m_X, xStart + 3);
  ExpectStep(Status::PendingLeftTap, Flags::ShowGhost | Flags::AbleToMoveShapeLeft, 0, 3);
  EXPECT_TRUE(engine::Ctx().log.Contains("Right complete!!!"));
  EXPECT_TRUE(HintShown("MoveShapeRight"));  // still fading out
  Fades();
  EXPECT_FALSE(HintShown("MoveShapeRight"));
  EXPECT_TRUE(HintShown("MoveShapeLeft"));
  EXPECT_TRUE(engine::Ctx().log.Contains("Right step2 complete"));
  EXPECT_EQ(Tail(2), (std::vector<std::string>{"TutorialComplete:MoveShapeRight", "TutorialStart:MoveShapeLeft"}));

  // Step 3: three taps on the left; ring 2 is rebuilt with a gap of three cells at its top.
  Tap(false);
  Tap(false);
  EXPECT_EQ(t->currentStatus, Status::PendingLeftTap);
  // Whatever the ring holds before (here: shapes all round, a core extension and a lump), it is
  // rebuilt the same way.
  {
    const auto& ring = CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(2);
    std::vector<CellTransform> empty;
    for (const CellTransform& cell : ring)
      if (!parts.board->GetCellElement(cell) && !(cell == CellTransform(2, -2)) && !(cell == CellTransform(-2, 1)))
        empty.push_back(cell);
    c->FillCellsWithShapes(empty);
    c->ClearCells({{2, -2}, {-2, 1}});
    parts.board->FillCellOrRemove({2, -2});  // an empty cell receives a core extension
    parts.lumps->CreateLump({-2, 1});
    ASSERT_TRUE(parts.board->IsOccupiedByElementOfType({2, -2}, {Element::TypeEnum::extension}));
    ASSERT_TRUE(parts.board->IsOccupiedByElementOfType({-2, 1}, {Element::TypeEnum::lump}));
  }
  Tap(false);
  EXPECT_EQ(c->m_activeShape->m_X, xStart);
  ExpectStep(Status::PendingSwipeRight, Flags::ShowGhost | Flags::AbleToRotateMapRight, 0, 2);
  EXPECT_TRUE(engine::Ctx().log.Contains("Left complete!!!"));
  EXPECT_EQ(ShapesOnRing(2), 9);
  for (const CellTransform cell : {CellTransform(0, -2), CellTransform(-1, -1), CellTransform(1, -2)})
    EXPECT_EQ(parts.board->GetCellElement(cell), nullptr) << cell.ToString();
  EXPECT_EQ(Tail(4), (std::vector<std::string>{"TutorialComplete:MoveShapeLeft", "TutorialStart:RotateMapRight"}));
  Fades();  // one hint after the other, never two at once
  EXPECT_FALSE(HintShown("MoveShapeLeft"));
  EXPECT_TRUE(HintShown("RotateMapRight"));

  // Step 4: two board turns to the right.
  SwipeSideways(true);
  Run(20);
  EXPECT_EQ(parts.board->Angle(), 60);
  ExpectStep(Status::PendingSwipeRight, Flags::ShowGhost | Flags::AbleToRotateMapRight, 1, 2);
  SwipeSideways(true);
  ExpectStep(Status::PendingSwipeLeft, Flags::ShowGhost | Flags::AbleToRotateMapLeft, 0, 2);
  ASSERT_TRUE(RunUntil([&] { return !t->HandingOver(); }, Frames(5)));
  EXPECT_TRUE(HintShown("RotateMapLeft"));
  EXPECT_EQ(Tail(6), (std::vector<std::string>{"TutorialComplete:RotateMapRight", "TutorialStart:RotateMapLeft"}));

  // Step 5: two turns to the left; the status stays until the board is back and the hints shown.
  SwipeSideways(false);
  Run(20);
  SwipeSideways(false);
  ExpectStep(Status::PendingSwipeLeft, Flags::ShowGhost | Flags::AbleToDropShape, 0, 1);
  SwipeDown();  // a drop now changes nothing in the tutorial
  EXPECT_EQ(t->currentStatus, Status::PendingSwipeLeft);
  EXPECT_EQ(c->StateSettings, Flags::ShowGhost | Flags::AbleToDropShape);
  ASSERT_TRUE(RunUntil([&] { return HintShown("BuildCircles"); }, Frames(3)));
  EXPECT_EQ(parts.board->GetNormalizedAngle(), 0);
  EXPECT_EQ(c->m_activeShape->m_X, GameController::ShapeStartX);
  EXPECT_EQ(c->m_activeShape->m_Y, GameController::ShapeStartY);
  EXPECT_EQ(Tail(8), (std::vector<std::string>{"TutorialComplete:RotateMapLeft", "TutorialStart:DropShape"}));
  ASSERT_TRUE(RunUntil([&] { return t->currentStatus == Status::PendingSwipeDown; }, Frames(10)));
  EXPECT_TRUE(HintShown("BuildCircles"));  // faded, still there
  EXPECT_LT(Hint("BuildCircles")->Find("HintText")->GetComponent<engine::WorldText>()->color.a, 0.01f);
  EXPECT_TRUE(HintShown("DropShape"));
  EXPECT_EQ(c->StateSettings, Flags::ShowGhost | Flags::AbleToDropShape);

  // Step 6: the drop that completes the ring; it does not collapse by itself.
  SwipeDown();
  ExpectStep(Status::PendingShapeLanded, Flags::ShapeFalling, 0, 2);
  EXPECT_FALSE(HintShown("BuildCircles"));
  ASSERT_TRUE(RunUntil([&] { return c->StateSettings == Flags::None; }, Frames(3)));
  EXPECT_EQ(ShapesOnRing(2), 12);
  ASSERT_TRUE(RunUntil([&] { return HintShown("HighlightCirlces"); }, 2));
  Run(51);  // the fade-in; then four seconds
  Run(Frames(4) - 2);
  EXPECT_EQ(ShapesOnRing(2), 12);
  Run(Frames(1.5));
  EXPECT_LT(ShapesOnRing(2), 12);  // the ring has collapsed
  EXPECT_EQ(TutorialEvents().back(), "TutorialComplete:DropShape");
  EXPECT_EQ(t->currentStatus, Status::PendingShapeLanded);

  ASSERT_TRUE(RunUntil([&] { return HintShown("GoodLuck"); }, Frames(5)));
  EXPECT_FALSE(HintShown("HighlightCirlces"));
  EXPECT_EQ(c->StateSettings, Flags::None);
  ASSERT_TRUE(RunUntil([&] { return t->currentStatus == Status::TutorialEnded; }, Frames(8)));
  EXPECT_EQ(c->StateSettings, Flags::All);
  EXPECT_FALSE(HintShown("GoodLuck"));
  EXPECT_EQ(TutorialEvents(), (std::vector<std::string>{
                                  "TutorialStart:InitialShapeDropDown", "TutorialComplete:InitialShapeDropDown",
                                  "TutorialComplete:MoveShapeRight", "TutorialStart:MoveShapeLeft",
                                  "TutorialComplete:MoveShapeLeft", "TutorialStart:RotateMapRight",
                                  "TutorialComplete:RotateMapRight", "TutorialStart:RotateMapLeft",
                                  "TutorialComplete:RotateMapLeft", "TutorialStart:DropShape",
                                  "TutorialComplete:DropShape"}));
  // The level plays on: the next shape falls by itself.
  ASSERT_NE(c->m_activeShape, nullptr);
  const int y = c->m_activeShape->m_Y;
  Run(Frames(5));
  EXPECT_GT(c->m_activeShape ? c->m_activeShape->m_Y : 999, y);
}

}  // namespace
