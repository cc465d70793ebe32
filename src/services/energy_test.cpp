// Energy: the fresh install, switching on after level 3, charging, regeneration from stored
// timestamps, rewards, the countdown, the rewarded video and the share and review offers.
#include "services/energy_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/context.h"
#include "engine/engine.h"
#include "levels/level_provider.h"
#include "levels/shipped_levels_testing.h"
#include "services/energy_ui.h"
#include "services/game_settings.h"
#include "services/game_time_controller.h"

namespace Assets::Scripts::Energy {
namespace {

using Assets::Scripts::GameTimeController;
using Assets::Scripts::TimeSpan;
using Assets::Scripts::Level::LevelProvider;

// These tests drive the energy rules through a fixture with its own store, wall clock, ads,
// platform and analytics, so time passes only when a test moves the clock. Many tests write the
// stored energy directly, call the manager or run an engine frame, then read back the store, the
// scene and the recorded events. The later tests press the offer buttons on a small menu scene
// built by a second fixture. Because the date of the last extraction lives in the store, a test
// usually extracts once to set that date before it advances the clock.
std::string ShippedLevelFile() { return ShippedLevelFileText(); }

// Base fixture. The level text is registered before each test body, and the helpers change the
// active level, the stored energy and the clock without going through the manager.
struct EnergyTest : ::testing::Test {
  engine::ScopedTestContext ctx;
  void SetUp() override { ctx->resources.AddText("levels", ShippedLevelFile()); }
  void Level(int id) { LevelProvider::SetActiveLevel(id); }
  // Writes the key directly, so neither the switch-on mark nor the extraction date changes. A test
  // that sets the energy twice keeps the date of its last extraction.
  void SetEnergy(float e) { ctx->store->SetFloat(EnergyManager::energyLeftKey, e); }
  // Takes fractions for steps of a second and negative values to set the clock back.
  void Minutes(double m) { ctx.wallClock().AdvanceSeconds(m * 60); }
  // Flattens each recorded event to its name followed by " key=value" pairs in the order the
  // record holds them. The list covers the whole test so far, so later checks use back() or skip
  // the part already seen.
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    for (const auto& r : static_cast<engine::RecordingAnalytics&>(*ctx->services.analytics).records) {
      std::string line = r.name;
      for (const auto& [k, v] : r.values) line += " " + k + "=" + v;
      out.push_back(line);
    }
    return out;
  }
  engine::LocalAds& Ads() { return static_cast<engine::LocalAds&>(*ctx->services.ads); }
  engine::RecordingPlatform& Platform() { return static_cast<engine::RecordingPlatform&>(*ctx->services.platform); }
};

TEST_F(EnergyTest, FreshInstallHasEnergyOffAndEverythingFree) {
  EXPECT_EQ(EnergyManager::EnergyLeft(), -1);
  EXPECT_FALSE(EnergyManager::ShowEnergyInUI());
  EXPECT_FALSE(EnergyManager::ShowEnergyPopup());
  // 0 and 3 lie below the first charged level, 4 and 25 do not. All four must be free here because
  // energy is off, whatever the level.
  for (int id : {0, 3, 4, 25}) {
    Level(id);
    EXPECT_TRUE(EnergyManager::CanPlay()) << id;
    EnergyManager::OnLevelPlayAttempt();
  }
  // With energy on, 100 minutes would be worth about 33 units. While it is off, the step must
  // write neither an energy value nor a date.
  Minutes(100);
  EnergyManager::ExtractEnergy();
  EXPECT_FALSE(ctx->store->HasKey(EnergyManager::energyLeftKey));
  EXPECT_FALSE(ctx->store->HasKey(EnergyManager::lastEnergyExtractionDateKey));
  EXPECT_EQ(EnergyManager::TimeTillNextFullEnergy(), TimeSpan::Zero());
  EXPECT_EQ(CountdownText(EnergyManager::TimeTillNextFullEnergy()), "");
}

TEST_F(EnergyTest, EndOfTheFirstLevel3RunSwitchesEnergyOnOnce) {
  Level(2);
  EnergyManager::LaunchEnergyCalculation();
  EXPECT_EQ(EnergyManager::EnergyLeft(), -1);

  Level(3);
  // The run of level 3 sets three things together: the initial charge of 9, the mark that counting
  // has begun, and the request for the popup.
  EnergyManager::LaunchEnergyCalculation();
  EXPECT_EQ(EnergyManager::EnergyLeft(), 9);
  EXPECT_EQ(ctx->store->GetInt(EnergyManager::energyCalculatingKey), 1);
  EXPECT_TRUE(EnergyManager::ShowEnergyPopup());
  EnergyManager::EnergyPopupShown();
  EXPECT_FALSE(EnergyManager::ShowEnergyPopup());

  Level(4);
  ASSERT_TRUE(EnergyManager::CanPlay());
  // Level 4 is the first that costs energy: 9 - 3 = 6. The attempt at level 2 below takes nothing.
  EnergyManager::OnLevelPlayAttempt();
  EXPECT_EQ(EnergyManager::EnergyLeft(), 6);
  Level(2);
  EnergyManager::OnLevelPlayAttempt();
  EXPECT_EQ(EnergyManager::EnergyLeft(), 6);

  // A second end of level 3 is not a second switch-on.
  Level(3);
  // The stored mark blocks the second launch. Without it the 6 units left would jump back to 9 and
  // the popup would be due again.
  EnergyManager::LaunchEnergyCalculation();
  EXPECT_EQ(EnergyManager::EnergyLeft(), 6);
  EXPECT_FALSE(EnergyManager::ShowEnergyPopup());
}

TEST_F(EnergyTest, StartingNeedsThreeUnitsFromLevel4On) {
  struct Case {
    float energy;
    int level;
    bool canPlay;
    float after;
  };
  // The limits are inclusive: exactly 3.0 is enough and leaves 0, while 2.9 is refused at level 4
  // but plays at level 3 free of charge. Zero energy still counts as energy on, yet level 0 can be
  // played.
  for (const Case c : {Case{2.9f, 4, false, 2.9f}, Case{3.0f, 4, true, 0.0f}, Case{3.0f, 25, true, 0.0f},
                       Case{2.9f, 3, true, 2.9f}, Case{0.0f, 0, true, 0.0f}, Case{7.5f, 10, true, 4.5f}}) {
    SCOPED_TRACE(std::to_string(c.energy) + " level " + std::to_string(c.level));
    SetEnergy(c.energy);
    Level(c.level);
    EXPECT_EQ(EnergyManager::CanPlay(), c.canPlay);
    // Charging follows a successful CanPlay. A refused case skips it, so its energy must stay as
    // it was.
    if (c.canPlay) EnergyManager::OnLevelPlayAttempt();
    EXPECT_FLOAT_EQ(EnergyManager::EnergyLeft(), c.after);
  }
}

TEST_F(EnergyTest, RegenerationCountsStoredTimeAndStopsAt15) {
  SetEnergy(5);
  EnergyManager::ExtractEnergy();  // no date yet: only records the time
  EXPECT_EQ(EnergyManager::EnergyLeft(), 5);
  // The date is stored as a plain decimal tick count, which is the form the next extraction reads
  // back.
  EXPECT_EQ(ctx->store->GetString(EnergyManager::lastEnergyExtractionDateKey), std::to_string(ctx.wallClock().NowTicks()));

  Minutes(10);
  EnergyManager::ExtractEnergy();
  // 10 minutes at 0.33 a minute add 3.3 to 5, giving 8.3. The expected value widens the float rate
  // to double first and narrows the sum at the end, so that rounding matches.
  EXPECT_FLOAT_EQ(EnergyManager::EnergyLeft(), static_cast<float>(10 * static_cast<double>(0.33f) + 5));

  // Many small steps lose nothing against one big one.
  SetEnergy(5);
  // 600 steps of one second make the same 10 minutes. The wider tolerance allows for float
  // rounding that adds up over 600 stored sums.
  for (int i = 0; i < 600; ++i) {
    Minutes(1.0 / 60);
    EnergyManager::ExtractEnergy();
  }
  EXPECT_NEAR(EnergyManager::EnergyLeft(), 5 + 10 * 0.33, 1e-3);

  // 14 + 3.3 would be 17.3; regeneration stops at the cap.
  SetEnergy(14);
  Minutes(10);
  EnergyManager::ExtractEnergy();
  EXPECT_EQ(EnergyManager::EnergyLeft(), 15);
}

// The meter asks every frame; the store is written only when a value changes: never while the
// energy is full, once a second (energy and time) while it regenerates.
TEST_F(EnergyTest, TheMeterWritesOnlyWhatChanges) {
  SetEnergy(15);
  EnergyManager::ExtractEnergy();  // the first time is recorded
  // The baseline is taken after the first extraction, since recording the first date is itself a
  // write.
  const int start = ctx.store().saves;
  // 600 frames of 1/60 second are 10 seconds of play.
  for (int frame = 0; frame < 600; ++frame) {
    ctx.wallClock().AdvanceSeconds(1.0 / 60);
    EnergyManager::ExtractEnergy();
  }
  EXPECT_EQ(ctx.store().saves, start) << "full: nothing changes, nothing is written";

  Level(5);
  // The charge brings 15 down to 12, so the frames below have something to regenerate.
  EnergyManager::OnLevelPlayAttempt();  // below the cap: regeneration starts now
  const float spent = EnergyManager::EnergyLeft();
  const int before = ctx.store().saves;
  for (int frame = 0; frame < 600; ++frame) {
    ctx.wallClock().AdvanceSeconds(1.0 / 60);
    EnergyManager::ExtractEnergy();
  }
  // Ten seconds allow ten extractions with two writes each, energy and date, plus two to spare: 22
  // at most, against 600 frames. The energy earned is about 0.055, and the tolerance below covers
  // one second not yet stored, 0.0055, plus rounding.
  EXPECT_LE(ctx.store().saves - before, 2 * 10 + 2);
  // Stored once a whole second has passed: at most a second of regeneration behind.
  EXPECT_NEAR(EnergyManager::EnergyLeft(), spent + 10.0 / 60 * 0.33, 0.33 / 60 + 1e-4);
}

TEST_F(EnergyTest, RewardsAreNotCappedAndTimeAbove15IsNotBanked) {
  SetEnergy(14);
  EnergyManager::ExtractEnergy();
  // 14 + 10 = 24 passes the cap of 15, which limits regeneration but not rewards.
  EnergyManager::AddExtraEnergy(10);
  EXPECT_EQ(EnergyManager::EnergyLeft(), 24);
  // An hour is worth 19.8 units, but above the cap it must neither add energy nor pull 24 down to
  // 15. The extraction still has to move the date on, or the hour would be paid out later.
  Minutes(60);
  EnergyManager::ExtractEnergy();
  EXPECT_EQ(EnergyManager::EnergyLeft(), 24);
  // Spend down below the cap: the hour above it earned nothing.
  Level(5);
  for (int i = 0; i < 4; ++i) EnergyManager::OnLevelPlayAttempt();
  EXPECT_EQ(EnergyManager::EnergyLeft(), 12);
  // The clock has not moved since the last extraction, so 24 - 4 * 3 = 12 stays. Had the hour been
  // kept, this step would fill the energy up to 15.
  EnergyManager::ExtractEnergy();
  EXPECT_EQ(EnergyManager::EnergyLeft(), 12);
}

// The clock going back (a time zone change, a hand-set clock) regenerates nothing and must not
// drive the energy below zero, which would switch energy off and make every level free.
TEST_F(EnergyTest, ClockSetBackKeepsTheEnergyAndCountsOnFromTheNewTime) {
  SetEnergy(5);
  EnergyManager::ExtractEnergy();
  // Taken at face value, minus 30 minutes would be -9.9 units and leave 5 at -4.9, which reads as
  // energy off.
  Minutes(-30);
  EnergyManager::ExtractEnergy();
  EXPECT_EQ(EnergyManager::EnergyLeft(), 5);
  // The date has to follow the clock backwards. If it stayed at the old time, the player would
  // earn nothing until the clock had caught up the 30 minutes.
  EXPECT_EQ(ctx->store->GetString(EnergyManager::lastEnergyExtractionDateKey), std::to_string(ctx.wallClock().NowTicks()));
  Level(4);
  EXPECT_TRUE(EnergyManager::CanPlay());
  // 3 minutes from the new date earn 0.99, so 5 becomes 5.99.
  Minutes(3);
  EnergyManager::ExtractEnergy();
  EXPECT_NEAR(EnergyManager::EnergyLeft(), 5.99, 1e-4);
}

TEST_F(EnergyTest, UnreadableStoredDateIsLoggedAndReplaced) {
  engine::ExpectLoggedErrors("Stored energy date");
  SetEnergy(5);
  // A calendar date in place of a tick count: it earns nothing, is logged, and gives way to the
  // current time.
  ctx->store->SetString(EnergyManager::lastEnergyExtractionDateKey, "12/31/2025 10:00:00");
  EnergyManager::ExtractEnergy();
  EXPECT_EQ(EnergyManager::EnergyLeft(), 5);
  EXPECT_TRUE(ctx->log.Contains("is not a tick count"));
  // Shows that the replacement date is usable: 10 minutes from it add the normal 3.3.
  Minutes(10);
  EnergyManager::ExtractEnergy();
  EXPECT_NEAR(EnergyManager::EnergyLeft(), 8.3, 1e-4);
}

// Energy and offers come from stored values only: a restart (fresh class state over the same
// store) in the middle changes nothing.
TEST_F(EnergyTest, RestartBetweenStepsChangesNothing) {
  SetEnergy(5);
  EnergyManager::ExtractEnergy();
  GameTimeController::OnShareRewarded();
  // Dropping both class states stands for the restart; the store is left alone. The date recorded
  // before it must still yield 3.3 units, and the share offer must still be closed 10 minutes into
  // its 7 days.
  ctx->ResetState<GameTimeController::ClassState>();
  ctx->ResetState<EnergyManager::AdOffer>();
  Minutes(10);
  EnergyManager::ExtractEnergy();
  EXPECT_NEAR(EnergyManager::EnergyLeft(), 8.3, 1e-4);
  EXPECT_FALSE(GameTimeController::CanRewardShare());
}

TEST_F(EnergyTest, TimeTillTheNextUnitAndTheCountdown) {
  struct Case {
    float energy;
    double minutes;
    const char* text;
  };
  // The wait is the distance to the next whole unit divided by the rate, and the long divisor is
  // 0.33f widened to double. 7.5 needs 0.5 / 0.33 = 1.515 minutes, or 90.9 seconds, shown as
  // "+1:30" with the fraction cut. A whole 7.0 counts towards 8, so it waits a full unit: 181.8
  // seconds, "+3:01". At the cap, above it and at zero there is no countdown.
  for (const Case c : {Case{7.5f, 0.5 / 0.33000001311302185, "+1:30"}, Case{7.0f, 1 / 0.33000001311302185, "+3:01"},
                       Case{14.99f, 0.01 / 0.33000001311302185, "+0:01"}, Case{15.0f, 0, ""}, Case{16.0f, 0, ""},
                       Case{0.0f, 0, ""}}) {
    SCOPED_TRACE(c.energy);
    SetEnergy(c.energy);
    const TimeSpan t = EnergyManager::TimeTillNextFullEnergy();
    EXPECT_NEAR(t.TotalMinutes(), c.minutes, 1e-6);
    EXPECT_EQ(CountdownText(t), c.text);
  }
  EXPECT_EQ(CountdownText(TimeSpan::FromSeconds(125)), "+2:05");
}

TEST_F(EnergyTest, IndicatorAndCountdownScripts) {
  ctx->scenes.Register("s", [](engine::Scene& s) {
    engine::GameObject* panel = s.CreateObject("Panel");
    // The value sits under a panel because EnergyUpdater hides its parent. The timer is a separate
    // root object, so it goes on updating once the panel is hidden.
    engine::GameObject* value = panel->CreateChild("Value");
    value->AddComponent<engine::UiText>();
    value->AddComponent<EnergyUpdater>();
    engine::GameObject* timer = s.CreateObject("Timer");
    timer->AddComponent<engine::UiText>();
    timer->AddComponent<TimeToFillEnergy>();
  });
  // 7.6 shows as 7, and the missing 0.4 takes 72.7 seconds, hence "+1:12".
  SetEnergy(7.6f);
  ctx->scenes.LoadSceneNow("s");
  engine::Engine::RunFrame();
  engine::Scene* s = ctx->scenes.Current();
  EXPECT_EQ(s->Find("Panel/Value")->GetComponent<engine::UiText>()->text, "7");
  EXPECT_EQ(s->Find("Timer")->GetComponent<engine::UiText>()->text, "+1:12");
  EXPECT_TRUE(ctx->store->HasKey(EnergyManager::lastEnergyExtractionDateKey));
  // The loop may sleep while the countdown stands still, but it is woken for the next digit.
  const auto& timer = s->Find("Timer")->GetComponent<engine::UiText>()->text;
  for (const auto& [before, after] : {std::pair{"+1:12", "+1:11"}, {"+1:11", "+1:10"}, {"+1:10", "+1:09"}}) {
    // The wake time is set by the countdown's own Update. It has to lie ahead, or the loop would
    // never rest, and within a second, or a digit would be late.
    const double wait = ctx->clock.NextWake() - ctx->Time();
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, 1);
    // Stops 0.01 second short of the wake, where the text must not change yet. The 0.02 that
    // follows goes just past it, so the next extraction takes one second off the countdown.
    ctx.wallClock().AdvanceSeconds(wait - 0.01);
    engine::Engine::RunFrame();
    EXPECT_EQ(timer, before);
    ctx.wallClock().AdvanceSeconds(0.02);
    engine::Engine::RunFrame();
    EXPECT_EQ(timer, after);
  }

