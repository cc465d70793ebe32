// The server against a real PostgreSQL cluster (with_postgres.sh makes one): registration,
// tokens, limits, boards and analytics over HTTP on the loopback, what the tables hold, and real
// runs: accepted with the points of the server's own replay, or refused with the reason.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include "crypto.h"
#include "engine/base64.h"
#include "play/run_journal.h"
#include "run_recorder.h"
#include "server_process.h"
#include "server_test_support.h"

namespace server {
namespace {

using nlohmann::json;

// Drives a running server over HTTP and then reads PostgreSQL directly, so that both the answer
// and what was stored are checked. ServerTest supplies the server, the clients and registered
// players; RunsTest adds two endless runs recorded once for its whole suite. Tests that need other
// flags start a ServerProcess of their own on the same database. Since rows are shared through
// that database, counts are mostly taken per player, and each test registers its own names.
TEST_F(ServerTest, RegistrationChecksTheNameAndKeepsOnlyTheTokensDigest) {
  httplib::Client c = Client();
  const auto ok = c.Post("/v1/players", json{{"name", "Ann_1"}}.dump(), "application/json");
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->status, 201) << ok->body;
  const json body = json::parse(ok->body);
  const std::string id = body["player_id"], token = body["token"];
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(token.size(), 64u);

  pqxx::connection db(Database());
  pqxx::read_transaction w(db);
  const auto row = w.exec_params("SELECT name, token_hash FROM players WHERE id = $1", id);
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0][0].as<std::string>(), "Ann_1");
  EXPECT_EQ(row[0][1].as<std::string>(), Sha256Hex(token));
  // Compares the raw token with every text column it could have slipped into. The digest is 64
  // characters long too, so only the value tells them apart, not the length.
  EXPECT_EQ(w.exec_params("SELECT 1 FROM players WHERE token_hash = $1 OR name = $1 OR id = $1", token).size(), 0u)
      << "the token itself is stored nowhere";

  // 422 is for a well-formed request with an unusable name, 400 for a body of the wrong shape. By
  // PlayerNameProblem, "Jo" has 2 characters where 3 are needed, the SQL text is over 16, and
  // "<b>x</b>" fits with its 8 but holds '<'. The number 17 is no string at all, so it never
  // counts as a name.
  struct Case {
    std::string body;
    int status;
    const char* error;
  } refused[] = {
      {json{{"name", "Jo"}}.dump(), 422, "bad_name"},
      {json{{"name", "Robert'); DROP TABLE players;--"}}.dump(), 422, "bad_name"},
      {json{{"name", "<b>x</b>"}}.dump(), 422, "bad_name"},
      {json{{"name", 17}}.dump(), 400, "bad_request"},
      {"{not json", 400, "bad_request"},
  };
  for (const auto& r : refused) {
    const auto res = c.Post("/v1/players", r.body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, r.status) << r.body;
    // value() gives "" when the field is missing, so an answer without an error code fails the
    // comparison instead of throwing.
    EXPECT_EQ(json::parse(res->body).value("error", ""), r.error) << r.body;
  }
}

TEST_F(ServerTest, AWrongOrMissingTokenIsRefusedEverywhereItIsNeeded) {
  const Player p = Register("Tokens");
  httplib::Client c = Client();
  // As long as a real token but given to nobody, so the refusal comes from the lookup and not from
  // a malformed header.
  const httplib::Headers wrong = {{"Authorization", "Bearer " + std::string(64, 'f')}};
  const httplib::Headers none;
  for (const auto& headers : {wrong, none}) {
    // "AAAA" is no real journal and "b" no real board, yet the answer has to be 401: the token is
    // judged before the contents.
    const auto run = c.Post("/v1/runs", headers, json{{"leaderboard", "b"}, {"journal", "AAAA"}}.dump(), "application/json");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status, 401);
    EXPECT_EQ(json::parse(run->body)["error"], "bad_token");
    const auto events = c.Post("/v1/events", headers, json{{"events", json::array()}}.dump(), "application/json");
    ASSERT_TRUE(events);
    EXPECT_EQ(events->status, 401);
  }
  // A token is optional on a board read, but one that is sent has to be valid. Falling back to an
  // anonymous answer would hide from the client that its token no longer works.
  const auto board = c.Get("/v1/boards/some_board", wrong);
  ASSERT_TRUE(board);
  EXPECT_EQ(board->status, 401) << "a board read that names a player must name a real one";
  const auto anonymous = c.Get("/v1/boards/some_board");
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 200);
  EXPECT_TRUE(json::parse(anonymous->body)["me"].is_null());
}

