// Local leaderboards: sign-in, the ten best per board, best first, kept in the store's database
// file beside the store's own values, and names that are only ever data.
#include "engine/local_game_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/context.h"
#include "engine/sqlite_store.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Runs the leaderboards against a real SQLite file in a temporary folder that each test gets
// afresh and removes at the end. Load and Post turn the callback interface into plain return
// values, which works because the services call back before they return. The tests then open one
// or more services on the same path, sometimes beside a SqliteStore, and compare what comes back.
struct LocalGameServicesTest : ::testing::Test {
  ScopedTestContext ctx;
  fs::path dir, db;
  void SetUp() override {
    // mkdtemp writes the folder's real name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/corefall-scores-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    db = dir / SqliteStore::FileName;
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::vector<std::pair<std::string, long long>> Load(GameServices& s, const std::string& board) {
    std::vector<std::pair<std::string, long long>> out;
    s.LoadScores(board, [&](std::vector<LeaderboardScore> scores) {
      // Ranks must run from 1 without gaps, in the order delivered.
      int rank = 1;
      for (const auto& e : scores) {
        EXPECT_EQ(e.rank, rank++);
        out.emplace_back(e.userId, e.value);
      }
    });
    return out;
  }
  static bool Post(GameServices& s, long long value, const std::string& board) {
    // Starts false, so a callback that never ran counts as a refusal.
    bool ok = false;
    s.ReportScore(value, board, [&](bool r) { ok = r; });
    return ok;
  }
};

TEST_F(LocalGameServicesTest, PostingNeedsTheSignIn) {
  LocalGameServices s(db.string(), "ana");
  EXPECT_FALSE(s.Authenticated());
  EXPECT_FALSE(Post(s, 10, "b"));
  bool answer = false;
  s.Authenticate([&](bool ok) { answer = ok; });
  EXPECT_TRUE(answer);
  EXPECT_EQ(s.LocalUserName(), "ana");
  EXPECT_TRUE(Post(s, 10, "b"));
  EXPECT_EQ(Load(s, "b"), (std::vector<std::pair<std::string, long long>>{{"ana", 10}}));
}

TEST_F(LocalGameServicesTest, EachBoardKeepsItsTenBestBestFirstAcrossARestart) {
  {
    LocalGameServices s(db.string(), "ana");
    s.Authenticate(nullptr);
    // Thirteen posts in mixed order: 10, 5 and 1 fall out, while both 30s stay because equal
    // scores are separate rows.
    for (long long v : {5, 70, 30, 30, 90, 10, 60, 20, 80, 40, 50, 1, 100}) ASSERT_TRUE(Post(s, v, "tide"));
    // A lone score on a second board shows that trimming one board leaves the others alone.
    ASSERT_TRUE(Post(s, 7, "night"));
  }
  // The store shares the file.
  SqliteStore store(db.string());
  store.SetInt("k", 3);
  // A different player reads the boards without signing in; the rows still carry the name they
  // were posted under.
  LocalGameServices s(db.string(), "bo");
  const auto tide = Load(s, "tide");
  ASSERT_EQ(tide.size(), 10u);
  std::vector<long long> values;
  for (const auto& e : tide) values.push_back(e.second);
  EXPECT_EQ(values, (std::vector<long long>{100, 90, 80, 70, 60, 50, 40, 30, 30, 20}));
  EXPECT_EQ(Load(s, "night"), (std::vector<std::pair<std::string, long long>>{{"ana", 7}}));
  EXPECT_TRUE(Load(s, "none").empty());
  EXPECT_EQ(store.GetInt("k"), 3);
}

TEST_F(LocalGameServicesTest, QuotesInNamesAndBoardsAreData) {
  LocalGameServices s(db.string(), "o'brien\"; DROP TABLE leaderboard_scores; --");
  s.Authenticate(nullptr);
  // Pasted into the SQL text, this board name would match every row; as a bound value it matches
  // only itself.
  ASSERT_TRUE(Post(s, 3, "x' OR '1'='1"));
  ASSERT_TRUE(Post(s, 4, "plain"));
  EXPECT_EQ(Load(s, "x' OR '1'='1"),
            (std::vector<std::pair<std::string, long long>>{{"o'brien\"; DROP TABLE leaderboard_scores; --", 3}}));
  EXPECT_EQ(Load(s, "plain").size(), 1u);
}

TEST_F(LocalGameServicesTest, WithoutADataFolderScoresLiveInMemoryAndTheSystemNameIsUsed) {
  LocalGameServices s("", "");
  s.Authenticate(nullptr);
  EXPECT_EQ(s.LocalUserName(), LocalGameServices::SystemUserName());
  // Holds even with none of the user variables set, since the name then falls back to "Player".
  EXPECT_FALSE(s.LocalUserName().empty());
  EXPECT_TRUE(Post(s, 9, "b"));
  EXPECT_EQ(Load(s, "b").size(), 1u);
}

TEST_F(LocalGameServicesTest, UnusableDatabaseRefusesTheSignIn) {
  // The failed open logs an error, which would fail the test if it were not declared.
  ExpectLoggedErrors("Leaderboards: cannot open");
  fs::create_directory(db);  // a folder where the file should be
  LocalGameServices s(db.string(), "ana");
  // Starts true, so the false checked below can only come from the callback.
  bool answer = true;
  s.Authenticate([&](bool ok) { answer = ok; });
  EXPECT_FALSE(answer);
  EXPECT_TRUE(Load(s, "b").empty());
  EXPECT_TRUE(ctx->log.Contains("Leaderboards"));
}

}  // namespace
}  // namespace engine