  // Turning energy off must hide the panel and blank the timer within one frame.
  SetEnergy(-1);
  engine::Engine::RunFrame();
  EXPECT_FALSE(s->Find("Panel")->activeSelf());
  EXPECT_EQ(s->Find("Timer")->GetComponent<engine::UiText>()->text, "");
}

TEST_F(EnergyTest, RewardedVideo) {
  ctx->scenes.Register("main", [](engine::Scene& s) { s.CreateObject("NoAd")->SetActive(false); });
  ctx->scenes.Register("other", [](engine::Scene&) {});
  ctx->scenes.LoadSceneNow("main");
  engine::GameObject* noAd = ctx->scenes.Current()->Find("NoAd");
  Ads().Initialize("id", true);
  SetEnergy(2);

  // The local service answers before ShowAd returns, so each outcome can be checked straight after
  // the call.
  Ads().outcome = engine::ShowResult::Skipped;
  EnergyManager::ShowAd("other", noAd);
  EXPECT_TRUE(noAd->activeSelf());
  EXPECT_EQ(EnergyManager::EnergyLeft(), 2);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"AdStart Source=extraEnergy", "AdFail Error=Skipped Source=extraEnergy"}));

  Ads().outcome = engine::ShowResult::Finished;
  // A finished video needs no failure popup, so null is passed. The reward lifts 2 to 12, and the
  // scene change stays pending until the next frame.
  EnergyManager::ShowAd("other", nullptr);
  EXPECT_EQ(EnergyManager::EnergyLeft(), 12);
  EXPECT_EQ(Sent().back(), "PurchaseByFree PurchaseType=watch_ads ItemType=energy");
  EXPECT_TRUE(ctx->scenes.HasPendingLoad());
  engine::Engine::RunFrame();
  EXPECT_EQ(ctx->scenes.CurrentName(), "other");

  // Not ready: reported, and the request still goes to the service; its answer closes the
  // request with the failure's popup and no second outcome.
  Ads().ready = false;
  // The first popup belonged to the scene that "other" has replaced, so this part makes its own.
  engine::GameObject* noVideo = ctx->scenes.Current()->CreateObject("NoAd");
  noVideo->SetActive(false);
  const int shows = Ads().shows;
  // Remembers how many events came before, so that the comparison below covers this request alone.
  // It must be a single AdFail, with no AdStart.
  const size_t sent = Sent().size();
  EnergyManager::ShowAd("main", noVideo);
  EXPECT_EQ(Ads().shows, shows + 1);
  EXPECT_EQ(EnergyManager::EnergyLeft(), 12);
  EXPECT_TRUE(noVideo->activeSelf());
  EXPECT_FALSE(ctx->scenes.HasPendingLoad());
  const std::vector<std::string> all = Sent();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(sent), all.end()),
            std::vector<std::string>{"AdFail Error=Ad not ready Source=extraEnergy"});
}