TEST_F(ServerTest, AnOversizedBodyIsRefusedBeforeItIsRead) {
  const Player p = Register("Big_one");
  httplib::Client c = Client();
  // The journal alone is 614,400 characters, more than twice the default --max-body of 262,144.
  // The token is valid, so size is the only ground for refusal.
  const std::string body = json{{"leaderboard", "b"}, {"journal", std::string(600 * 1024, 'A')}}.dump();
  const auto res = c.Post("/v1/runs", p.Auth(), body, "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 413);
  EXPECT_EQ(json::parse(res->body)["error"], "too_large");
}

TEST_F(ServerTest, OnlyTheConfiguredPageOriginGetsCorsHeaders) {
  httplib::Client c = Client();
  // What a browser asks before a cross-origin POST with a token and a JSON body. These headers are
  // shared by the allowed and the foreign preflights, so that only Origin differs.
  const httplib::Headers preflight = {{"Access-Control-Request-Method", "POST"},
                                      {"Access-Control-Request-Headers", "authorization, content-type"}};
  httplib::Headers allowed = preflight;
  allowed.emplace("Origin", AllowedOrigin);
  const auto ok = c.Options("/v1/runs", allowed);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 204);
  EXPECT_EQ(ok->get_header_value("Access-Control-Allow-Origin"), AllowedOrigin);
  EXPECT_NE(ok->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
  EXPECT_NE(ok->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
  // get_header_value returns "" for a header that is not there, so this asserts its absence.
  EXPECT_EQ(ok->get_header_value("Access-Control-Allow-Credentials"), "") << "the token is a header, never a cookie";

  // An answer, a refusal too, names the page's origin, so the page can read it.
  const auto answer = c.Get("/v1/boards/corefall.endless.night", {{"Origin", AllowedOrigin}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), AllowedOrigin);
  // No token is sent, so this is a refusal; without the origin header on it, the page's script
  // could not read the 401.
  const auto refused = c.Post("/v1/runs", {{"Origin", AllowedOrigin}}, "{}", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  EXPECT_EQ(refused->get_header_value("Access-Control-Allow-Origin"), AllowedOrigin);

  // The second host merely continues a longer name, which a prefix comparison could let through.
  // "null" is what browsers send for an opaque origin, such as a sandboxed frame, and must not
  // match either.
  for (const char* other : {"https://evil.example", "https://play.corefall.test.evil.example", "null"}) {
    httplib::Headers foreign = preflight;
    foreign.emplace("Origin", other);
    const auto no = c.Options("/v1/runs", foreign);
    ASSERT_TRUE(no);
    EXPECT_EQ(no->status, 403) << other;
    EXPECT_FALSE(no->has_header("Access-Control-Allow-Origin")) << other;
    // A simple GET has no preflight, so the server may well answer it. What keeps the page from
    // reading the answer is the missing header, and that is all this checks.
    const auto read = c.Get("/v1/health", {{"Origin", other}});
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->has_header("Access-Control-Allow-Origin")) << other;
  }
}

TEST_F(ServerTest, AnalyticsBatchesLandInTodaysPartition) {
  const Player p = Register("Counter");
  httplib::Client c = Client();
  // The client times lie on a fixed day, while the partition must follow the server's clock. They
  // differ by one second each, so ORDER BY client_time returns the events in the order sent and
  // row i carries level i.
  json events = json::array();
  for (int i = 0; i < 3; ++i)
    events.push_back({{"name", "level_start"}, {"time", "2026-12-24T10:00:0" + std::to_string(i)}, {"values", {{"level", i}}}});
  const auto res = c.Post("/v1/events", p.Auth(), json{{"events", events}}.dump(), "application/json");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 202) << res->body;
  EXPECT_EQ(json::parse(res->body)["stored"], 3);

  pqxx::connection db(Database());
  pqxx::read_transaction w(db);
  // tableoid names the table a row physically sits in, which for a partitioned table is the
  // partition and not `events`. The day is compared in UTC inside the database, so the time zone
  // of the test machine plays no part. `->>` yields text, hence the string comparison of the level
  // below.
  const auto rows = w.exec_params(
      "SELECT tableoid::regclass::text, day = (now() AT TIME ZONE 'UTC')::date, fields->>'level' FROM events"
      " WHERE player_id = $1 ORDER BY client_time",
      p.id);
  ASSERT_EQ(rows.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i][0].as<std::string>().rfind("events_", 0), 0u) << "stored in a day's partition";
    EXPECT_TRUE(rows[i][1].as<bool>());
    EXPECT_EQ(rows[i][2].as<std::string>(), std::to_string(i));
  }
  // Counts the children of the whole `events` table, not those of this player, so any further
  // partition made by a test on the same database would change it.
  EXPECT_EQ(w.exec("SELECT count(*) FROM pg_inherits WHERE inhparent = 'events'::regclass")[0][0].as<int>(), 2)
      << "today's and tomorrow's partitions exist";

  // 201 is one over the limit. The events hold just a name, so the body stays small and the 413
  // comes from the count, not from the byte limit.
  json many = json::array();
  for (int i = 0; i < 201; ++i) many.push_back({{"name", "x"}});
  const auto tooMany = c.Post("/v1/events", p.Auth(), json{{"events", many}}.dump(), "application/json");
  ASSERT_TRUE(tooMany);
  EXPECT_EQ(tooMany->status, 413) << "a batch holds at most 200 events";
  const auto unnamed = c.Post("/v1/events", p.Auth(), json{{"events", json::array({json{{"time", "x"}}})}}.dump(), "application/json");
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->status, 400);
}

