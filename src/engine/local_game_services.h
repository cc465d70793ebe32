// Game services kept on this device: the local player signs in under a given name, and every
// leaderboard keeps its ten best scores in a table of the store's SQLite database.
#pragma once
#include <string>

#include "engine/services.h"

struct sqlite3;

namespace engine {

class LocalGameServices final : public GameServices {
 public:
  static constexpr int KeptScores = 10;

  // `databasePath` empty: the scores live in memory for this session. `playerName` empty: the
  // system user's name.
  LocalGameServices(std::string databasePath, std::string playerName);
  ~LocalGameServices() override;
  LocalGameServices(const LocalGameServices&) = delete;
  LocalGameServices& operator=(const LocalGameServices&) = delete;

  // The database file the store uses in the data folder; empty when there is none.
  static std::string DefaultDatabasePath();
  // The name of the user running the game, or "Player".
  static std::string SystemUserName();

  void Authenticate(std::function<void(bool)> done) override;
  bool Authenticated() const override { return signedIn_; }
  std::string LocalUserName() const override { return signedIn_ ? player_ : ""; }
  void ReportScore(long long score, const std::string& board, std::function<void(bool)> done) override;
  void LoadScores(const std::string& board, std::function<void(std::vector<LeaderboardScore>)> done) override;

 private:
  bool Exec(const char* sql);
  std::string path_;
  std::string player_;
  sqlite3* db_ = nullptr;
  bool signedIn_ = false;
};

}  // namespace engine
