// The score server's client without a network: which addresses it takes, and how analytics events
// travel: in bounded batches once registered, kept in the store while the server is out of reach,
// sent by a later session. The transport here answers from a script; the real server's side is in
// the server's own tests.
#include "engine/server_game_services.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/context.h"

namespace engine {
namespace {

using nlohmann::json;

// Runs both lists through ServerUrlProblem(), where an empty result means accepted; the streamed
// text names the address that failed.
TEST(ServerUrlProblemTest, OnlyAWebAddressOfAHostAndPortIsUsed) {
  for (const char* ok : {"http://127.0.0.1:8080", "https://scores.example.org", "http://localhost/", "http://[::1]:9000"})
    EXPECT_EQ(ServerUrlProblem(ok), "") << ok;
  // Covers each way out: a wrong or missing scheme, no host, characters a host may not have, an
  // unclosed bracket, and ports that are out of range or not digits. 0 and 65536 lie just outside
  // the range.
  for (const char* bad : {"", "ftp://example.org", "javascript:alert(1)", "file:///etc/passwd", "http://", "https:///x",
                          "http://host/v1", "http://user@host", "http://host:0", "http://host:65536", "http://host:8a",
                          "http://host:80?x=1", "http://ho st", "http://[::1", "example.org:80"})
    EXPECT_NE(ServerUrlProblem(bad), "") << bad;
}

// Answers every request at once with the status the test sets for its path.
class ScriptedTransport final : public HttpTransport {
 public:
  std::vector<HttpRequest> sent;
  // Tests change this between polls to let the server recover or fail in another way.
  std::map<std::string, int> status;  // by path; 0 (no answer) for paths not named
  std::function<void(const HttpRequest&)> onSend;  // sees each request as it goes
  // Calls done before it returns, so the service has the answer waiting but runs it only in its
  // next Poll(). Each Poll() therefore moves the exchange on by one step, which the exact request
  // counts below rely on.
  void Send(HttpRequest request, std::function<void(HttpResponse)> done) override {
    sent.push_back(request);
    if (onSend) onSend(request);
    HttpResponse r;
    // Looked up with count() first, as operator[] alone would add an entry for each unknown path.
    r.status = status.count(request.path) ? status[request.path] : 0;
    if (request.path == "/v1/players" && r.status == 201) r.body = R"({"player_id":"p1","token":"tok-1"})";
    if (request.path == "/v1/events" && r.status == 202) r.body = R"({"stored":1})";
    done(std::move(r));
  }
  // Retries appear as entries of their own, since each request sent is listed.
  std::vector<json> Batches() const {
    std::vector<json> out;
    for (const auto& r : sent)
      if (r.path == "/v1/events") out.push_back(json::parse(r.body));
    return out;
  }
};

// One context, and so one store, lasts through several Start() and Stop() pairs, which is how a
// test plays later sessions. It is declared first so that it is destroyed after the services that
// use its store.
struct ServerEventsTest : ::testing::Test {
  ScopedTestContext ctx;
  ScriptedTransport* transport = nullptr;
  std::unique_ptr<ServerGameServices> services;
  std::unique_ptr<ServerAnalyticsSink> sink;

