// corefall-server's HTTP JSON interface (/v1/...): registration, runs (accepted only after the
// server's own replay of their journal), boards, analytics batches.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "database.h"
#include "rate_limiter.h"
#include "replay_pool.h"

namespace httplib {
class Server;
}

namespace server {

struct ServerConfig {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  size_t maxBodyBytes = 256 * 1024;
  int httpThreads = 32;
  // Every request, by the peer's address.
  double addressRate = 50, addressBurst = 100;
  // Registrations, by address, on top of the above: ids are cheap to ask for and costly to keep.
  double registerRate = 1, registerBurst = 20;
  // Authenticated requests, by player.
  double playerRate = 5, playerBurst = 20;
  int maxTop = 100;
  size_t maxEventsPerBatch = 200;
  // Browser pages allowed to call the API from another origin ("https://game.example"); no others
  // get CORS headers, so a browser keeps any other site's script from reading the answers.
  std::vector<std::string> allowedOrigins;
};

class ScoreServer {
 public:
  ScoreServer(ServerConfig config, Database& db, ReplayPool& replays);
  ~ScoreServer();
  // Binds; returns the port, or -1.
  int Bind();
  // Serves until Stop().
  void Run();
  void Stop();

 private:
  void Routes();
  ServerConfig config_;
  Database& db_;
  ReplayPool& replays_;
  RateLimiter byAddress_;
  RateLimiter registrations_;
  RateLimiter byPlayer_;
  std::unique_ptr<httplib::Server> http_;
};

}  // namespace server