// A batch the client names is stored once however often it comes (after a lost answer or a kill),
// per player; an older client's unnamed batch is stored each time it comes, as before.
TEST_F(ServerTest, ANamedBatchIsStoredOnceAndAnUnnamedOneAsItComes) {
  const Player p = Register("Resender"), q = Register("Neighbour");
  httplib::Client c = Client();
  const json events = json::array({{{"name", "level_start"}, {"values", {{"level", 1}}}}, {{"name", "level_fail"}}});
  // The two bodies differ only in the batch name, so any difference in what is stored comes from
  // that name.
  const json named = {{"batch", "0f3a-b_9"}, {"events", events}}, unnamed = {{"events", events}};
  struct Case {
    const Player* who;
    json body;
    int status;
    int stored;  // -1: a refusal
    bool duplicate;
  };
  // The order matters: each repeat relies on the rows stored by the case before it. The last four
  // are names that must be refused: empty, a number, one with a space, and one of 65 characters.
  // An empty name is an error here, not another way to send an unnamed batch.
  const Case cases[] = {
      {&p, named, 202, 2, false},
      {&p, named, 202, 0, true},   // the answer was lost: sent again
      {&p, named, 202, 0, true},   // and again after a kill
      {&q, named, 202, 2, false},  // another player's batch of the same name
      {&p, unnamed, 202, 2, false},
      {&p, unnamed, 202, 2, false},
      {&p, {{"batch", ""}, {"events", events}}, 400, -1, false},
      {&p, {{"batch", 7}, {"events", events}}, 400, -1, false},
      {&p, {{"batch", "a b"}, {"events", events}}, 400, -1, false},
      {&p, {{"batch", std::string(65, 'a')}, {"events", events}}, 400, -1, false},
  };
  for (const Case& k : cases) {
    const auto res = c.Post("/v1/events", k.who->Auth(), k.body.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, k.status) << k.body.dump() << ": " << res->body;
    // A refusal has no `stored` field to compare, so only its status is checked.
    if (k.stored < 0) continue;
    const json answer = json::parse(res->body);
    EXPECT_EQ(answer["stored"], k.stored) << k.body.dump();
    // An answer without the field counts as not a duplicate.
    EXPECT_EQ(answer.value("duplicate", false), k.duplicate) << k.body.dump();
  }
  pqxx::connection db(Database());
  pqxx::read_transaction w(db);
  const auto count = [&](const Player& who) {
    return w.exec_params("SELECT count(*) FROM events WHERE player_id = $1", who.id)[0][0].as<int>();
  };
  // Two events from the first named batch and two from each unnamed one make 6. The two repeats
  // and the four refusals must add nothing, which the answers alone could not prove.
  EXPECT_EQ(count(p), 2 + 2 + 2) << "the named batch once, the unnamed one twice";
  EXPECT_EQ(count(q), 2);
}

