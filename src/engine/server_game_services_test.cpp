// The score server's client without a network: which addresses it takes, and how analytics events
// travel: in bounded batches once registered, kept in the store while the server is out of reach,
// sent by a later session. The transport here answers from a script; the real server's side is in
// the server's own tests.
#include "engine/server_game_services.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/context.h"

namespace engine {
namespace {

using nlohmann::json;

TEST(ServerUrlProblemTest, OnlyAWebAddressOfAHostAndPortIsUsed) {
  for (const char* ok : {"http://127.0.0.1:8080", "https://scores.example.org", "http://localhost/", "http://[::1]:9000"})
    EXPECT_EQ(ServerUrlProblem(ok), "") << ok;
  for (const char* bad : {"", "ftp://example.org", "javascript:alert(1)", "file:///etc/passwd", "http://", "https:///x",
                          "http://host/v1", "http://user@host", "http://host:0", "http://host:65536", "http://host:8a",
                          "http://host:80?x=1", "http://ho st", "http://[::1", "example.org:80"})
    EXPECT_NE(ServerUrlProblem(bad), "") << bad;
}

// Answers every request at once with the status the test sets for its path.
class ScriptedTransport final : public HttpTransport {
 public:
  std::vector<HttpRequest> sent;
  std::map<std::string, int> status;  // by path; 0 (no answer) for paths not named
  void Send(HttpRequest request, std::function<void(HttpResponse)> done) override {
    sent.push_back(request);
    HttpResponse r;
    r.status = status.count(request.path) ? status[request.path] : 0;
    if (request.path == "/v1/players" && r.status == 201) r.body = R"({"player_id":"p1","token":"tok-1"})";
    if (request.path == "/v1/events" && r.status == 202) r.body = R"({"stored":1})";
    done(std::move(r));
  }
  std::vector<json> Batches() const {
    std::vector<json> out;
    for (const auto& r : sent)
      if (r.path == "/v1/events") out.push_back(json::parse(r.body));
    return out;
  }
};

struct ServerEventsTest : ::testing::Test {
  ScopedTestContext ctx;
  ScriptedTransport* transport = nullptr;
  std::unique_ptr<ServerGameServices> services;
  std::unique_ptr<ServerAnalyticsSink> sink;

  void Start(std::map<std::string, int> status, bool signIn = true) {
    auto t = std::make_unique<ScriptedTransport>();
    t->status = std::move(status);
    transport = t.get();
    services = std::make_unique<ServerGameServices>("http://127.0.0.1:9", "Night Owl", std::move(t),
                                                    std::make_unique<OfflineGameServices>());
    services->SetEventInterval(std::chrono::milliseconds(0));
    sink = std::make_unique<ServerAnalyticsSink>(std::make_unique<RecordingAnalytics>(), services->Outbox());
    if (signIn) services->Authenticate(nullptr);
  }
  void Stop() {
    sink.reset();
    services.reset();
    transport = nullptr;
  }
  void Events(int count, int from = 0) {
    for (int i = from; i < from + count; ++i) sink->Event("level_start", {{"level", std::to_string(i)}});
  }
  void Polls(int n = 20) {
    for (int i = 0; i < n; ++i) services->Poll();
  }
};

TEST_F(ServerEventsTest, EventsGoInBoundedBatchesWithTheTokenAndTheDeviceKeepsItsOwnLines) {
  Start({{"/v1/players", 201}, {"/v1/events", 202}});
  Events(120);
  EXPECT_EQ(static_cast<RecordingAnalytics*>(sink->local())->records.size(), 120u) << "the device's own sink has every event";
  Polls();
  const auto batches = transport->Batches();
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0]["events"].size(), ServerGameServices::EventBatch);
  EXPECT_EQ(batches[2]["events"].size(), 120 - 2 * ServerGameServices::EventBatch);
  const json& first = batches[0]["events"][0];
  EXPECT_EQ(first["name"], "level_start");
  EXPECT_EQ(first["values"]["level"], "0");
  EXPECT_EQ(first["time"].get<std::string>().rfind("2026-01-01T12:00:00", 0), 0u) << first.dump();
  EXPECT_EQ(batches[2]["events"].back()["values"]["level"], "119") << "in the order they came";
  for (const auto& r : transport->sent) {
    if (r.path == "/v1/events") {
      EXPECT_EQ(r.token, "tok-1");
    }
  }
  EXPECT_EQ(services->PendingEvents(), 0u);
  EXPECT_EQ(json::parse(ctx->store->GetString(ServerGameServices::EventsKey)), json::array());
}

