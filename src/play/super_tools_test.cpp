// The bomb: its blast and shielding, its turn from the button to the next shape, the bomb button
// with and without bombs, and the rewarded-video offer.
#include <gtest/gtest.h>

#include "play/bombs_left_to_use.h"
#include "play/game_scene_testing.h"
#include "play/lump_generator.h"
#include "play/super_tools.h"

namespace {

using Cells = GameTestScene::Cells;
using Step = GameTestScene::Step;

struct BombTest : ::testing::Test, GameTestScene {
  BombsLeftToUse* bombs = nullptr;
  engine::LocalAds& ads() { return static_cast<engine::LocalAds&>(*engine::Ctx().services.ads); }
  void Begin(Cells extensions = {}) {
    Start({.id = 5, .zone = 7, .steps = {Step{0, extensions}, Step{500, {}}}});
    bombs = parts.bombs;
    Frames(1);  // the button subscribes on its first frame
  }
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (const auto& r : static_cast<engine::RecordingAnalytics&>(*engine::Ctx().services.analytics).records) {
      std::string line = r.name;
      for (const auto& [k, v] : r.values) line += " " + k + "=" + v;
      out.push_back(line);
    }
    return out;
  }
  bool Sent(const std::string& line) const {
    const auto e = Events();
    return std::find(e.begin(), e.end(), line) != e.end();
  }
  SuperToolBomb* FallingBomb() const { return dynamic_cast<SuperToolBomb*>(controller->m_activeShape); }
  std::string ButtonText() const { return bombs->m_skipLeftText->text; }
};

// Through free cells up to distance 2; an extension shields what lies behind it.
TEST_F(BombTest, BlastStopsAtExtensions) {
  Begin({{0, -2}});
  PlaceShapes({{0, -1}, {1, -2}, {1, -3}, {-1, -4}, {2, -5}, {0, -6}});
  SetFalling({0, -10}, {{0, 0}});
  engine::Destroy(controller->m_activeShape->gameObject());
  controller->m_activeShape = nullptr;
  parts.lumps->CreateLump({-1, -3});
  SuperToolBomb* bomb = spawner->GenerateSuperBomb(0, -3);
  bomb->ApplySuperEffect(*board);
  EXPECT_EQ(At({0, -1}), 'S');  // behind the extension
  EXPECT_EQ(At({0, -2}), 'E');
  for (const CellTransform c : Cells{{1, -2}, {1, -3}, {-1, -4}, {2, -5}, {-1, -3}}) EXPECT_EQ(At(c), '.') << c.ToString();
  EXPECT_EQ(At({0, -6}), 'S');  // distance 3
}

TEST_F(BombTest, BombOnTheCoreSparesTheCoreAndWhatItShields) {
  Begin();
  PlaceShapes({{0, 1}, {1, 0}, {-1, -1}});
  SuperToolBomb* bomb = spawner->GenerateSuperBomb(0, -1);
  bomb->ApplySuperEffect(*board);
  EXPECT_EQ(At({0, 0}), 'C');
  EXPECT_EQ(At({0, 1}), 'S');  // reachable only through the core
  EXPECT_EQ(At({1, 0}), '.');
  EXPECT_EQ(At({-1, -1}), '.');
}

// The button replaces the shape by a bomb; the bomb falls, goes off with the game paused, and its
// turn ends like a landing with the next shape.
TEST_F(BombTest, ButtonBombTurn) {
  Begin();
  PlaceShapes({{0, -1}, {1, -1}});
  int dropped = 0;
  controller->OnDropBomb.Subscribe([&] { ++dropped; });
  EXPECT_EQ(ButtonText(), "1");
  bombs->UseBomb();
  ASSERT_NE(FallingBomb(), nullptr);
  EXPECT_EQ(controller->m_activeShape->Coords(), CellTransform(0, -15));
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(controller->m_progressInfo->BombsCanUse(), 0);
  EXPECT_TRUE(bombs->m_rewardedVideoIcon->gameObject()->activeSelf());  // a video could bring one more
  EXPECT_TRUE(Sent("BombClicked LevelId=5"));
  SuperToolBomb* bomb = FallingBomb();
  bombs->UseBomb();  // a second press while the bomb falls
  EXPECT_EQ(FallingBomb(), bomb);
  engine::Ref<engine::GameObject> bombObject(bomb->gameObject());
  controller->DropDown();
  ASSERT_TRUE(RunUntil([&] { return controller->m_pause; }));  // it went off
  ASSERT_TRUE(RunUntil([&] { return !controller->m_pause; }));
  EXPECT_FALSE(bombObject);
  EXPECT_EQ(At({0, -1}), '.');
  EXPECT_EQ(At({1, -1}), '.');
  ASSERT_TRUE(Settle());
  EXPECT_NE(controller->m_activeShape, nullptr);
  EXPECT_EQ(FallingBomb(), nullptr);
}