TEST_F(ServerTest, RateLimitsPerAddressAndPerPlayer) {
  {
    // At 0.01 requests per second a spent one comes back after 100 seconds, far longer than the
    // test takes. The burst of 3 is therefore all there is, and the fourth request is refused
    // whatever the speed of the machine.
    ServerProcess tight(ServerProgram(), Database(), WithLevels({"--address-rate", "0.01", "--address-burst", "3"}));
    httplib::Client c("127.0.0.1", tight.port());
    for (int i = 0; i < 3; ++i) {
      const auto res = c.Get("/v1/health");
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, 200);
    }
    const auto refused = c.Get("/v1/health");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_EQ(json::parse(refused->body)["error"], "rate_limited");
    // stoi throws on an empty or non-numeric header, so this also proves that a whole number of
    // seconds is given. A 0 would invite the client to retry at once.
    EXPECT_GE(std::stoi(refused->get_header_value("Retry-After")), 1);
  }
  ServerProcess tight(ServerProgram(), Database(), WithLevels({"--player-rate", "0.01", "--player-burst", "2"}));
  httplib::Client c("127.0.0.1", tight.port());
  // Registering carries no player token, so both players still have their full burst of 2
  // afterwards. The player with two reads behind them is refused the third, while the other's
  // first read passes from the same address.
  const Player a = Register("Rate_a", tight.port()), b = Register("Rate_b", tight.port());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(c.Get("/v1/boards/x", a.Auth())->status, 200);
  EXPECT_EQ(c.Get("/v1/boards/x", a.Auth())->status, 429);
  EXPECT_EQ(c.Get("/v1/boards/x", b.Auth())->status, 200) << "another player has a bucket of their own";
}

TEST_F(ServerTest, BoardQueriesAreValidated) {
  httplib::Client c = Client();
  // `top` runs from 1 to 100, tried just outside both ends and at 100 itself. "1;2" starts with a
  // valid number, so it shows that the whole text has to be one.
  EXPECT_EQ(c.Get("/v1/boards/x?top=0")->status, 400);
  EXPECT_EQ(c.Get("/v1/boards/x?top=101")->status, 400);
  EXPECT_EQ(c.Get("/v1/boards/x?top=1;2")->status, 400);
  // Decodes to x' OR 1=1. A 404 means that it is not taken as a board name at all, unlike an
  // unknown but well-formed name, which gets a 200.
  EXPECT_EQ(c.Get("/v1/boards/x%27%20OR%201=1")->status, 404);
  EXPECT_EQ(c.Get("/v1/boards/x?top=100")->status, 200);
}