// One request, one outcome, whatever a service answers about a video it said was not ready.
TEST_F(EnergyTest, AVideoNotReadyHasOneOutcomeWhateverTheServiceAnswers) {
  // A service that is never ready yet answers every request at once with a chosen result, even
  // Finished.
  struct Answering final : engine::AdsService {
    engine::ShowResult answer = engine::ShowResult::Finished;
    void Initialize(const std::string&, bool) override {}
    bool IsInitialized() const override { return true; }
    bool IsReady(const std::string&) const override { return false; }
    void Show(const std::string&, std::function<void(engine::ShowResult)> done) override { done(answer); }
  };
  ctx->scenes.Register("main", [](engine::Scene& s) { s.CreateObject("NoAd")->SetActive(false); });
  ctx->scenes.Register("other", [](engine::Scene&) {});
  ctx->scenes.LoadSceneNow("main");
  engine::GameObject* noAd = ctx->scenes.Current()->Find("NoAd");
  SetEnergy(2);
  for (const engine::ShowResult answer :
       {engine::ShowResult::Failed, engine::ShowResult::Skipped, engine::ShowResult::Finished}) {
    SCOPED_TRACE(engine::ShowResultName(answer));
    auto service = std::make_unique<Answering>();
    // The answer is set before the move, after which the local pointer is empty.
    service->answer = answer;
    ctx->services.ads = std::move(service);
    // Hidden again on each round, so a popup left over from the previous answer can't pass the
    // check.
    noAd->SetActive(false);
    const size_t sent = Sent().size();
    EnergyManager::ShowAd("other", noAd);
    const std::vector<std::string> all = Sent();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(sent), all.end()),
              std::vector<std::string>{"AdFail Error=Ad not ready Source=extraEnergy"});
    // Finished is the telling case: it would normally add 10 and load the scene, but the request
    // was already reported as failed.
    EXPECT_EQ(EnergyManager::EnergyLeft(), 2);
    EXPECT_TRUE(noAd->activeSelf());
    EXPECT_FALSE(ctx->scenes.HasPendingLoad());
  }
}

