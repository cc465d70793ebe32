// The key-value store kept in an SQLite database file. Reads come from a copy of every value in
// memory; a write that changes a value is its own committed transaction, so a crash or a kill
// leaves the last written value readable, and a write that changes nothing touches no file.
#pragma once
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqliteStore final : public KeyValueStore {
 public:
  // Name of the database file in the data folder.
  static constexpr const char* FileName = "corefall.db";
  // How long one write waits for another copy of the game holding the file, and how often it
  // tries again before the value waits in memory for a later write.
  static constexpr int BusyTimeoutMs = 4000;
  static constexpr int WriteAttempts = 3;
  // After a failure the file is tried again at the next write this long after.
  static constexpr std::chrono::seconds RetryInterval{60};

  // Opens or creates the database at `path`. Never throws. Only a file that SQLite finds is not a
  // database or is damaged is moved aside (see setAsidePath) for a fresh one; a database beside a
  // write-ahead log that does not belong to it keeps the database and moves only the log aside.
  // Any other failure (a full disk, a read-only file or folder, a file that cannot be opened)
  // leaves the file as it is: its values are read if they can be, the session runs from memory,
  // the file is tried again later, and the player is told (engine::Notices) as well as the log.
  explicit SqliteStore(std::string path);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  // The store in the data folder (engine::ResolveDataDir()); in memory when there is none.
  static std::unique_ptr<SqliteStore> OpenInDataDir();

  int GetInt(const std::string& key, int defaultValue = 0) const override;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const override;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const override;
  void SetInt(const std::string& key, int value) override { Write(key, value); }
  void SetFloat(const std::string& key, float value) override { Write(key, value); }
  void SetString(const std::string& key, const std::string& value) override { Write(key, value); }
  bool HasKey(const std::string& key) const override { return cache_.count(key) > 0; }
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  // Every write is already durable; nothing to do.
  void Save() override {}
  std::string UpdateString(const std::string& key, const std::function<std::string(const std::string&)>& merge) override;
  int UpdateInt(const std::string& key, int defaultValue, const std::function<int(int)>& merge) override;

  const std::string& path() const { return path_; }
  // False while the database cannot be written and changes wait in memory.
  bool persistent() const { return db_ != nullptr; }
  // Where a broken file was moved to on open; empty when none was.
  const std::string& setAsidePath() const { return setAside_; }
  // True when another running copy of the game holds the same saves.
  bool sharedWithAnotherCopy() const override { return shared_; }
  // Changes not yet in the file (written once the file can be used again).
  size_t pendingChanges() const { return pending_.size() + (pendingClear_ ? 1 : 0); }
  // Tries the file again now instead of at the next write after RetryInterval; true when the
  // store is persistent afterwards and every pending change is in the file.
  bool RetryNow();
  // How long one attempt of a write waits for another copy's lock (BusyTimeoutMs by default).
  void SetBusyTimeout(int ms);

 private:
  enum class Kind { Int = 0, Float = 1, String = 2 };
  enum class OpenResult { Ok, Broken, Unavailable };
  OpenResult Open(std::string& error);
  void Close();
  bool MoveAside();
  bool MoveJournalAside();
  bool ForeignJournal() const;
  void StartFromMemory(const std::string& why);
  bool LoadAll(sqlite3* db);
  void LoadReadOnly();
  void HoldLock();
  void Write(const std::string& key, const StoreValue& value);
  // One statement with the busy retries; the SQLite result code.
  int Step(sqlite3_stmt* st);
  bool WriteRow(const std::string& key, const StoreValue& value);
  bool DeleteRow(const std::string& key);
  // Writes `key` (or its deletion) now, or keeps it pending when the file cannot be used.
  void Persist(const std::string& key);
  bool FlushPending();
  void Failed(const std::string& what, int code);
  bool RetryDue() const;
  std::optional<StoreValue> ReadRow(const std::string& key);
  StoreValue UpdateValue(const std::string& key,
                         const std::function<StoreValue(const std::optional<StoreValue>&)>& merge);

  std::string path_;
  std::string setAside_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  int lastOpenCode_ = 0;
  int lockFd_ = -1;
  int busyTimeoutMs_ = BusyTimeoutMs;
  bool shared_ = false;
  std::map<std::string, StoreValue> cache_;  // every value, as the game last wrote or read it
  std::map<std::string, bool> pending_;      // keys changed while the file could not be used (false: deleted)
  bool pendingClear_ = false;
  std::chrono::steady_clock::time_point nextRetry_{};
};

}  // namespace engine