TEST_F(ServerEventsTest, OfflineTheEventsWaitInTheStoreAndALaterSessionSendsThem) {
  // Registered, then the server goes out of reach.
  Start({{"/v1/players", 201}});
  Events(30);
  Polls();
  EXPECT_EQ(services->PendingEvents(), 30u);
  EXPECT_FALSE(transport->Batches().empty()) << "tried";
  Stop();
  EXPECT_EQ(json::parse(ctx->store->GetString(ServerGameServices::EventsKey)).size(), 30u);

  Start({{"/v1/events", 202}});
  Events(5, 30);
  Polls();
  json sent = json::array();
  for (const auto& b : transport->Batches())
    for (const auto& e : b["events"]) sent.push_back(e["values"]["level"]);
  ASSERT_EQ(sent.size(), 35u);
  EXPECT_EQ(sent[0], "0");
  EXPECT_EQ(sent[34], "34");
  EXPECT_EQ(services->PendingEvents(), 0u);
}

TEST_F(ServerEventsTest, TheOutboxIsBoundedOldestFirstAndWaitsForARegistration) {
  Start({});  // the server never answers: not even the registration
  Events(static_cast<int>(EventOutbox::MaxEvents) + 100);
  Polls();
  EXPECT_TRUE(transport->Batches().empty()) << "no batch without a token";
  EXPECT_EQ(services->PendingEvents(), EventOutbox::MaxEvents);
  Stop();
  const json kept = json::parse(ctx->store->GetString(ServerGameServices::EventsKey));
  ASSERT_EQ(kept.size(), EventOutbox::MaxEvents);
  EXPECT_EQ(kept[0]["values"]["level"], "100");
}

TEST_F(ServerEventsTest, AForgottenTokenRegistersAgainAndTheEventsWait) {
  Start({{"/v1/players", 201}, {"/v1/events", 401}});
  Events(3);
  Polls(3);
  EXPECT_EQ(services->PendingEvents(), 3u);
  int registrations = 0;
  for (const auto& r : transport->sent) registrations += r.path == "/v1/players";
  EXPECT_GE(registrations, 2);
  transport->status["/v1/events"] = 202;
  Polls();
  EXPECT_EQ(services->PendingEvents(), 0u);
}

TEST_F(ServerEventsTest, EventsOfAGameThatNeverSignedInRegisterIt) {
  Start({{"/v1/players", 201}, {"/v1/events", 202}}, /*signIn=*/false);
  Events(2);
  Polls();
  ASSERT_FALSE(transport->sent.empty());
  EXPECT_EQ(transport->sent[0].path, "/v1/players");
  EXPECT_EQ(transport->Batches().size(), 1u);
  EXPECT_EQ(services->PendingEvents(), 0u);
}

TEST_F(ServerEventsTest, ABatchTheServerRefusesAsItStandsIsDropped) {
  Start({{"/v1/players", 201}, {"/v1/events", 400}});
  Events(3);
  Polls();
  EXPECT_EQ(services->PendingEvents(), 0u);
  EXPECT_EQ(transport->Batches().size(), 1u) << "not sent again";
}

TEST_F(ServerEventsTest, EventsKeptInABrokenFormAreDroppedWithALine) {
  ctx->store->SetString(ServerGameServices::EventsKey, "{not json");
  Start({{"/v1/players", 201}, {"/v1/events", 202}});
  Events(2);
  Polls();
  ASSERT_EQ(transport->Batches().size(), 1u);
  EXPECT_EQ(transport->Batches()[0]["events"].size(), 2u);
}

}  // namespace
}  // namespace engine