  void Start(std::map<std::string, int> status, bool signIn = true) {
    auto t = std::make_unique<ScriptedTransport>();
    t->status = std::move(status);
    // The services own the transport; this pointer is for looking at it and is valid until Stop().
    transport = t.get();
    services = std::make_unique<ServerGameServices>("http://127.0.0.1:9", "Night Owl", std::move(t),
                                                    std::make_unique<OfflineGameServices>());
    // A zero interval also makes the retry delay zero, and doubling leaves it there, so a failed
    // batch goes again at the next Poll(). The delay for registrations and posts is not changed by
    // this.
    services->SetEventInterval(std::chrono::milliseconds(0));
    sink = std::make_unique<ServerAnalyticsSink>(std::make_unique<RecordingAnalytics>(), services->Outbox());
    if (signIn) services->Authenticate(nullptr);
  }
  void Stop() {
    sink.reset();
    // The destructor writes the outbox to the store if it changed, as at a normal exit.
    services.reset();
    transport = nullptr;
  }
  // The level is a running number, so that a test can tell from it which events were kept and in
  // what order.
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
  // The first poll takes the registration and sends 50 events, the second and third send 50 and
  // 20, and the fourth takes the last answer.
  Polls();
  const auto batches = transport->Batches();
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0]["events"].size(), ServerGameServices::EventBatch);
  EXPECT_EQ(batches[2]["events"].size(), 120 - 2 * ServerGameServices::EventBatch);
  const json& first = batches[0]["events"][0];
  EXPECT_EQ(first["name"], "level_start");
  EXPECT_EQ(first["values"]["level"], "0");
  // Compares only the start of the text, which leaves the fraction of a second open.
  EXPECT_EQ(first["time"].get<std::string>().rfind("2026-01-01T12:00:00", 0), 0u) << first.dump();
  EXPECT_EQ(batches[2]["events"].back()["values"]["level"], "119") << "in the order they came";
  for (const auto& r : transport->sent) {
    if (r.path == "/v1/events") {
      EXPECT_EQ(r.token, "tok-1");
    }
  }
  EXPECT_EQ(services->PendingEvents(), 0u);
  // The outbox is kept again after the last batch is taken, so the store holds an empty array.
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

  // No status is set for registration here, so this session can send only because the token of the
  // first one is still in the store.
  Start({{"/v1/events", 202}});
  Events(5, 30);
  Polls();
  json sent = json::array();
  for (const auto& b : transport->Batches())
    for (const auto& e : b["events"]) sent.push_back(e["values"]["level"]);
  // The kept batch of 30 goes first as it was, and the 5 new events follow in a second one.
  ASSERT_EQ(sent.size(), 35u);
  EXPECT_EQ(sent[0], "0");
  EXPECT_EQ(sent[34], "34");
  EXPECT_EQ(services->PendingEvents(), 0u);
}

// Without a token no batch is ever made, so nothing at the front is protected: of 600 events,
// levels 0 to 99 are dropped and 100 becomes the first.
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
  // The first poll sends the batch, the second gets the 401 and asks for a new token, the third
  // receives it and sends the batch again.
  Polls(3);
  EXPECT_EQ(services->PendingEvents(), 3u);
  int registrations = 0;
  for (const auto& r : transport->sent) registrations += r.path == "/v1/players";
  EXPECT_GE(registrations, 2);
  // One more 401 is already waiting to be run, so a further registration comes before the batch is
  // taken.
  transport->status["/v1/events"] = 202;
  Polls();
  EXPECT_EQ(services->PendingEvents(), 0u);
}

TEST_F(ServerEventsTest, EventsOfAGameThatNeverSignedInRegisterIt) {
  // With no sign-in, the first poll finds events but no token and registers by itself; the batch
  // follows in the second.
  Start({{"/v1/players", 201}, {"/v1/events", 202}}, /*signIn=*/false);
  Events(2);
  Polls();
  ASSERT_FALSE(transport->sent.empty());
  EXPECT_EQ(transport->sent[0].path, "/v1/players");
  EXPECT_EQ(transport->Batches().size(), 1u);
  EXPECT_EQ(services->PendingEvents(), 0u);
}

TEST_F(ServerEventsTest, ABatchTheServerRefusesAsItStandsIsDropped) {
  // 400 is neither a 401 nor retryable, so the batch leaves the outbox as if it had been taken.
  Start({{"/v1/players", 201}, {"/v1/events", 400}});
  Events(3);
  Polls();
  EXPECT_EQ(services->PendingEvents(), 0u);
  EXPECT_EQ(transport->Batches().size(), 1u) << "not sent again";
}

TEST_F(ServerEventsTest, EventsKeptInABrokenFormAreDroppedWithALine) {
  // Cut-off JSON, so the new session starts with an empty outbox and sends just its own two
  // events.
  ctx->store->SetString(ServerGameServices::EventsKey, "{not json");
  Start({{"/v1/players", 201}, {"/v1/events", 202}});
  Events(2);
  Polls();
  ASSERT_EQ(transport->Batches().size(), 1u);
  EXPECT_EQ(transport->Batches()[0]["events"].size(), 2u);
}