TEST_F(EnergyTest, VideoFinishedWhileEnergyIsOffGrantsNothing) {
  ctx->scenes.Register("other", [](engine::Scene&) {});
  Ads().Initialize("id", true);
  // The energy must stay at -1: a reward added to it would switch energy on. No purchase event is
  // sent and no scene is loaded.
  EnergyManager::ShowAd("other", nullptr);
  EXPECT_EQ(EnergyManager::EnergyLeft(), -1);
  EXPECT_FALSE(ctx->scenes.HasPendingLoad());
  EXPECT_EQ(Sent(), (std::vector<std::string>{"AdStart Source=extraEnergy"}));
}

// Adds a menu scene with the offers panel, wired by hand. The pointers come from the loaded scene
// and hold while "menu" stays current.
struct OffersTest : EnergyTest {
  EnergyRewards* rewards = nullptr;
  engine::GameObject *share = nullptr, *review = nullptr, *popup = nullptr;
  void SetUp() override {
    // The base SetUp has to be called explicitly, because the override would otherwise skip the
    // level text.
    EnergyTest::SetUp();
    ctx->scenes.Register("menu", [](engine::Scene& s) {
      engine::GameObject* panel = s.CreateObject("Panel");
      auto* r = panel->AddComponent<EnergyRewards>();
      r->m_shareButton = panel->CreateChild("Share");
      r->m_reviewButton = panel->CreateChild("Review");
      r->m_rewardResultPopup = panel->CreateChild("Result");
      // Starts hidden, so that a visible popup later proves the reward was announced.
      r->m_rewardResultPopup->SetActive(false);
      r->m_rewardResultText = r->m_rewardResultPopup->AddComponent<engine::UiText>();
    });
    ctx->scenes.LoadSceneNow("menu");
    rewards = ctx->scenes.Current()->Find("Panel")->GetComponent<EnergyRewards>();
    share = rewards->m_shareButton;
    review = rewards->m_reviewButton;
    popup = rewards->m_rewardResultPopup;
  }
};

