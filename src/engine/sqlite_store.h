// The key-value store kept in an SQLite database file: every write is its own committed
// transaction, so a crash or a kill leaves the last written value readable.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqliteStore final : public KeyValueStore {
 public:
  // Name of the database file in the data folder.
  static constexpr const char* FileName = "corefall.db";

  // Opens or creates the database at `path`. Never throws: a file that cannot be opened or is
  // corrupt is logged and renamed aside (see SetAsidePath) and a fresh one is made; when even that
  // fails the store keeps its values in memory for the session and says so in the log.
  explicit SqliteStore(std::string path);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  // The store in the data folder (engine::ResolveDataDir()); in memory when there is none.
  static std::unique_ptr<SqliteStore> OpenInDataDir();

  int GetInt(const std::string& key, int defaultValue = 0) const override;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const override;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const override;
  void SetInt(const std::string& key, int value) override;
  void SetFloat(const std::string& key, float value) override;
  void SetString(const std::string& key, const std::string& value) override;
  bool HasKey(const std::string& key) const override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  // Every write is already durable; nothing to do.
  void Save() override {}

  const std::string& path() const { return path_; }
  // False when the database could not be used and values live in memory only.
  bool persistent() const { return db_ != nullptr; }
  // Where a broken file was moved to on open; empty when none was.
  const std::string& setAsidePath() const { return setAside_; }

 private:
  enum class Kind { Int = 0, Float = 1, String = 2 };
  bool Open(std::string& error);
  void Close();
  bool MoveAside();
  // Reads one row; false when the key is absent or holds another kind of value.
  bool Read(const std::string& key, Kind kind, StoreValue& out) const;
  void Write(const std::string& key, const StoreValue& value);
  // A failed write: keep the session going from memory, with every value read so far.
  void Degrade(const std::string& what);

  std::string path_;
  std::string setAside_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  int lastOpenCode_ = 0;
  mutable bool readErrorLogged_ = false;
  MemoryStore memory_;  // the values when the database is out of use
};

}  // namespace engine
