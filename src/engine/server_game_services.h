// Game services backed by the score server: sign-in registers this install once (the token is
// kept in the store), a posted run sends its journal (the server replays it and keeps its own
// points), the boards are the server's. Requests go through a transport off the main loop; their
// answers run as the callbacks on the main loop, in Poll(). Offline or refused for now, posts wait
// in the store and are sent later, and the local board (the fallback) answers meanwhile.
#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/services.h"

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

class ServerGameServices final : public GameServices {
 public:
  static constexpr const char* TokenKey = "server/token";
  static constexpr const char* PlayerIdKey = "server/player_id";
  static constexpr const char* ServerKey = "server/url";  // the server the token belongs to
  static constexpr const char* PendingKey = "server/pending";
  static constexpr size_t MaxPending = 20;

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

 private:
  void Register();
  void Flush();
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
  std::unique_ptr<HttpTransport> transport_;  // last: its worker stops before the rest goes
};

}  // namespace engine