// Real runs, recorded once for the suite: two players' endless runs, and variants.
class RunsTest : public ServerTest {
 public:
  // Level and Board belong together: a run of this level posted to another board is refused as
  // wrong_leaderboard, so change both or neither.
  static constexpr int Level = 26;
  static constexpr const char* Board = "corefall.endless.tide";
  static void SetUpTestSuite() {
    // This static function hides the base one, and GoogleTest calls only the one found through the
    // fixture, so the base setup has to be called by hand.
    ServerTest::SetUpTestSuite();
    levels_ = ReadLevels();
    first_ = RecordRun(levels_, Level, 11, 30);
    second_ = RecordRun(levels_, Level, 12, 15);
  }
  // Read in binary so that the bytes match the file the server loads. A journal is tied to the
  // exact contents of its level file, so a changed line ending would make every run unknown.
  static std::string ReadLevels() {
    std::ifstream in(COREFALL_LEVELS_FILE, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A journal is binary and JSON strings must be UTF-8, hence the Base64. No score is sent beside
  // it, so the points in an answer can come only from the journal and its replay.
  static httplib::Result PostRun(const Player& p, const std::string& journal, const std::string& board = Board) {
    return Client().Post("/v1/runs", p.Auth(), json{{"leaderboard", board}, {"journal", engine::Base64Encode(journal)}}.dump(),
                         "application/json");
  }
  static inline std::string levels_;
  // Shared by all tests of the suite and filled once, so a test that wants a changed run has to
  // work on a copy.
  static inline RecordedRun first_, second_;
};

TEST_F(ServerTest, AStopRightAfterTheStartEndsTheServerCleanly) {
  // SIGTERM can come before the server has begun to listen; it must still end, never listen on.
  for (int i = 0; i < 20; ++i) {
    // Whether the signal arrives before or after listening begins depends on timing, so one round
    // could miss the early case; twenty make it likely to be hit.
    ServerProcess quick(ServerProgram(), Database(), WithLevels({}));
    EXPECT_TRUE(quick.Stop()) << "round " << i;
  }
}

TEST_F(RunsTest, ARealRunIsAcceptedAndRankedWithTheReplayedPoints) {
  ASSERT_TRUE(first_.ended && second_.ended);
  // With equal scores the order of the two players and the ranks expected below would not be
  // determined.
  ASSERT_NE(first_.score, second_.score) << "two seeds, two scores";
  const Player a = Register("Runner_a"), b = Register("Runner_b");
  for (const auto& [player, run] : {std::pair{a, first_}, std::pair{b, second_}}) {
    const auto res = PostRun(player, run.journal);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201) << res->body;
    const json body = json::parse(res->body);
    EXPECT_EQ(body["score"], run.score);
    EXPECT_EQ(body["landings"], run.landings);
    EXPECT_EQ(body["ended"], "lost");
  }
  const auto page = Client().Get(std::string("/v1/boards/") + Board + "?top=10", a.Auth());
  ASSERT_TRUE(page);
  const json board = json::parse(page->body);
  std::vector<std::pair<std::string, long long>> lines;
  for (const auto& l : board["top"]) lines.push_back({l["name"], l["score"]});
  // Starts with Runner_a ahead and swaps if the second run scored more, so the test does not
  // depend on which seed wins. The whole list is compared, so a run of any other player on this
  // board would break it.
  std::vector<std::pair<std::string, long long>> expected = {{"Runner_a", first_.score}, {"Runner_b", second_.score}};
  if (second_.score > first_.score) std::swap(expected[0], expected[1]);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(board["me"]["name"], "Runner_a");
  EXPECT_EQ(board["me"]["rank"], first_.score > second_.score ? 1 : 2);

  pqxx::connection db(Database());
  pqxx::read_transaction w(db);
  const auto stored = w.exec_params("SELECT score, landings, length(journal) FROM runs WHERE player_id = $1", a.id);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0][0].as<long long>(), first_.score);
  // The stored length is that of the raw journal; Base64 text would be about a third longer.
  EXPECT_EQ(stored[0][2].as<size_t>(), first_.journal.size()) << "the journal is kept for a later check";
}

