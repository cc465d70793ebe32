// The page tutorial on the game scene's pause menu, and the one-time hints' buttons.
#include "tutorial/tutorial_logic.h"

#include "presentation/time_counter_logic.h"
#include "tutorial/tutorial_fixture_testing.h"

namespace {

using Assets::Scripts::Tutorial::TutorialLogic;
using Assets::Scripts::Tutorial::VideoClips;
using Assets::Scripts::Tutorial::VideoPlayer;

struct PageTutorial : GuidedLevel {
  engine::GameObject* panel = nullptr;
  TutorialLogic* logic = nullptr;
  engine::GameObject* next = nullptr;
  void Open() {
    Start(5);
    panel = parts.canvas->Find("TutorialPanel");
    ASSERT_NE(panel, nullptr);
    logic = panel->GetComponent<TutorialLogic>();
    next = logic->NextButton->gameObject();
    EXPECT_FALSE(panel->activeSelf());
    Press(parts.canvas->Find("TopBar/Pause"));
    ASSERT_TRUE(c->m_pause);
    Press(c->m_pausePopup->Find("HowToPlay"));
    EXPECT_FALSE(c->m_pausePopup->activeSelf());
    EXPECT_TRUE(panel->activeSelf());
  }
  int Remaining() const { return Frames(logic->VideoPlayer->clip->duration - logic->VideoPlayer->time()); }
};

TEST_F(PageTutorial, NextShowsOnlyAfterEachPageThenTheLastEndsItOnceAndPlayResumes) {
  Open();
  int ended = 0;
  logic->TutorialEnded.Subscribe([&](engine::GameObject* sender) {
    EXPECT_EQ(sender, panel);
    ++ended;
  });
  const auto paths = std::vector<std::string>{"Tutorial\\page-01", "Tutorial\\page-02", "Tutorial\\page-03",
                                              "Tutorial\\page-04", "Tutorial\\page-05", "Tutorial\\page-06"};
  for (int page = 0; page < 6; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(logic->index, page);
    ASSERT_NE(logic->VideoPlayer->clip, nullptr);
    EXPECT_EQ(logic->VideoPlayer->clip->path, paths[static_cast<size_t>(page)]);
    EXPECT_TRUE(logic->VideoPlayer->isPlaying());
    EXPECT_FALSE(next->activeSelf());
    // The clip draws something on every frame it plays.
    EXPECT_FALSE(logic->VideoPlayer->gameObject()->children().empty());
    Run(Remaining() - 2);
    EXPECT_FALSE(next->activeSelf());
    Run(3);
    EXPECT_FALSE(logic->VideoPlayer->isPlaying());
    EXPECT_TRUE(next->activeSelf());
    EXPECT_EQ(ended, 0);
    Press(next);
  }
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(ended, 1);
  logic->Next();  // a stray call after the end
  EXPECT_EQ(ended, 1);
  // The controller resumes through the countdown.
  EXPECT_TRUE(c->m_pause);
  EXPECT_TRUE(c->m_timeCounterPopup->activeSelf());
  EXPECT_FALSE(c->m_pausePopup->activeSelf());
  Run(Frames(3) + 2);
  EXPECT_FALSE(c->m_pause);
}

TEST_F(PageTutorial, SecondRunStartsAgainFromTheFirstPage) {
  Open();
  for (int i = 0; i < 3; ++i) {
    Run(Remaining() + 1);
    Press(next);
  }
  EXPECT_EQ(logic->index, 3);
  logic->StartTutorial();
  EXPECT_EQ(logic->index, 0);
  EXPECT_EQ(logic->VideoPlayer->clip->path, "Tutorial\\page-01");
  EXPECT_FALSE(next->activeSelf());
  Run(Remaining() + 1);
  EXPECT_TRUE(next->activeSelf());  // one end event per page, not one per start
}

TEST(VideoClipRegistry, UnknownPathIsLoggedAndAPageWithoutItsClipCanBeLeft) {
  engine::ScopedTestContext ctx;
  EXPECT_EQ(VideoClips::Load("Tutorial\\page-99"), nullptr);
  EXPECT_TRUE(engine::Ctx().log.Contains("Video clip not found: Tutorial\\page-99"));
  EXPECT_NE(VideoClips::Load("Tutorial\\page-06"), nullptr);
  EXPECT_EQ(VideoClips::Load("Tutorial/page-06"), nullptr);  // the folder separator is a backslash

  engine::GameObject* root = engine::Ctx().scenes.Current()->CreateObject("Panel");
  auto* player = root->CreateChild("Screen")->AddComponent<VideoPlayer>();
  player->clip = VideoClips::Load("Tutorial\\page-01");
  engine::GameObject* nextObject = root->CreateChild("Next");
  auto* button = nextObject->AddComponent<engine::UiButton>();
  auto* logic = root->AddComponent<TutorialLogic>();
  logic->VideoPlayer = player;
  logic->NextButton = button;
  logic->tutorialVideoNames[1] = "missing";
  logic->StartTutorial();
  EXPECT_FALSE(nextObject->activeSelf());
  button->Click();  // a stray press while hidden does what a press does: next page
  EXPECT_EQ(logic->index, 1);
  EXPECT_TRUE(nextObject->activeSelf());  // the missing page can be skipped
  EXPECT_TRUE(engine::Ctx().log.Contains("Video clip not found: Tutorial\\missing"));
}

// Both one-time hints: the shape starts again from the top and play resumes without a countdown.
TEST_F(GuidedLevel, HintButtonsPutTheShapeBackAndResumeAtOnce) {
  for (const char* popupName : {"NoSkipPopup", "NoOutOfBorderPopup"}) {
    SCOPED_TRACE(popupName);
    engine::ScopedTestContext fresh;
    Start(5);
    Run(Frames(4));
    ASSERT_NE(c->m_activeShape, nullptr);
    ASSERT_GT(c->m_activeShape->m_Y, GameController::ShapeStartY);
    engine::GameObject* popup = parts.canvas->Find(popupName);
    ASSERT_NE(popup, nullptr);
    // As the controller shows it: paused, with the popup up.
    c->m_pause = true;
    popup->SetActive(true);
    Press(popup->Find("Panel/GotIt"));
    EXPECT_EQ(c->m_activeShape->m_X, GameController::ShapeStartX);
    EXPECT_EQ(c->m_activeShape->m_Y, GameController::ShapeStartY);
    EXPECT_FALSE(c->m_pause);
    EXPECT_FALSE(c->m_timeCounterPopup->activeSelf());
    EXPECT_FALSE(popup->activeSelf());
  }
}

}  // namespace
