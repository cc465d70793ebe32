// The score server's PostgreSQL tables and every query it makes (parameterised, through libpqxx),
// over a small pool of connections shared by the request threads.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pqxx/connection>

#include "replay_pool.h"


namespace server {

struct BoardLine {
  int rank = 0;
  std::string name;
  long long score = 0;
};

struct BoardPage {
  std::vector<BoardLine> top;
  std::optional<BoardLine> mine;  // the asking player's best and rank, when they have one
};

struct AnalyticsEvent {
  std::string name;
  std::string clientTime;  // as the client sent it; the day comes from the server's clock
  nlohmann::json values;
};

class Database {
 public:
  Database(std::string connection, int connections);
  ~Database();

  // Creates what is missing; safe to run at every start.
  void Migrate();

  void AddPlayer(const std::string& id, const std::string& name, const std::string& tokenHash);
  // The player id of a token's digest.
  std::optional<std::string> PlayerByTokenHash(const std::string& tokenHash);

  bool JournalKnown(const std::string& journalHash);
  // False when the same journal was stored meanwhile (by its hash).
  bool AddRun(const std::string& playerId, const std::string& leaderboard, const std::string& journalHash,
              const std::string& journal, const ReplayOutcome& outcome, double replaySeconds);
  BoardPage Board(const std::string& leaderboard, int top, const std::optional<std::string>& playerId);

  // Into today's partition (made when missing). Returns how many were stored. A batch that names
  // itself (`batchId`, not empty) is stored once per player: sent again, it stores nothing and
  // `*duplicate` is set. Batches of older clients name none and are stored as they come.
  size_t AddEvents(const std::string& playerId, const std::vector<AnalyticsEvent>& events, const std::string& batchId = "",
                   bool* duplicate = nullptr);

 private:
  std::unique_ptr<pqxx::connection> Connect();
  std::unique_ptr<pqxx::connection> Take();
  void Give(std::unique_ptr<pqxx::connection> c);
  template <class F>
  auto WithConnection(F&& f);
  void EnsureEventPartition(pqxx::connection& c, const std::string& day);

  std::string connection_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
  int open_ = 0;
  int max_ = 1;
  std::mutex partitionsMutex_;
  std::vector<std::string> partitions_;
};

}  // namespace server