// A batch keeps its name and its events until the server takes it: sent again after no answer,
// after a server error and after a kill, it is the same batch, and events that come meanwhile or
// overflow the outbox leave it alone; once taken, the next batch has another name.
TEST_F(ServerEventsTest, ABatchGoesAgainUnderItsNameUntilTheServerTakesIt) {
  Start({{"/v1/players", 201}});  // registered; then no answer
  std::string keptEvents, keptBatch;
  bool kept = false;
  transport->onSend = [&](const HttpRequest& r) {
    // std::exchange() returns the old flag and sets it, so only the first event request is
    // recorded. It is reached for event requests alone; the registration before them does not use
    // it up.
    if (r.path != "/v1/events" || std::exchange(kept, true)) return;
    keptEvents = ctx->store->GetString(ServerGameServices::EventsKey);
    keptBatch = ctx->store->GetString(ServerGameServices::EventBatchKey);
  };
  Events(60);
  Polls(3);
  // 60 and 500 events are 60 too many. The batch holds levels 0 to 49, so 50 to 109 are dropped
  // from behind it.
  Events(EventOutbox::MaxEvents, 60);
  transport->status["/v1/events"] = 503;
  Polls(3);
  const auto levels = [](const json& batch) {
    std::vector<std::string> out;
    for (const auto& e : batch["events"]) out.push_back(e["values"]["level"]);
    return out;
  };
  std::vector<std::string> first;
  for (int i = 0; i < 50; ++i) first.push_back(std::to_string(i));
  auto batches = transport->Batches();
  // Three polls without an answer and three with the server error, one request each.
  ASSERT_EQ(batches.size(), 6u);
  const json name = batches[0]["batch"];
  ASSERT_TRUE(name.is_string() && !name.get<std::string>().empty()) << batches[0].dump();
  for (const json& b : batches) {
    EXPECT_EQ(b["batch"], name);
    EXPECT_EQ(levels(b), first);
  }
  EXPECT_EQ(services->PendingEvents(), EventOutbox::MaxEvents);

  // Killed the moment the batch first left: the store held then what the next start reads.
  Stop();
  // Stop() has just stored a newer state; putting the recorded one back makes the next start see
  // what a kill would have left.
  ctx->store->SetString(ServerGameServices::EventsKey, keptEvents);
  ctx->store->SetString(ServerGameServices::EventBatchKey, keptBatch);
  Start({{"/v1/events", 202}});
  Polls(2);
  batches = transport->Batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0]["batch"], name) << "the same batch after the kill";
  EXPECT_EQ(levels(batches[0]), first);
  EXPECT_NE(batches[1]["batch"], name) << "a taken batch's name is not used again";
  EXPECT_EQ(levels(batches[1]).front(), "50");
  // The recorded outbox had 60 events, so 10 are left after the batch of 50.
  EXPECT_EQ(levels(batches[1]).size(), 10u);
}

TEST_F(ServerEventsTest, AKeptBatchThatDoesNotReadGoesInANewOneWithALine) {
  // In turn: not JSON, an id with a space, a size beyond the two events kept, and no size at all.
  for (const char* kept : {"{not json", R"({"id":"a b","size":2})", R"({"id":"b1","size":99})", R"({"id":"b1"})"}) {
    SCOPED_TRACE(kept);
    ctx->store->SetString(ServerGameServices::EventsKey, R"([{"name":"a"},{"name":"b"}])");
    ctx->store->SetString(ServerGameServices::EventBatchKey, kept);
    Start({{"/v1/players", 201}, {"/v1/events", 202}});
    // Checked before any poll, because the line comes from the constructor.
    EXPECT_EQ(ctx->log.Count("waiting batch of analytics events did not read back"), 1u);
    Polls();
    ASSERT_EQ(transport->Batches().size(), 1u);
    EXPECT_EQ(transport->Batches()[0]["events"].size(), 2u);
    // The events survive the broken entry, but the id that was readable is not used for them.
    EXPECT_NE(transport->Batches()[0]["batch"], "b1");
    EXPECT_EQ(services->PendingEvents(), 0u);
    EXPECT_EQ(ctx->store->GetString(ServerGameServices::EventBatchKey), "") << "nothing waits";
    Stop();
    // Cleared so that the count of one holds for each round.
    ctx->log.Clear();
  }
}

}  // namespace
}  // namespace engine