TEST_F(OffersTest, ShareCopiesTheInvitationAndClosesTheOfferFor7Days) {
  SetEnergy(4);
  // The first frame after loading lets the panel's Update decide which buttons to show.
  engine::Engine::RunFrame();
  EXPECT_TRUE(share->activeSelf());
  EXPECT_TRUE(review->activeSelf());
  // The share is worth 25, so 4 becomes 29. Sharing closes its own offer and leaves the review
  // open.
  rewards->Share();
  EXPECT_EQ(EnergyManager::EnergyLeft(), 29);
  EXPECT_FALSE(share->activeSelf());
  EXPECT_TRUE(review->activeSelf());
  EXPECT_TRUE(popup->activeSelf());
  ASSERT_EQ(Platform().shared.size(), 1u);
  EXPECT_EQ(Platform().shared[0].first,
            "Try out new drop hex puzzle game! \r\n " + std::string(GameSettings::DefaultShareLink));
  EXPECT_EQ(Platform().shared[0].second, "Share your new score");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"PurchaseByFree PurchaseType=share",
                                              "PurchaseByFree PurchaseType=share ItemType=energy"}));
  // The date is stored in one culture-free form.
  EXPECT_EQ(ctx->store->GetString(GameTimeController::_shareRewardKey),
            engine::ticks::ToIsoText(ctx.wallClock().NowTicks() + 7 * engine::ticks::PerDay));

  // Checks both sides of the limit: one minute before the 7 days end, then one minute after.
  Minutes(7 * 24 * 60 - 1);
  EXPECT_FALSE(GameTimeController::CanRewardShare());
  Minutes(2);
  EXPECT_TRUE(GameTimeController::CanRewardShare());
  // Shown again the next time the panel opens.
  rewards->gameObject()->SetActive(false);
  // One frame with the panel inactive leaves a gap in the frame numbers it has seen, and that gap
  // makes its next Update refresh the buttons.
  engine::Engine::RunFrame();
  rewards->gameObject()->SetActive(true);
  engine::Engine::RunFrame();
  EXPECT_TRUE(share->activeSelf());
}