TEST_F(RunsTest, EveryBrokenOrForgedRunIsRefusedWithItsReason) {
  const Player p = Register("Forger");
  // Gives each forgery a journal of its own to change. It uses EXPECT because ASSERT can only be
  // used in a function that returns void.
  auto decoded = [](const std::string& bytes) {
    JournalReadResult r = DecodeJournal(bytes);
    EXPECT_TRUE(r.Ok()) << r.message;
    return r.journal;
  };
  // Changes just the claimed score and leaves the actions alone. Encoded anew, the journal still
  // reads well, so the server has to replay it to see that the points fall 5000 short.
  RunJournal forgedScore = decoded(first_.journal);
  forgedScore.score += 5000;
  // Turns the first sideways move around and keeps everything else. The journal is again well
  // formed, but its replay no longer matches what was recorded, hence "diverged" and not
  // "score_mismatch".
  RunJournal tampered = decoded(first_.journal);
  for (auto& e : tampered.events)
    if (e.action == JournalAction::MoveLeft || e.action == JournalAction::MoveRight) {
      e.action = e.action == JournalAction::MoveLeft ? JournalAction::MoveRight : JournalAction::MoveLeft;
      break;
    }
  // Flips a single bit of the encoded bytes without encoding them anew, so the damage is found
  // when the journal is read, before any replay.
  std::string flipped = first_.journal;
  flipped[flipped.size() / 2] ^= 0x20;
  // The shipped file with one more line is another level file, one the server does not have.
  const std::string otherLevels = levels_ + "\n<!-- a level author's copy -->\n";
  const RecordedRun unknownFile = RecordRun(otherLevels, Level, 13, 3);
  // The extra argument leaves the run without an end, which the assertion below confirms;
  // otherwise the "not_ended" case would test an ordinary run.
  const RecordedRun unfinished = RecordRun(levels_, Level, 14, 5, 5);
  ASSERT_FALSE(unfinished.ended);
  const RecordedRun elsewhere = RecordRun(levels_, Level, 15, 3);

  // Each case breaks one thing and leaves the rest valid, so the error code shows which check
  // caught it. All are 422, since the request itself is well formed.
  struct Case {
    const char* what;
    std::string journal;
    std::string board;
    int status;
    const char* error;
  } cases[] = {
      {"a forged higher score field", forgedScore.Encode(), Board, 422, "score_mismatch"},
      {"a tampered action", tampered.Encode(), Board, 422, "diverged"},
      {"a flipped byte", flipped, Board, 422, "bad_journal"},
      {"a truncated journal", first_.journal.substr(0, first_.journal.size() / 2), Board, 422, "bad_journal"},
      {"an unknown level file", unknownFile.journal, Board, 422, "unknown_level_file"},
      {"a run that has not ended", unfinished.journal, Board, 422, "not_ended"},
      {"another level's board", elsewhere.journal, "corefall.endless.night", 422, "wrong_leaderboard"},
  };
  for (const auto& c : cases) {
    const auto res = PostRun(p, c.journal, c.board);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
    EXPECT_EQ(json::parse(res->body).value("error", ""), c.error) << c.what << ": " << res->body;
  }

  // A body cut off in the middle of its JSON, and a good journal with a token nobody was given.
  const std::string body = json{{"leaderboard", Board}, {"journal", engine::Base64Encode(second_.journal)}}.dump();
  // Half of the body is no longer JSON, so this is a 400; the truncated journal above sat inside
  // sound JSON and got a 422.
  const auto cut = Client().Post("/v1/runs", p.Auth(), body.substr(0, body.size() / 2), "application/json");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->status, 400);
  EXPECT_EQ(json::parse(cut->body)["error"], "bad_request");
  // Keeps the player's id and swaps only the token, so the good journal is refused for the token
  // alone.
  Player stranger = p;
  stranger.token = std::string(64, '0');
  const auto wrong = PostRun(stranger, second_.journal);
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
  EXPECT_EQ(json::parse(wrong->body)["error"], "bad_token");

  pqxx::connection db(Database());
  pqxx::read_transaction w(db);
  // The stranger shares this player's id, so the count covers that post as well.
  EXPECT_EQ(w.exec_params("SELECT count(*) FROM runs WHERE player_id = $1", p.id)[0][0].as<int>(), 0)
      << "nothing refused was stored";
}

TEST_F(RunsTest, TheSameJournalIsTakenOnceWhoeverPostsIt) {
  // A seed no other test here uses, so that the first post cannot already be a duplicate.
  const RecordedRun run = RecordRun(levels_, Level, 21, 4);
  const Player a = Register("Twice_a"), b = Register("Twice_b");
  ASSERT_EQ(PostRun(a, run.journal)->status, 201);
  // The first player sends the journal again, then another player does. Both get 409, because a
  // journal is recognised by its own hash and not together with the player.
  for (const Player& p : {a, b}) {
    const auto again = PostRun(p, run.journal);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 409);
    EXPECT_EQ(json::parse(again->body)["error"], "duplicate");
  }
}

TEST_F(RunsTest, AKilledServerLosesNothingItAccepted) {
  const RecordedRun run = RecordRun(levels_, Level, 31, 6);
  const Player p = Register("Survivor");
  ASSERT_EQ(PostRun(p, run.journal)->status, 201);
  // Read with the token, so the saved body holds the player's own line as well as the board.
  const std::string before = Client().Get(std::string("/v1/boards/") + Board + "?top=100", p.Auth())->body;
  // No clean stop: what was answered 201 must already be in the database.
  server_->Stop(SIGKILL);
  // The new process has nothing left in memory, so what it answers from here on comes from the
  // database.
  Restart();
  const auto after = Client().Get(std::string("/v1/boards/") + Board + "?top=100", p.Auth());
  ASSERT_TRUE(after);
  ASSERT_EQ(after->status, 200) << "the token still signs the player in";
  // Comparing the whole body covers names, scores, ranks and their order at once.
  EXPECT_EQ(after->body, before);
  EXPECT_EQ(json::parse(after->body)["me"]["score"], run.score);
  // Shows that duplicates are recognised from stored rows; a list held in memory would have been
  // lost with the kill and the run taken twice.
  EXPECT_EQ(PostRun(p, run.journal)->status, 409) << "and the journal is still known";
}

}  // namespace
}  // namespace server
