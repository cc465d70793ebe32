// The server against a real PostgreSQL cluster (with_postgres.sh makes one): registration,
// tokens, limits, boards and analytics over HTTP on the loopback, and what the tables hold.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include "crypto.h"
#include "server_process.h"
#include "server_test_support.h"

namespace server {
namespace {

using nlohmann::json;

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
  EXPECT_EQ(w.exec_params("SELECT 1 FROM players WHERE token_hash = $1 OR name = $1 OR id = $1", token).size(), 0u)
      << "the token itself is stored nowhere";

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
    EXPECT_EQ(json::parse(res->body).value("error", ""), r.error) << r.body;
  }
}

TEST_F(ServerTest, AWrongOrMissingTokenIsRefusedEverywhereItIsNeeded) {
  const Player p = Register("Tokens");
  httplib::Client c = Client();
  const httplib::Headers wrong = {{"Authorization", "Bearer " + std::string(64, 'f')}};
  const httplib::Headers none;
  for (const auto& headers : {wrong, none}) {
    const auto run = c.Post("/v1/runs", headers, json{{"leaderboard", "b"}, {"journal", "AAAA"}}.dump(), "application/json");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status, 401);
    EXPECT_EQ(json::parse(run->body)["error"], "bad_token");
    const auto events = c.Post("/v1/events", headers, json{{"events", json::array()}}.dump(), "application/json");
    ASSERT_TRUE(events);
    EXPECT_EQ(events->status, 401);
  }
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
  const std::string body = json{{"leaderboard", "b"}, {"journal", std::string(600 * 1024, 'A')}}.dump();
  const auto res = c.Post("/v1/runs", p.Auth(), body, "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 413);
  EXPECT_EQ(json::parse(res->body)["error"], "too_large");
}

TEST_F(ServerTest, AnalyticsBatchesLandInTodaysPartition) {
  const Player p = Register("Counter");
  httplib::Client c = Client();
  json events = json::array();
  for (int i = 0; i < 3; ++i)
    events.push_back({{"name", "level_start"}, {"time", "2026-12-24T10:00:0" + std::to_string(i)}, {"values", {{"level", i}}}});
  const auto res = c.Post("/v1/events", p.Auth(), json{{"events", events}}.dump(), "application/json");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 202) << res->body;
  EXPECT_EQ(json::parse(res->body)["stored"], 3);

  pqxx::connection db(Database());
  pqxx::read_transaction w(db);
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
  EXPECT_EQ(w.exec("SELECT count(*) FROM pg_inherits WHERE inhparent = 'events'::regclass")[0][0].as<int>(), 2)
      << "today's and tomorrow's partitions exist";

  json many = json::array();
  for (int i = 0; i < 201; ++i) many.push_back({{"name", "x"}});
  const auto tooMany = c.Post("/v1/events", p.Auth(), json{{"events", many}}.dump(), "application/json");
  ASSERT_TRUE(tooMany);
  EXPECT_EQ(tooMany->status, 413) << "a batch holds at most 200 events";
  const auto unnamed = c.Post("/v1/events", p.Auth(), json{{"events", json::array({json{{"time", "x"}}})}}.dump(), "application/json");
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->status, 400);
}

TEST_F(ServerTest, RateLimitsPerAddressAndPerPlayer) {
  {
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
    EXPECT_GE(std::stoi(refused->get_header_value("Retry-After")), 1);
  }
  ServerProcess tight(ServerProgram(), Database(), WithLevels({"--player-rate", "0.01", "--player-burst", "2"}));
  httplib::Client c("127.0.0.1", tight.port());
  const Player a = Register("Rate_a", tight.port()), b = Register("Rate_b", tight.port());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(c.Get("/v1/boards/x", a.Auth())->status, 200);
  EXPECT_EQ(c.Get("/v1/boards/x", a.Auth())->status, 429);
  EXPECT_EQ(c.Get("/v1/boards/x", b.Auth())->status, 200) << "another player has a bucket of their own";
}

TEST_F(ServerTest, BoardQueriesAreValidated) {
  httplib::Client c = Client();
  EXPECT_EQ(c.Get("/v1/boards/x?top=0")->status, 400);
  EXPECT_EQ(c.Get("/v1/boards/x?top=101")->status, 400);
  EXPECT_EQ(c.Get("/v1/boards/x?top=1;2")->status, 400);
  EXPECT_EQ(c.Get("/v1/boards/x%27%20OR%201=1")->status, 404);
  EXPECT_EQ(c.Get("/v1/boards/x?top=100")->status, 200);
}

}  // namespace
}  // namespace server