TEST_F(OffersTest, ReviewOpensTheStorePageAndClosesTheOfferFor300Days) {
  SetEnergy(0);
  rewards->ReviewUs();
  EXPECT_EQ(EnergyManager::EnergyLeft(), 50);
  EXPECT_EQ(Platform().opened, (std::vector<std::string>{GameSettings::Current().StorePageUrl()}));
  EXPECT_EQ(GameSettings::Current().StorePageUrl(), "market://details?id=games.corefall.hexdrop");
  EXPECT_FALSE(review->activeSelf());
  // Still closed after 299 days; one more day and a minute pass the 300-day limit.
  Minutes(299 * 24 * 60);
  EXPECT_FALSE(GameTimeController::CanRewardReview());
  Minutes(24 * 60 + 1);
  EXPECT_TRUE(GameTimeController::CanRewardReview());
}

// Rewards while energy is off add to -1 and so switch energy on, without the switch-on mark:
// the end of a later level 3 run still gives the initial charge.
TEST_F(OffersTest, RewardsWhileEnergyIsOff) {
  // Added to the stored -1, the share gives 24 and the review's 50 then makes 74, one unit less
  // than the two rewards together.
  rewards->Share();
  EXPECT_EQ(EnergyManager::EnergyLeft(), 24);
  rewards->ReviewUs();
  EXPECT_EQ(EnergyManager::EnergyLeft(), 74);
  EXPECT_EQ(ctx->store->GetInt(EnergyManager::energyCalculatingKey), 0);
  Level(3);
  EnergyManager::LaunchEnergyCalculation();
  EXPECT_EQ(EnergyManager::EnergyLeft(), 9);
}

TEST_F(OffersTest, UnreadableOfferDateLeavesTheOfferOpen) {
  engine::ExpectLoggedErrors("Stored offer date");
  // A date that can't be read counts as no date, so the player keeps the offer, and the log
  // records the problem.
  ctx->store->SetString(GameTimeController::_shareRewardKey, "31.12.2025 10:00:00");
  EXPECT_TRUE(GameTimeController::CanRewardShare());
  EXPECT_TRUE(ctx->log.Contains("is not a date"));
}

}  // namespace
}  // namespace Assets::Scripts::Energy
