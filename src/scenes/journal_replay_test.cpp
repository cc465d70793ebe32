// Record a run, replay its journal through the real scene: the same board after every landing, the
// same score and end; broken or foreign journals are refused and never crash.
#include "scenes/journal_replay.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "levels/shipped_levels_testing.h"
#include "scenes/journal_expect_testing.h"

namespace {

using journal::ReplayJournal;
using journal::ReplayOutcome;
using journal_testing::Player;
using journal_testing::Record;
using journal_testing::ExpectReplayed;
using journal_testing::RecordedRun;

const std::string& Levels() {
  static const std::string text = ShippedLevelFileText();
  return text;
}

struct RunCase {
  const char* name;
  int level;
  uint64_t seed;
  int maxLandings;
  Player player;
  JournalEnd ended;
  bool reducedMotion = false;  // quicker board turns: the replay must turn as quickly
};

class RecordAndReplay : public ::testing::TestWithParam<RunCase> {};

TEST_P(RecordAndReplay, TheReplayIsTheRun) {
  const RunCase& p = GetParam();
  const RecordedRun run = Record(Levels(), p.level, p.seed, p.maxLandings, p.player, p.reducedMotion);
  ASSERT_EQ(run.ended, p.ended) << "the recorded run did not go as the case expects";
  ASSERT_GE(run.landings, 3);
  const JournalReadResult decoded = DecodeJournal(run.bytes);
  ASSERT_TRUE(decoded.Ok()) << decoded.message;
  std::vector<uint32_t> journalled;
  for (const JournalEvent& e : decoded.journal.events)
    if (e.action == JournalAction::Landing) journalled.push_back(e.boardHash);
  EXPECT_EQ(journalled, run.landingHashes);

  const ReplayOutcome out = ExpectReplayed(run, Levels());
  if (!out.Ok()) return;
  EXPECT_EQ(out.level, p.level);
  // Twice the same.
  EXPECT_EQ(ReplayJournal(run.bytes, Levels()).Json(), out.Json());
}

INSTANTIATE_TEST_SUITE_P(Runs, RecordAndReplay,
                         ::testing::Values(RunCase{"FiniteWon", 5, 3, 1000, Player::Bot, JournalEnd::Won},
                                           RunCase{"FiniteLost", 4, 2, 1000, Player::DropOnly, JournalEnd::Lost},
                                           RunCase{"EndlessLong", 26, 7, 300, Player::Bot, JournalEnd::No},
                                           RunCase{"FiniteWonCalm", 5, 3, 1000, Player::Bot, JournalEnd::Won, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A short won run, recorded once for the refusal cases.
const RecordedRun& Short() {
  static const RecordedRun run = Record(Levels(), 3, 5, 1000);
  return run;
}

RunJournal Decoded(const std::string& bytes) {
  JournalReadResult r = DecodeJournal(bytes);
  EXPECT_TRUE(r.Ok()) << r.message;
  return r.journal;
}

TEST(JournalRefusals, ForeignJournalsAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    std::function<void(RunJournal&)> change;
    ReplayOutcome::Error error;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"another game version", [](RunJournal& j) { j.gameVersion = "0.0.1-old"; }, ReplayOutcome::Error::GameVersion,
       "game version 0.0.1-old"},
      {"another level file", [](RunJournal& j) { j.levelFileHash ^= 1; }, ReplayOutcome::Error::LevelFile,
       "not the one"},
      {"a level the file lacks", [](RunJournal& j) { j.levelId = 4242; }, ReplayOutcome::Error::Level, "no level 4242"},
      {"another format version", [](RunJournal& j) { j.formatVersion = 7; }, ReplayOutcome::Error::Journal,
       "format version 7"},
      {"a landing that went otherwise",
       [](RunJournal& j) {
         for (JournalEvent& e : j.events)
           if (e.action == JournalAction::Landing) {
             e.boardHash ^= 0x100;
             break;
           }
       },
       ReplayOutcome::Error::Diverged, "landing 1"},
      {"a player action taken away",
       [](RunJournal& j) {
         for (size_t i = 0; i < j.events.size(); ++i)
           if (j.events[i].action == JournalAction::Drop) {
             j.events.erase(j.events.begin() + static_cast<long>(i));
             break;
           }
       },
       ReplayOutcome::Error::Diverged, "another way"},
  };
  for (const Case& c : cases) {
    RunJournal j = Decoded(Short().bytes);
    c.change(j);
    const ReplayOutcome out = ReplayJournal(j.Encode(), Levels());
    EXPECT_EQ(out.error, c.error) << c.what << ": " << out.message;
    EXPECT_NE(out.message.find(c.says), std::string::npos) << c.what << ": " << out.message;
    EXPECT_NE(out.Json().find("\"error\""), std::string::npos);
  }
}

TEST(JournalRefusals, DamagedBytesAreRefusedNeverCrash) {
  const std::string& good = Short().bytes;
  ASSERT_TRUE(DecodeJournal(good).Ok());
  // Every truncation, and every byte with a bit flipped, fails the checks before any replay.
  for (size_t n = 0; n < good.size(); ++n) {
    const JournalReadResult r = DecodeJournal(std::string_view(good).substr(0, n));
    EXPECT_FALSE(r.Ok()) << "cut at " << n;
  }
  for (size_t i = 0; i < good.size(); ++i) {
    std::string bad = good;
    bad[i] = static_cast<char>(bad[i] ^ (1 << (i % 8)));
    const ReplayOutcome out = ReplayJournal(bad, Levels());
    EXPECT_EQ(out.error, ReplayOutcome::Error::Journal) << "byte " << i << ": " << out.message;
  }
  EXPECT_EQ(ReplayJournal("", Levels()).error, ReplayOutcome::Error::Journal);
  EXPECT_EQ(ReplayJournal(good + "x", Levels()).error, ReplayOutcome::Error::Journal);
}

TEST(JournalRefusals, DamageUnderAGoodChecksumIsRefusedOrReplayedNeverCrash) {
  // Someone who fixes the checksum after changing bytes: the reader's own bounds hold, and what
  // still reads replays within its limit.
  const std::string& good = Short().bytes;
  std::mt19937 random(11);
  journal::ReplayLimits limits;
  limits.maxFrames = 20000;
  for (int round = 0; round < 40; ++round) {
    std::string bad = good.substr(0, good.size() - 4);
    const size_t at = 6 + random() % (bad.size() - 6);
    bad[at] = static_cast<char>(random());
    if (round % 4 == 0) bad.resize(at + 1);
    const uint32_t crc = Crc32(bad);
    for (int i = 0; i < 4; ++i) bad.push_back(static_cast<char>(crc >> (8 * i)));
    const ReplayOutcome out = ReplayJournal(bad, Levels(), limits);
    if (!out.Ok()) {
      EXPECT_FALSE(out.message.empty());
    }
  }
}

// The level file's hash names its text whichever texts were hashed before it (the last one is
// remembered): a one-bit edit changes it, the same text asked again gives the same.
TEST(JournalFormat, LevelFileHashNamesTheText) {
  std::string edited = Levels();
  edited[edited.size() / 2] ^= 1;
  const uint64_t shipped = LevelFileHash(Levels());
  const uint64_t other = LevelFileHash(edited);
  EXPECT_NE(other, shipped);
  EXPECT_EQ(LevelFileHash(Levels()), shipped);
  EXPECT_NE(LevelFileHash(""), shipped);
  EXPECT_EQ(LevelFileHash(edited), other);
  EXPECT_EQ(LevelFileHash(std::string(Levels())), shipped);
}

TEST(JournalFormat, EncodesAndDecodesEveryField) {
  RunJournal j;
  j.gameVersion = "9.8.7";
  j.levelId = -3;
  j.levelFileHash = 0x0123456789abcdefULL;
  j.seed = ~0ULL;
  j.startFrame = 1LL << 33;
  j.startWallTicks = 638000000000000000LL;
  j.screenWidth = 540;
  j.screenHeight = 960;
  j.flags = RunJournal::AutoRotation | RunJournal::NoSkipShown;
  j.frames = 100000;
  j.ended = JournalEnd::Lost;
  j.landings = 2;
  j.score = 12345;
  j.events = {{1, JournalAction::MoveLeft, 0}, {1, JournalAction::Drop, 0}, {5000, JournalAction::Landing, 0xdeadbeef},
              {99999, JournalAction::VideoSkipped, 0}, {100000, JournalAction::Landing, 7}};
  const JournalReadResult r = DecodeJournal(j.Encode());
  ASSERT_TRUE(r.Ok()) << r.message;
  EXPECT_EQ(r.journal, j);
  // The actions format 1 did not know; and format 1 itself, which the checked-in journals use.
  j.events.insert(j.events.begin() + 2, {{2, JournalAction::TutorialStart, 0}, {3, JournalAction::Bomb, 0},
                                         {3, JournalAction::RewardOffered, 0}});
  const JournalReadResult latest = DecodeJournal(j.Encode());
  ASSERT_TRUE(latest.Ok()) << latest.message;
  EXPECT_EQ(latest.journal, j);
  RunJournal old = r.journal;
  old.formatVersion = 1;
  const JournalReadResult first = DecodeJournal(old.Encode());
  ASSERT_TRUE(first.Ok()) << first.message;
  EXPECT_EQ(first.journal, old);
}

// A run of an older format was played by the frame walk that an object destroyed earlier in the
// frame stopped for the rest of its root: its replay and its continued run walk that way for the
// whole scene, and the continued run journals itself in a format that says so. New runs walk past.
TEST(RunJournalFormats, AnOlderRunReplaysAndGoesOnWithTheWalkItWasPlayedWith) {
  const RecordedRun recorded = Record(Levels(), 5, 3, 12);
  ASSERT_EQ(DecodeJournal(recorded.bytes).journal.formatVersion, RunJournal::FormatVersion);
  struct Case {
    uint16_t format;
    bool stopsAtDestroyed;
    uint16_t continuedFormat;
  };
  for (const Case& k : {Case{1, true, 2}, Case{2, true, 2}, Case{3, false, 3}}) {
    SCOPED_TRACE("format " + std::to_string(k.format));
    RunJournal j = DecodeJournal(recorded.bytes).journal;
    j.formatVersion = k.format;
    RecordedRun run = recorded;
    run.bytes = j.Encode();
    ExpectReplayed(run, Levels());

    // Continued after a kill, in a game of its own.
    scenes::HeadlessGameSetup setup;
    setup.seed = 99;
    const scenes::HeadlessGame game(Levels(), setup);
    Assets::Scripts::Level::LevelProvider::SetActiveLevel(j.levelId);
    scenes::GameSceneParts parts = scenes::BuildGameScene(*game.ctx().scenes.Current());
    journal::PrepareResume(*parts.controller, j);
    EXPECT_EQ(game.ctx().scenes.Current()->walkStopsAtDestroyed, k.stopsAtDestroyed);
    EXPECT_EQ(journal::CatchUp(*parts.controller, parts.bombs, j), "");
    GameController& c = *parts.controller;
    c.SyncJournal();
    EXPECT_EQ(c.m_journal.formatVersion, k.continuedFormat);
    EXPECT_EQ(c.m_journal.landings, recorded.landings);
    // What the continued run keeps replays to the same point.
    const ReplayOutcome again = ReplayJournal(c.m_journal.Encode(), Levels());
    EXPECT_TRUE(again.Ok()) << again.message;
    EXPECT_EQ(again.landings, recorded.landings);
    EXPECT_EQ(again.score, recorded.score);
    EXPECT_EQ(again.boardHash, recorded.boardHash);
  }
}

}  // namespace
