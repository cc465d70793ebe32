// The guided second level played through touches: the lump on the first shape's path, the bomb,
// the praise; and the guided levels leaving every other level alone.
#include "tutorial/level2_tutorial.h"

#include "play/bombs_left_to_use.h"
#include "play/game_progress_info.h"
#include "play/super_tools.h"
#include "tutorial/level1_tutorial.h"
#include "tutorial/tutorial_fixture_testing.h"

namespace {

using Assets::Scripts::Tutorial::Level1Tutorial;
using Assets::Scripts::Tutorial::Level2Tutorial;
using Status = Level2Tutorial::Level2TutorialStatus;
using Flags = GameStateSettings;

struct Level1Guided : GuidedLevel {
  Level2Tutorial* t = nullptr;
  void StartLevel1() {
    Start(1);
    t = engine::Ctx().scenes.Current()->Find("Tutorial")->GetComponent<Level2Tutorial>();
    ASSERT_NE(t, nullptr);
  }
  bool LumpAt(CellTransform cell) const {
    return parts.board->IsOccupiedByElementOfType(cell, {Element::TypeEnum::lump});
  }
  // Tries every other action: none of them may change the falling piece or the board's angle.
  void ExpectOnlyDropAndBombRefused() {
    ASSERT_NE(c->m_activeShape, nullptr);
    const int x = c->m_activeShape->m_X, angle = parts.board->Angle();
    Tap(true);
    Tap(false);
    SwipeSideways(true);
    Run(15);
    EXPECT_EQ(c->m_activeShape->m_X, x);
    EXPECT_EQ(parts.board->Angle(), angle);
  }
};

TEST_F(Level1Guided, LumpThenBombThenPraiseThenFreePlay) {
  StartLevel1();
  EXPECT_EQ(t->currentStatus, Status::PendingRightTap);
  EXPECT_EQ(c->StateSettings, Flags::ShowGhost);
  ASSERT_TRUE(c->CustomDownTimeInterval.has_value());
  EXPECT_FLOAT_EQ(*c->CustomDownTimeInterval, 0.5f);
  EXPECT_TRUE(LumpAt({0, -4}));
  EXPECT_TRUE(HintShown("LumpDetails"));

  ASSERT_TRUE(RunUntil([&] { return t->currentStatus == Status::PendingShapeLanded; }, 60));
  EXPECT_EQ(c->StateSettings, Flags::ShapeFalling | Flags::AbleToDropShape);
  EXPECT_EQ(TutorialEvents(), (std::vector<std::string>{"TutorialStart:LumpDetails"}));
  // The first shape may only fall or be dropped; the bomb is not allowed yet.
  ExpectOnlyDropAndBombRefused();
  Press(parts.bombs->gameObject());
  EXPECT_EQ(dynamic_cast<SuperToolBomb*>(c->m_activeShape), nullptr);
  EXPECT_EQ(c->m_progressInfo->BombsCanUse(), 1);

  // It takes the lump on its way and lands; the next shape then hangs at the top.
  ElementContainer* first = c->m_activeShape;
  ASSERT_TRUE(RunUntil([&] { return !LumpAt({0, -4}); }, Frames(10)));
  EXPECT_TRUE(first->Elements().front()->HaveLump());
  ASSERT_TRUE(RunUntil([&] { return c->StateSettings == Flags::None; }, Frames(10)));
  EXPECT_EQ(t->currentStatus, Status::PendingShapeLanded);
  ASSERT_TRUE(RunUntil([&] { return t->currentStatus == Status::PendingDropBomb; }, Frames(4)));
  EXPECT_EQ(c->StateSettings, Flags::DropBomb);
  EXPECT_FALSE(c->CustomDownTimeInterval.has_value());
  EXPECT_FALSE(HintShown("LumpDetails"));
  EXPECT_TRUE(HintShown("BombHint"));
  EXPECT_EQ(TutorialEvents(), (std::vector<std::string>{"TutorialStart:LumpDetails", "TutorialComplete:LumpDetails",
                                                        "TutorialStart:DropBomb"}));
  ASSERT_NE(c->m_activeShape, nullptr);
  const int hangingY = c->m_activeShape->m_Y;
  Run(Frames(5));
  EXPECT_EQ(c->m_activeShape->m_Y, hangingY);
  ExpectOnlyDropAndBombRefused();
  SwipeDown();
  Run(Frames(1));
  EXPECT_EQ(c->m_activeShape->m_Y, hangingY);

  // The bomb replaces the shape and falls; nothing else is allowed.
  Press(parts.bombs->gameObject());
  ASSERT_NE(dynamic_cast<SuperToolBomb*>(c->m_activeShape), nullptr);
  EXPECT_EQ(c->StateSettings, Flags::ShapeFalling);
  EXPECT_EQ(c->m_progressInfo->BombsCanUse(), 0);
  ASSERT_TRUE(RunUntil([&] { return t->currentStatus == Status::TutorialEnded; }, Frames(15)));
  EXPECT_EQ(c->StateSettings, Flags::None);
  EXPECT_EQ(TutorialEvents().back(), "TutorialComplete:DropBomb");
  ASSERT_TRUE(RunUntil([&] { return HintShown("WellDone"); }, Frames(3)));
  EXPECT_FALSE(HintShown("BombHint"));
  EXPECT_EQ(c->StateSettings, Flags::None);
  ASSERT_TRUE(RunUntil([&] { return c->StateSettings == Flags::All; }, Frames(6)));
  EXPECT_FALSE(HintShown("WellDone"));
  EXPECT_EQ(TutorialEvents().size(), 4u);

  // Free play: the next shape falls by itself and can be moved.
  ASSERT_TRUE(RunUntil([&] { return c->m_activeShape && !dynamic_cast<SuperToolBomb*>(c->m_activeShape); }, Frames(5)));
  const int y = c->m_activeShape->m_Y, x = c->m_activeShape->m_X;
  Tap(true);
  EXPECT_NE(c->m_activeShape->m_X, x);
  Run(Frames(5));
  EXPECT_GT(c->m_activeShape->m_Y, y);
}

// Levels 0 and 1 each attach only their own tutorial; other levels get none and play with `All`.
TEST_F(GuidedLevel, OtherLevelsAreLeftAlone) {
  struct Case {
    int level;
    bool first, second;
  };
  for (const Case k : {Case{0, true, false}, Case{1, false, true}, Case{2, false, false}, Case{5, false, false}}) {
    SCOPED_TRACE(k.level);
    engine::ScopedTestContext fresh;
    Start(k.level);
    engine::GameObject* tutorial = engine::Ctx().scenes.Current()->Find("Tutorial");
    auto* one = tutorial ? tutorial->GetComponent<Level1Tutorial>() : nullptr;
    auto* two = tutorial ? tutorial->GetComponent<Level2Tutorial>() : nullptr;
    EXPECT_EQ(one && one->Active(), k.first);
    EXPECT_EQ(two && two->Active(), k.second);
    if (!k.first && !k.second) {
      EXPECT_EQ(tutorial, nullptr);
      EXPECT_EQ(c->StateSettings, Flags::All);
      EXPECT_FALSE(c->CustomDownTimeInterval.has_value());
      EXPECT_FALSE(LumpOnBoard());
      Run(Frames(6));
      EXPECT_EQ(c->StateSettings, Flags::All);
      EXPECT_TRUE(TutorialEvents().empty());
    }
  }
}

}  // namespace
