// Runs with more than the falling pieces in them replay to the same board after every landing and
// the same end: the guided levels played through their guides at a person's pace (the start
// button, each step's moves, the bomb of the second guide), and a bomb taken through the rewarded
// video's offer, whatever the video service says at replay time.
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui.h"
#include "levels/shipped_levels_testing.h"
#include "play/autoplayer.h"
#include "play/bombs_left_to_use.h"
#include "play/game_progress_info.h"
#include "scenes/journal_replay.h"
#include "scenes/journal_expect_testing.h"
#include "tutorial/level1_tutorial.h"
#include "tutorial/level2_tutorial.h"

namespace {

using journal::ReplayJournal;
using journal::ReplayOutcome;
using journal_testing::MakePlayer;
using journal_testing::PlayStep;
using journal_testing::ExpectReplayed;
using journal_testing::RecordedRun;
using journal_testing::RecordPlayed;
using journal_testing::RecordSetup;
using Assets::Scripts::Tutorial::Level1Tutorial;
using Assets::Scripts::Tutorial::Level2Tutorial;
using Flags = GameStateSettings;

const std::string& Levels() {
  static const std::string text = ShippedLevelFileText();
  return text;
}

double Now() { return engine::Ctx().clock.Time(); }

bool Click(engine::GameObject* popup, const char* button) {
  if (!popup || !popup->activeInHierarchy()) return false;
  engine::GameObject* b = popup->Find(std::string("Panel/") + button);
  if (!b) return false;
  b->GetComponent<engine::UiButton>()->Click();
  return true;
}

int Count(const RecordedRun& run, JournalAction a) {
  const JournalReadResult read = DecodeJournal(run.bytes);
  EXPECT_TRUE(read.Ok()) << read.message;
  int n = 0;
  for (const JournalEvent& e : read.journal.events) n += e.action == a ? 1 : 0;
  return n;
}

// ---- the guided levels ----

// The first guide taken one action at a time, `gap` seconds apart, as a person reads each hint and
// then acts; a pause in the middle of it; the bot plays on once the guide has handed over.
MakePlayer FirstGuide(double gap) {
  return [gap](scenes::GameSceneParts& parts) -> PlayStep {
    GameController* c = parts.controller;
    auto* guide = engine::Ctx().scenes.Current()->Find("Tutorial")->GetComponent<Level1Tutorial>();
    auto bot = std::make_shared<Autoplayer>(*c, parts.bombs);
    auto last = std::make_shared<double>(-1e9);
    auto paused = std::make_shared<int>(0);
    return [=] {
      using S = Level1Tutorial::Level1TutorialStatus;
      if (guide->currentStatus == S::TutorialEnded) return bot->Step();
      if (Now() - *last < gap) return;
      const Flags f = c->StateSettings;
      bool acted = true;
      if (c->m_pause) {
        c->SwitchPause(true);  // back through the countdown
      } else if (guide->currentStatus == S::PendingSwipeRight && *paused == 0) {
        *paused = 1;
        c->SwitchPause(true);
      } else {
        switch (guide->currentStatus) {
          case S::PendingRightTap:
            if (!Click(guide->m_tutorialStartPopup, "Start")) {
              if (HasFlag(f, Flags::AbleToMoveShapeRight))
                c->MoveRight();
              else
                acted = false;
            }
            break;
          case S::PendingLeftTap:
            if (HasFlag(f, Flags::AbleToMoveShapeLeft)) c->MoveLeft(); else acted = false;
            break;
          case S::PendingSwipeRight:
            if (HasFlag(f, Flags::AbleToRotateMapRight)) c->TryRotateBoard(true); else acted = false;
            break;
          case S::PendingSwipeLeft:
            if (HasFlag(f, Flags::AbleToRotateMapLeft)) c->TryRotateBoard(false); else acted = false;
            break;
          case S::PendingFirstSwipeDown:
          case S::PendingSwipeDown:
            if (HasFlag(f, Flags::AbleToDropShape) && !HasFlag(f, Flags::ShapeFalling)) c->DropDown(); else acted = false;
            break;
          default:
            acted = false;
        }
      }
      if (acted) *last = Now();
    };
  };
}

// The second guide: the drop and the bomb each `gap` seconds after the hint allows them.
MakePlayer SecondGuide(double gap) {
  return [gap](scenes::GameSceneParts& parts) -> PlayStep {
    GameController* c = parts.controller;
    BombsLeftToUse* bombs = parts.bombs;
    auto* guide = engine::Ctx().scenes.Current()->Find("Tutorial")->GetComponent<Level2Tutorial>();
    auto bot = std::make_shared<Autoplayer>(*c, bombs);
    auto allowedSince = std::make_shared<double>(-1);
    return [=] {
      using S = Level2Tutorial::Level2TutorialStatus;
      if (guide->currentStatus == S::TutorialEnded && c->StateSettings == Flags::All) return bot->Step();
      const Flags f = c->StateSettings;
      const bool canDrop = guide->currentStatus == S::PendingShapeLanded && HasFlag(f, Flags::AbleToDropShape) &&
                           HasFlag(f, Flags::ShapeFalling);
      const bool canBomb = guide->currentStatus == S::PendingDropBomb && HasFlag(f, Flags::DropBomb);
      if (!canDrop && !canBomb) {
        *allowedSince = -1;
        return;
      }
      if (*allowedSince < 0) *allowedSince = Now();
      if (Now() - *allowedSince < gap) return;
      if (canDrop)
        c->DropDown();
      else
        bombs->gameObject()->GetComponent<engine::UiButton>()->Click();
      *allowedSince = -1;
    };
  };
}

struct GuidedCase {
  const char* name;
  int level;
  double gap;  // seconds between the player's actions in the guide
  uint64_t seed;
};

class GuidedRun : public ::testing::TestWithParam<GuidedCase> {};

TEST_P(GuidedRun, ReplaysToTheSameBoardAfterEveryLandingAndTheSameEnd) {
  const GuidedCase& p = GetParam();
  RecordSetup setup;
  setup.guided = true;
  const RecordedRun run =
      RecordPlayed(Levels(), p.level, p.seed, 40, p.level == 0 ? FirstGuide(p.gap) : SecondGuide(p.gap), setup);
  ASSERT_GE(run.landings, 3) << "the guide was not played through";
  if (p.level == 0) {
    EXPECT_EQ(Count(run, JournalAction::TutorialStart), 1) << "the start button is the player's action";
    EXPECT_GE(Count(run, JournalAction::Pause), 2);
  } else {
    EXPECT_GE(Count(run, JournalAction::Bomb), 1);
  }
  const JournalReadResult read = DecodeJournal(run.bytes);
  ASSERT_TRUE(read.Ok());
  EXPECT_TRUE(read.journal.Has(RunJournal::GuidedTutorials));
  ExpectReplayed(run, Levels());
}

INSTANTIATE_TEST_SUITE_P(Levels, GuidedRun,
                         ::testing::Values(GuidedCase{"FirstGuideUnhurried", 0, 1.2, 3},
                                           GuidedCase{"FirstGuideQuick", 0, 0.25, 8},
                                           GuidedCase{"SecondGuideUnhurried", 1, 1.5, 3},
                                           GuidedCase{"SecondGuideQuick", 1, 0.1, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GuidedStart, TheWaitForTheStartButtonIsPartOfTheRun) {
  // The same start pressed later: another journal, and each replays to its own run.
  RecordSetup setup;
  setup.guided = true;
  const RecordedRun soon = RecordPlayed(Levels(), 0, 4, 6, FirstGuide(0.5), setup);
  const RecordedRun late = RecordPlayed(Levels(), 0, 4, 6, FirstGuide(2.5), setup);
  EXPECT_NE(soon.frames, late.frames);
  ExpectReplayed(soon, Levels());
  ExpectReplayed(late, Levels());
  // A journal without its start tap goes another way, and says so.
  JournalReadResult read = DecodeJournal(soon.bytes);
  ASSERT_TRUE(read.Ok());
  std::erase_if(read.journal.events, [](const JournalEvent& e) { return e.action == JournalAction::TutorialStart; });
  const ReplayOutcome out = ReplayJournal(read.journal.Encode(), Levels());
  EXPECT_EQ(out.error, ReplayOutcome::Error::Diverged) << out.Json();
}

TEST(PageTutorial, OpenedFromThePauseMenuMidRunReplaysTheSame) {
  // The bot plays; after a few landings the player pauses, opens "How to play", pages through to
  // its end (play comes back through the countdown) and the bot plays on.
  const MakePlayer player = [](scenes::GameSceneParts& parts) -> PlayStep {
    GameController* c = parts.controller;
    auto bot = std::make_shared<Autoplayer>(*c, parts.bombs);
    auto stage = std::make_shared<int>(0);
    auto last = std::make_shared<double>(0);
    engine::GameObject* panel = parts.canvas->Find("TutorialPanel");
    return [=] {
      if (*stage == 0 && c->m_landedShapes >= 3 && !c->m_pause && c->m_activeShape) {
        c->SwitchPause(true);
        *stage = 1;
        *last = Now();
      } else if (*stage == 1 && Now() - *last >= 0.7) {
        ASSERT_TRUE(Click(c->m_pausePopup, "HowToPlay"));
        *stage = 2;
        *last = Now();
      } else if (*stage == 2) {
        ASSERT_NE(panel, nullptr);
        if (!panel->activeSelf()) {
          *stage = 3;
        } else if (Now() - *last >= 0.5 && Click(panel, "NextButton")) {
          *last = Now();
        }
      } else if (*stage != 1 && *stage != 2) {
        bot->Step();
      }
    };
  };
  const RecordedRun run = RecordPlayed(Levels(), 5, 3, 1000, player);
  EXPECT_EQ(Count(run, JournalAction::TutorialEnded), 1) << "the pages were not played through";
  EXPECT_EQ(run.ended, JournalEnd::Won);
  ExpectReplayed(run, Levels());
}

// ---- a bomb through the rewarded video ----

enum class Answer { Watch, WatchButSkip, NoThanks };

// The bot plays; the player spends the level's bombs on the button early, then asks for one more:
// the offer is answered after a second, and a watched video reports back two seconds later.
MakePlayer BombsThenOffer(Answer answer) {
  return [answer](scenes::GameSceneParts& parts) -> PlayStep {
    GameController* c = parts.controller;
    BombsLeftToUse* bombs = parts.bombs;
    auto bot = std::make_shared<Autoplayer>(*c, bombs);
    auto* ads = dynamic_cast<engine::LocalAds*>(engine::Ctx().services.ads.get());
    struct State {
      double offerSince = -1, videoDue = -1;
      int asked = 0;
      std::function<void(engine::ShowResult)> done;
    };
    auto s = std::make_shared<State>();
    if (ads)
      ads->present = [s](const std::string&, std::function<void(engine::ShowResult)> done) {
        s->done = std::move(done);
        s->videoDue = Now() + 2;
      };
    return [=] {
      if (s->done) {
        if (Now() >= s->videoDue) {
          auto done = std::move(s->done);
          s->done = nullptr;
          done(answer == Answer::WatchButSkip ? engine::ShowResult::Skipped : engine::ShowResult::Finished);
        }
        return;
      }
      if (c->m_rewardedVideoPopup && c->m_rewardedVideoPopup->activeInHierarchy()) {
        if (s->offerSince < 0) s->offerSince = Now();
        if (Now() - s->offerSince >= 1) Click(c->m_rewardedVideoPopup, answer == Answer::NoThanks ? "NoThanks" : "Watch");
        return;
      }
      s->offerSince = -1;
      // Every couple of seconds of play one press, until the offer has come once (or would have).
      if (s->asked < 8 && c->m_activeShape && !c->m_pause && c->m_landedShapes >= 2 &&
          static_cast<int>(Now() * 60) % 120 == 0) {
        ++s->asked;
        bombs->gameObject()->GetComponent<engine::UiButton>()->Click();
        return;
      }
      bot->Step();
    };
  };
}

struct OfferCase {
  const char* name;
  Answer answer;
  bool adReady;  // the video service had a video when the run asked
};

class RewardedBomb : public ::testing::TestWithParam<OfferCase> {};

TEST_P(RewardedBomb, ReplaysTheSameWhateverTheVideoServiceSaysNow) {
  const OfferCase& p = GetParam();
  RecordSetup setup;
  setup.prepare = [&p](engine::Context& ctx) {
    auto ads = std::make_unique<engine::LocalAds>();
    ads->ready = p.adReady;
    ctx.services.ads = std::move(ads);
  };
  const RecordedRun run = RecordPlayed(Levels(), 26, 5, 60, BombsThenOffer(p.answer), setup);
  ASSERT_GE(run.landings, 20);
  EXPECT_GE(Count(run, JournalAction::Bomb), 2);
  // Declined or cut short, the offer comes again on the next ask; watched, it came once.
  const int offered = Count(run, JournalAction::RewardOffered);
  const int finished = Count(run, JournalAction::VideoFinished), skipped = Count(run, JournalAction::VideoSkipped);
  if (!p.adReady) {
    EXPECT_EQ(offered + finished + skipped, 0);
  } else if (p.answer == Answer::Watch) {
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(finished, 1);
  } else {
    EXPECT_GE(offered, 2);
    EXPECT_EQ(skipped, offered);
    EXPECT_EQ(finished, 0);
  }
  // The replay's own video service is ready (its default) and never shows anything: what the
  // run got from it comes from the journal.
  ExpectReplayed(run, Levels());
}

INSTANTIATE_TEST_SUITE_P(Answers, RewardedBomb,
                         ::testing::Values(OfferCase{"Watched", Answer::Watch, true},
                                           OfferCase{"Skipped", Answer::WatchButSkip, true},
                                           OfferCase{"Declined", Answer::NoThanks, true},
                                           OfferCase{"NoVideoReady", Answer::Watch, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
