// Game services backed by the score server: sign-in registers this install once (the token is
// kept in the store), a posted run sends its journal (the server replays it and keeps its own
// points), the boards are the server's. Requests go through a transport off the main loop; their
// answers run as the callbacks on the main loop, in Poll(). Offline or refused for now, posts wait
// in the store and are sent later, and the local board (the fallback) answers meanwhile.
#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/services.h"
#include "engine/store.h"

namespace engine {

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string path;    // "/v1/..."
  std::string body;    // JSON, for POST
  std::string token;   // sent as a bearer token when not empty
};

struct HttpResponse {
  int status = 0;  // 0: no answer (offline, refused connection, timeout)
  std::string body;
};

// Sends requests in order; `done` may run on any thread.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual void Send(HttpRequest request, std::function<void(HttpResponse)> done) = 0;
};

// Why a score server address cannot be used ("" when it can): only "http://" or "https://" with a
// host and an optional port, nothing after but one "/". The address comes from a setting, the
// environment or a page's query, and becomes the target of every request.
std::string ServerUrlProblem(const std::string& url);

// The analytics events waiting for the server, oldest first, each a JSON object {"name", "time",
// "values"}; shared by the analytics sink (which adds) and the server services (which send them).
struct EventOutbox {
  static constexpr size_t MaxEvents = 500;
  std::deque<std::string> events;
  size_t inFlight = 0;  // the first `inFlight` events are in a batch on its way
  // The first `batchSize` events are the batch named `batchId`. Once made, a batch goes out with
  // the same events under the same id until the server has taken it, so that one sent again after
  // a lost answer or a kill is stored once.
  std::string batchId;
  size_t batchSize = 0;
  bool dirty = false;  // changed since last kept in the store
  // Past MaxEvents the oldest event that is in no batch is dropped.
  void Add(std::string event);
};

// The game's analytics sink with a score server: every event goes to the device's own sink as
// before, and into the outbox the server services send in batches.
class ServerAnalyticsSink final : public AnalyticsSink {
 public:
  ServerAnalyticsSink(std::unique_ptr<AnalyticsSink> local, std::shared_ptr<EventOutbox> outbox)
      : local_(std::move(local)), outbox_(std::move(outbox)) {}
  void Event(const std::string& name, const std::vector<std::pair<std::string, std::string>>& values) override;
  // Profile attributes stay on this device: the server keeps events only.
  void Property(const std::string& name, const AnalyticsValue& value) override {
    if (local_) local_->Property(name, value);
  }
  AnalyticsSink* local() const { return local_.get(); }

 private:
  std::unique_ptr<AnalyticsSink> local_;
  std::shared_ptr<EventOutbox> outbox_;
};

class ServerGameServices final : public GameServices {
 public:
  static constexpr const char* TokenKey = "server/token";
  static constexpr const char* PlayerIdKey = "server/player_id";
  static constexpr const char* ServerKey = "server/url";  // the server the token belongs to
  static constexpr const char* PendingKey = "server/pending";
  static constexpr size_t MaxPending = 20;
  static constexpr const char* EventsKey = "server/events";
  // The batch made of the outbox's first events, until the server takes it: {"id", "size"}.
  static constexpr const char* EventBatchKey = "server/events_batch";
  // At most this many events a request, and one request in this interval: a frame never waits for
  // either, the events leave on the transport's own time.
  static constexpr size_t EventBatch = 50;
  static constexpr std::chrono::milliseconds EventInterval{5000};

  // `playerName`: the shown name asked for at registration (made to fit the server's rules).
  ServerGameServices(std::string serverUrl, std::string playerName, std::unique_ptr<HttpTransport> transport,
                     std::unique_ptr<GameServices> local);
  ~ServerGameServices() override;

  void Authenticate(std::function<void(bool)> done) override;
  bool Authenticated() const override { return local_->Authenticated(); }
  std::string LocalUserName() const override { return local_->LocalUserName(); }
  // Without a journal the server cannot check the points: kept on this device only.
  void ReportScore(long long score, const std::string& board, std::function<void(bool)> done) override;
  void ReportRun(long long score, const std::string& board, std::function<std::string()> journal,
                 std::function<void(bool)> done) override;
  void LoadScores(const std::string& board, std::function<void(std::vector<LeaderboardScore>)> done) override;
  void Poll() override;

  // A name the server takes: its letters, digits and "_-. " kept, others as '_', 3 to 16 long.
  static std::string ShownName(const std::string& wanted);
  bool Registered() const;
  size_t PendingPosts() const;
  // Where the analytics sink puts the events this service sends.
  std::shared_ptr<EventOutbox> Outbox() const { return outbox_; }
  size_t PendingEvents() const { return outbox_->events.size(); }
  // The least time between two batches (and between keeping the outbox in the store).
  void SetEventInterval(std::chrono::milliseconds interval) { eventInterval_ = eventsDelay_ = interval; }

 private:
  void Register();
  void Forget();
  void Flush();
  void SendEvents();
  void KeepEvents();
  void Deliver(std::function<void()> answer);
  void Later();
  void Answer(const std::string& journal, bool accepted);
  void Queue(const std::string& board, long long score, const std::string& journal, std::function<void(bool)> done);

  std::string url_;
  std::string name_;
  std::unique_ptr<GameServices> local_;
  bool registering_ = false;
  bool flushing_ = false;
  std::chrono::steady_clock::time_point retryAt_{};
  std::chrono::seconds retryDelay_{2};
  // Runs whose journal is taken on the next Poll().
  struct Taken {
    std::string board;
    long long score;
    std::function<std::string()> journal;
    std::function<void(bool)> done;
  };
  std::vector<Taken> toTake_;
  // Callbacks of posts waiting for their first answer, by the journal (base64).
  std::map<std::string, std::function<void(bool)>> waiting_;
  std::mutex answersMutex_;
  std::vector<std::function<void()>> answers_;
  KeyValueStore* store_;  // this context's store, which outlives its services
  std::shared_ptr<EventOutbox> outbox_ = std::make_shared<EventOutbox>();
  std::chrono::steady_clock::time_point eventsAt_{};
  std::chrono::steady_clock::time_point eventsKeptAt_{};
  std::chrono::milliseconds eventInterval_{EventInterval};
  std::chrono::milliseconds eventsDelay_{EventInterval};
  std::unique_ptr<HttpTransport> transport_;  // last: its worker stops before the rest goes
};

}  // namespace engine
