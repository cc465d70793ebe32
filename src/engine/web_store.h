// The browser's persistent stores on localStorage: the key-value store, and the analytics sink and
// local leaderboards kept beside it. Every write goes to localStorage at once. Browser build only.
#pragma once
#ifdef __EMSCRIPTEN__
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services.h"
#include "engine/store.h"

namespace engine {

class WebStore final : public KeyValueStore {
 public:
  // Keys live in localStorage as `prefix` + key; a value that does not read back (corrupt, or
  // written by something else) is logged and moved to `AsidePrefix` + prefix + key, and the game
  // starts without it. Without localStorage the values live in memory for the session.
  static constexpr const char* GamePrefix = "corefall/";
  static constexpr const char* AsidePrefix = "corefall-aside/";
  explicit WebStore(std::string prefix = GamePrefix);

  int GetInt(const std::string& key, int defaultValue = 0) const override { return memory_.GetInt(key, defaultValue); }
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const override {
    return memory_.GetFloat(key, defaultValue);
  }
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const override {
    return memory_.GetString(key, defaultValue);
  }
  void SetInt(const std::string& key, int value) override;
  void SetFloat(const std::string& key, float value) override;
  void SetString(const std::string& key, const std::string& value) override;
  bool HasKey(const std::string& key) const override { return memory_.HasKey(key); }
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  void Save() override {}  // every write is already in localStorage
  std::string UpdateString(const std::string& key, const std::function<std::string(const std::string&)>& merge) override;
  int UpdateInt(const std::string& key, int defaultValue, const std::function<int(int)>& merge) override;

  bool persistent() const { return available_ && !failed_; }
  // Keys found unreadable when the store was opened (now kept aside).
  const std::vector<std::string>& setAside() const { return setAside_; }

  // The stored form of a value, and its reading back; false for a value this store never writes.
  static std::string Encode(const StoreValue& value);
  static bool Decode(const std::string& text, StoreValue& out);

 private:
  void Write(const std::string& key, const StoreValue& value);
  std::optional<StoreValue> ReadNow(const std::string& key) const;
  std::string prefix_;
  bool available_ = false;
  bool failed_ = false;
  std::vector<std::string> keys_;  // keys this store wrote or found, for DeleteAll
  std::vector<std::string> setAside_;
  MemoryStore memory_;
};

// Analytics lines (the same JSON objects the desktop writes to its file) in one localStorage
// entry, the newest `MaxLines` kept, oldest dropped first.
class WebAnalyticsSink final : public AnalyticsSink {
 public:
  static constexpr size_t MaxLines = 400;
  static constexpr const char* Key = "lines";
  explicit WebAnalyticsSink(std::string appVersion);
  void Event(const std::string& name, const std::vector<std::pair<std::string, std::string>>& values) override;
  void Property(const std::string& name, const AnalyticsValue& value) override;
  const std::deque<std::string>& lines() const { return lines_; }

 private:
  void Append(std::string line);
  WebStore store_{"corefall-analytics/"};
  std::string appVersion_;
  std::deque<std::string> lines_;
};

// Game services kept on this device, as the desktop's local ones: the player signs in under a local
// name, each board keeps its `MaxScores` best scores (equal ones in the order they came), and at
// most `MaxBoards` boards are kept, the one least recently posted to dropped first.
class WebGameServices final : public GameServices {
 public:
  static constexpr size_t MaxScores = 10;
  static constexpr size_t MaxBoards = 64;
  // `playerName` empty: "Player" (a page has no system user).
  explicit WebGameServices(std::string playerName);
  void Authenticate(std::function<void(bool)> done) override {
    if (done) done(true);
  }
  bool Authenticated() const override { return true; }
  std::string LocalUserName() const override { return player_; }
  void ReportScore(long long score, const std::string& board, std::function<void(bool)> done) override;
  void LoadScores(const std::string& board, std::function<void(std::vector<LeaderboardScore>)> done) override;

 private:
  void Persist();
  std::string player_;
  WebStore store_{"corefall-scores/"};
  // Boards in order of use, oldest first, each with its scores best first.
  std::vector<std::pair<std::string, std::vector<long long>>> boards_;
};

}  // namespace engine
#endif