TEST_F(BombTest, NoBombWhileALandingResolvesOrWhenTheFlagsForbidIt) {
  Begin();
  controller->StateSettings = GameStateSettings::All & ~GameStateSettings::DropBomb;
  bombs->UseBomb();
  EXPECT_EQ(FallingBomb(), nullptr);
  EXPECT_EQ(controller->m_progressInfo->BombsCanUse(), 1);  // not spent for nothing
  controller->StateSettings = GameStateSettings::All;
  engine::Destroy(controller->m_activeShape->gameObject());
  controller->m_activeShape = nullptr;
  bombs->UseBomb();
  EXPECT_EQ(controller->m_progressInfo->BombsCanUse(), 1);
}

// Without bombs and with a video ready the button shows the video icon and offers a bomb; a
// watched video gives one bomb that replaces the shape at once.
TEST_F(BombTest, VideoOfferWatched) {
  Begin();
  controller->m_progressInfo->UseBomb();
  ASSERT_TRUE(bombs->m_rewardedVideoIcon->gameObject()->activeSelf());
  EXPECT_FALSE(bombs->m_skipLeftText->gameObject()->activeSelf());
  bombs->UseBomb();
  EXPECT_TRUE(controller->m_pause);
  EXPECT_TRUE(controller->m_rewardedVideoPopup->activeSelf());
  ads().outcome = engine::ShowResult::Finished;
  controller->m_rewardedVideoPopup->Find("Panel/Watch")->GetComponent<engine::UiButton>()->Click();
  EXPECT_FALSE(controller->m_rewardedVideoPopup->activeSelf());
  EXPECT_FALSE(controller->m_pause);
  EXPECT_NE(FallingBomb(), nullptr);
  EXPECT_EQ(controller->m_progressInfo->BombsCanUse(), 0);
  EXPECT_TRUE(bombs->alreadyViewedAd);
  EXPECT_TRUE(bombs->m_skipLeftText->gameObject()->activeSelf());
  EXPECT_EQ(ButtonText(), "0");
  EXPECT_TRUE(Sent("AdStart Source=bomb"));
  EXPECT_TRUE(Sent("AdComplete Source=bomb"));
  EXPECT_TRUE(Sent("PurchaseByFree PurchaseType=watch_ads ItemType=bomb"));
  // One video per run.
  bombs->UseBomb();
  EXPECT_FALSE(controller->m_rewardedVideoPopup->activeSelf());
}

TEST_F(BombTest, VideoOfferDeclinedOrNotReady) {
  Begin();
  controller->m_progressInfo->UseBomb();
  bombs->UseBomb();
  controller->m_rewardedVideoPopup->Find("Panel/NoThanks")->GetComponent<engine::UiButton>()->Click();
  EXPECT_TRUE(Sent("AdFail Error=Failed Source=bomb") || Sent("AdFail Source=bomb Error=Failed"));
  EXPECT_FALSE(controller->m_pause);
  EXPECT_FALSE(controller->m_rewardedVideoPopup->activeSelf());
  EXPECT_EQ(controller->m_progressInfo->BombsCanUse(), 0);
  ads().ready = false;
  bombs->AdjustUI();
  EXPECT_FALSE(bombs->m_rewardedVideoIcon->gameObject()->activeSelf());
  EXPECT_EQ(ButtonText(), "0");
  bombs->UseBomb();
  EXPECT_FALSE(controller->m_pause);
  EXPECT_FALSE(controller->m_rewardedVideoPopup->activeSelf());
}

// The video went away between the offer and the tap: one outcome, "Ad not ready", and play goes on.
TEST_F(BombTest, AVideoNoLongerReadyWhenWatchIsTappedHasOneOutcome) {
  Begin();
  controller->m_progressInfo->UseBomb();
  bombs->UseBomb();
  ASSERT_TRUE(controller->m_rewardedVideoPopup->activeSelf());
  ads().ready = false;
  controller->m_rewardedVideoPopup->Find("Panel/Watch")->GetComponent<engine::UiButton>()->Click();
  std::vector<std::string> ads;
  for (const std::string& e : Events())
    if (e.rfind("Ad", 0) == 0) ads.push_back(e);
  EXPECT_EQ(ads, std::vector<std::string>{"AdFail Error=Ad not ready Source=bomb"});
  EXPECT_FALSE(controller->m_pause);
  EXPECT_FALSE(controller->m_rewardedVideoPopup->activeSelf());
  EXPECT_EQ(controller->m_progressInfo->BombsCanUse(), 0);
  EXPECT_EQ(FallingBomb(), nullptr);
}

TEST(SuperToolBuilderTest, PicksTargetsAndHasNoSequence) {
  GameTestScene scene;
  scene.Start({.id = 5, .zone = 7, .steps = {Step{}, Step{500, {}}}});
  scene.PlaceShapes({{0, -4}});
  engine::GameObject* o = engine::Ctx().scenes.Current()->CreateObject("Builder");
  auto* builder = o->AddComponent<SuperToolBuilder>();
  builder->m_X = 0;
  builder->m_Y = -3;
  builder->ApplySuperEffect(*scene.board);
  EXPECT_EQ(builder->targets.size(), 1u + 6 + 12 - 1);
  EXPECT_EQ(scene.At({0, -4}), 'S');
  EXPECT_TRUE(builder->IsSuperTool());
  EXPECT_EQ(builder->Name(), "Super Tool Builder");
  EXPECT_THROW(builder->ApplyEffectsInSequence(*scene.board), std::logic_error);
}

}  // namespace
