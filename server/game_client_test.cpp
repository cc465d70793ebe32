// The game against the server, end to end: an endless run played through the real scene posts
// its journal through the game's own client, and the level-end popup shows the server's ten best;
// with the server out of reach the post waits in the store and goes out on a later start.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <sstream>

#include "app/http_transport.h"
#include "engine/base64.h"
#include "engine/local_game_services.h"
#include "engine/server_game_services.h"
#include "engine/sqlite_store.h"
#include "run_recorder.h"
#include "server_test_support.h"
#include "services/social_wrapper.h"

namespace server {
namespace {

using nlohmann::json;

class GameClientTest : public ServerTest {
 public:
  static constexpr int Level = 27;
  static constexpr const char* Board = "corefall.endless.night";

  static std::string Levels() {
    std::ifstream in(COREFALL_LEVELS_FILE, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string StorePath() const {
    return (std::filesystem::temp_directory_path() / ("corefall-client-" + std::to_string(getpid()) + ".db")).string();
  }
  void TearDown() override { std::filesystem::remove(StorePath()); }

  // The game's services as the front end makes them with COREFALL_SERVER set, on a store file.
  RunHooks Hooks(const std::string& url, std::function<bool(GameController&)> afterEnd) const {
    RunHooks hooks;
    hooks.prepare = [this, url](engine::Context& ctx) {
      ctx.store = std::make_unique<engine::SqliteStore>(StorePath());
      auto services = std::make_unique<engine::ServerGameServices>(
          url, "Night Owl", std::make_unique<app::ThreadHttpTransport>(url),
          std::make_unique<engine::LocalGameServices>("", "Night Owl"));
      // Batches closer together than a player's, so the test need not wait for them.
      services->SetEventInterval(std::chrono::milliseconds(100));
      ctx.services.analytics = std::make_unique<engine::ServerAnalyticsSink>(std::move(ctx.services.analytics), services->Outbox());
      ctx.services.gameServices = std::move(services);
      Assets::Scripts::SocialWrapper::Init();
    };
    hooks.afterEnd = std::move(afterEnd);
    return hooks;
  }
  static engine::ServerGameServices& Client() {
    return static_cast<engine::ServerGameServices&>(*engine::Ctx().services.gameServices);
  }
  static std::string PopupText(GameController& c) {
    if (!c.m_levelCompletePopup || !c.m_levelCompletePopup->activeInHierarchy()) return "";
    engine::GameObject* widget = c.m_levelCompletePopup->Find("PopupElements/LeaderBoard");
    auto* label = widget ? widget->GetComponent<engine::UiText>() : nullptr;
    return label ? label->text : "";
  }
  static std::vector<engine::LeaderboardScore> ServerTop() {
    const json page = json::parse(ServerTest::Client().Get(std::string("/v1/boards/") + Board + "?top=10")->body);
    std::vector<engine::LeaderboardScore> lines;
    for (const auto& l : page["top"]) lines.push_back({l["name"], l["score"], l["rank"]});
    return lines;
  }
};

TEST_F(GameClientTest, AnEndlessRunPostsAndThePopupShowsTheServersTenBestAndItsEventsArrive) {
  const std::string levels = Levels();
  // Eleven other players first, so that the ten best are the server's and not this device's.
  for (int i = 0; i < 11; ++i) {
    const Player p = Register("Rival_" + std::to_string(i));
    const RecordedRun run = RecordRun(levels, Level, 500 + i, 2 + i);
    const auto res = ServerTest::Client().Post(
        "/v1/runs", p.Auth(), json{{"leaderboard", Board}, {"journal", engine::Base64Encode(run.journal)}}.dump(),
        "application/json");
    ASSERT_EQ(res->status, 201) << res->body;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(Port());
  std::string shown;
  const RecordedRun mine = RecordRun(levels, Level, 77, 40, -1, Hooks(url, [&](GameController& c) {
    shown = PopupText(c);
    return Client().PendingPosts() == 0 && Client().PendingEvents() == 0 && !shown.empty() &&
           shown == GameController::leaderboardText;
  }));
  ASSERT_TRUE(mine.ended);
  const std::vector<engine::LeaderboardScore> top = ServerTop();
  ASSERT_EQ(top.size(), 10u);
  EXPECT_EQ(shown, GameController::BuildLeaderboardText(top)) << "the popup shows the server's ten lines";
  EXPECT_NE(shown.find("Rival_"), std::string::npos);

  const json page = json::parse(ServerTest::Client().Get(std::string("/v1/boards/") + Board + "?top=100")->body);
  bool found = false;
  for (const auto& l : page["top"])
    if (l["name"] == "Night Owl") found = l["score"] == mine.score;
  EXPECT_TRUE(found) << "the run is on the server with its replayed points " << page.dump() << " mine " << mine.score;

  // The run's analytics events, sent off the frame by the game, are in today's partition.
  const std::string playerId = engine::SqliteStore(StorePath()).GetString(engine::ServerGameServices::PlayerIdKey);
  ASSERT_FALSE(playerId.empty());
  pqxx::connection db(Database());
  pqxx::read_transaction w(db);
  const auto rows = w.exec_params(
      "SELECT name, tableoid::regclass::text, day = (now() AT TIME ZONE 'UTC')::date, fields->>'LevelId' FROM events"
      " WHERE player_id = $1 ORDER BY client_time",
      playerId);
  std::vector<std::string> names;
  for (const auto& row : rows) {
    names.push_back(row[0].as<std::string>());
    EXPECT_EQ(row[1].as<std::string>().rfind("events_", 0), 0u) << "in a day's partition, not " << row[1].as<std::string>();
    EXPECT_TRUE(row[2].as<bool>()) << "today's";
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "LevelStart"), names.end());
  ASSERT_NE(std::find(names.begin(), names.end(), "LevelFail"), names.end());
  for (const auto& row : rows) {
    if (row[0].as<std::string>() == "LevelFail") {
      EXPECT_EQ(row[3].as<std::string>(), std::to_string(Level));
    }
  }
}

TEST_F(GameClientTest, OfflineThePostWaitsInTheStoreAndTheLocalBoardShows) {
  const std::string levels = Levels();
  // A port nobody listens on: the server is out of reach.
  ServerProcess gone(ServerProgram(), Database(), WithLevels({}));
  const int port = gone.port();
  gone.Stop();
  const std::string url = "http://127.0.0.1:" + std::to_string(port);
  std::string shown;
  const RecordedRun run = RecordRun(levels, Level, 91, 20, -1, Hooks(url, [&](GameController& c) {
    shown = PopupText(c);
    return !shown.empty();
  }));
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(shown, GameController::BuildLeaderboardText({{"Night Owl", run.score, 1}})) << "this device's board";
  {
    engine::SqliteStore store(StorePath());
    const json pending = json::parse(store.GetString(engine::ServerGameServices::PendingKey, "[]"));
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(engine::Base64Decode(pending[0]["journal"].get<std::string>()), run.journal);
  }

  // The next start finds the server back on that port, and the waiting post goes out.
  ServerProcess back(ServerProgram(), Database(), WithLevels({"--port", std::to_string(port)}));
  ASSERT_EQ(back.port(), port);
  {
    auto previous = engine::SetContext(std::make_unique<engine::Context>());
    Hooks(url, nullptr).prepare(engine::Ctx());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Client().PendingPosts() > 0 && std::chrono::steady_clock::now() < until) {
      engine::Engine::RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(Client().PendingPosts(), 0u);
    engine::SetContext(std::move(previous));
  }
  httplib::Client c("127.0.0.1", port);
  const json page = json::parse(c.Get(std::string("/v1/boards/") + Board + "?top=100")->body);
  bool found = false;
  for (const auto& l : page["top"])
    if (l["name"] == "Night Owl") found = l["score"] == run.score;
  EXPECT_TRUE(found) << "the waiting run reached the server with its points";
}

}  // namespace
}  // namespace server
