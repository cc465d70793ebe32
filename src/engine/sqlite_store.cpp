// The SQLite key-value store: one table of typed values, prepared statements, WAL with full sync,
// every value also kept in memory, where all reads come from.
#include "engine/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>
#include <thread>

#include "engine/context.h"

namespace engine {

namespace {

constexpr const char* SetAsideSuffix = ".broken";

// Only these say the file itself is bad; everything else (a full disk, a read-only place, a lock,
// an I/O error) is about the place or the moment, and the file is kept as it is.
bool SaysBroken(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string Message(sqlite3* db, int code) {
  // A fault found by our own checks (a read-only file, a journal mode that did not take) leaves
  // the handle without an error of its own: name the code then.
  std::string m = db && sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return m + " (code " + std::to_string(code) + ")";
}

// What went wrong, in a player's words.
std::string PlainReason(int code) {
  switch (code & 0xff) {
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_READONLY: return "the save file or its folder is read-only";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "another copy of the game keeps the save file busy";
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH: return "the save file cannot be opened";
    case SQLITE_NOMEM: return "the device is out of memory";
    default: return "the disk reports an error";
  }
}

// A path as an SQLite URI file name.
std::string UriOf(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%') uri += "%25";
    else if (c == '?') uri += "%3f";
    else if (c == '#') uri += "%23";
    else uri += c;
  }
  return uri + query;
}

bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// The tables a read-only look at `uri` finds; false when it cannot look.
bool TablesOf(const std::string& uri, std::set<std::string>& out) {
  sqlite3* ro = nullptr;
  bool ok = sqlite3_open_v2(uri.c_str(), &ro, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_db_config(ro, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_stmt* st = nullptr;
    ok = sqlite3_prepare_v2(ro, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr) == SQLITE_OK;
    int rc = SQLITE_ROW;
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW)
      if (const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) out.insert(name);
    ok = ok && rc == SQLITE_DONE;
    sqlite3_finalize(st);
  }
  sqlite3_close(ro);
  return ok;
}

}  // namespace

SqliteStore::SqliteStore(std::string path) : path_(std::move(path)) {
  if (path_.empty()) {
    Ctx().log.Error("Store: no save file was given; settings and progress are kept in memory for this session only");
    return;
  }
  HoldLock();
  // SQLite replays any write-ahead log it finds beside the file, even one of another database,
  // and would then write that database over this one. A log that leaves this file without its
  // table is not this file's: it goes aside before the file is opened for writing. Not while
  // another copy runs on the file: the log is that copy's, seen halfway through a write.
  if (!shared_ && ForeignJournal() && MoveJournalAside())
    Ctx().log.Error("Store: the write-ahead log beside " + path_ + " belongs to another database; " + path_ +
                    " itself is sound and kept, the log was moved to " + path_ + "-wal" + SetAsideSuffix);
  std::string error;
  OpenResult result = Open(error);
  if (result == OpenResult::Ok) return;
  if (result == OpenResult::Broken) {
    Ctx().log.Error("Store: the database " + path_ + " is damaged or not a database: " + error);
    // A write-ahead log of another database (or a damaged one) beside a good file: the file is
    // kept and only the log goes aside.
    if (MoveJournalAside()) {
      result = Open(error);
      if (result == OpenResult::Ok) {
        Ctx().log.Error("Store: " + path_ + " itself is sound and kept; its write-ahead log did not belong to it and was moved to " +
                        path_ + "-wal" + SetAsideSuffix);
        return;
      }
    }
  }
  if (result == OpenResult::Broken && MoveAside()) {
    Ctx().log.Error("Store: the unusable database was moved to " + setAside_ + "; starting a fresh one");
    Ctx().notices.Tell("Your saved progress could not be read, so the game starts fresh. The old save file was kept as " +
                       setAside_ + ".");
    result = Open(error);
    if (result == OpenResult::Ok) return;
  }
  LoadReadOnly();
  StartFromMemory(error);
}

SqliteStore::~SqliteStore() {
  Close();
  if (lockFd_ >= 0) close(lockFd_);
}

std::unique_ptr<SqliteStore> SqliteStore::OpenInDataDir() {
  std::string tried;
  const std::string dir = ResolveDataDir(&tried);
  if (dir.empty()) {
    const std::string where = tried.empty() ? std::string("(no HOME, XDG_DATA_HOME or COREFALL_DATA_DIR is set)") : tried;
    Ctx().log.Error("Store: no data folder: " + where +
                    " is not a folder that can be used; settings and progress are kept in memory for this session only");
    Ctx().notices.Tell("Progress can't be saved: the save folder " + where +
                       " cannot be used. This session's progress is kept only until the game closes.");
    return std::make_unique<SqliteStore>("");
  }
  return std::make_unique<SqliteStore>((std::filesystem::path(dir) / FileName).string());
}

void SqliteStore::HoldLock() {
  // A lock beside the file, held while the game runs: a second copy on the same saves finds it
  // taken and says so. SQLite's own locks only last for one write.
  lockFd_ = open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd_ < 0) return;  // a read-only place: the open below reports it
  if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return;
  if (errno != EWOULDBLOCK) return;
  shared_ = true;
  const std::string folder = std::filesystem::path(path_).parent_path().string();
  Ctx().log.Error("Store: another running copy of the game uses " + path_ +
                  "; both save there, completed levels of both are kept, other values are the last one written");
  Ctx().notices.Tell("Another copy of the game is already running with the same saves (" + folder +
                     "). Both save your progress; close one to be sure settings match.");
}

SqliteStore::OpenResult SqliteStore::Open(std::string& error) {
  auto fail = [&](int code, const std::string& what) {
    error = what + ": " + Message(db_, code);
    lastOpenCode_ = code;
    Close();
    return SaysBroken(code) ? OpenResult::Broken : OpenResult::Unavailable;
  };
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "open");
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, busyTimeoutMs_);
  // Until the file has passed the checks below, closing must not copy a write-ahead log into it:
  // a log of another database would overwrite this one's pages on the way out.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (sqlite3_db_readonly(db_, "main") == 1) return fail(SQLITE_READONLY, "open");

  // journal_mode answers with the mode it ended up in: anything but WAL means it did not take.
  // Another copy opening the same new file at this moment holds it while it switches, and the
  // switch then answers "locked" (or the old mode) without waiting: it is tried again within the
  // busy timeout.
  sqlite3_stmt* st = nullptr;
  std::string mode;
  const auto modeDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs_);
  for (bool first = true;; first = false) {
    if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    mode = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
    sqlite3_finalize(st);
    st = nullptr;
    const bool again = IsBusy(rc) || (rc == SQLITE_ROW && mode != "wal");
    if (!again || std::chrono::steady_clock::now() >= modeDeadline) break;
  }
  if (rc != SQLITE_ROW) return fail(rc, "journal mode");
  if (mode != "wal") return fail(SQLITE_CANTOPEN, "journal mode is " + mode);

  rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "synchronous");

  // A damaged page would otherwise surface later as a lost value.
  st = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  std::string check = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return fail(rc, "integrity check");
  if (check != "ok") return fail(SQLITE_CORRUPT, "integrity check: " + check);

  // `value` has no declared type, so SQLite keeps integers, reals and text as they were bound;
  // `kind` says which of the three the game wrote.
  rc = sqlite3_exec(db_,
                    "CREATE TABLE IF NOT EXISTS kv ("
                    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID",
                    nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "create table");

  struct {
    sqlite3_stmt** slot;
    const char* sql;
  } statements[] = {
      {&select_, "SELECT kind, value FROM kv WHERE key = ?1"},
      {&upsert_, "INSERT OR REPLACE INTO kv (key, kind, value) VALUES (?1, ?2, ?3)"},
      {&delete_, "DELETE FROM kv WHERE key = ?1"},
      {&deleteAll_, "DELETE FROM kv"},
  };
  for (auto& s : statements) {
    rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.slot, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "prepare");
  }
  if (!LoadAll(db_)) return fail(sqlite3_errcode(db_), "read");
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return OpenResult::Ok;
}

void SqliteStore::Close() {
  for (sqlite3_stmt** s : {&select_, &upsert_, &delete_, &deleteAll_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

namespace {

// One row as the value the game wrote; nothing for a row of another kind or out of range.
std::optional<StoreValue> RowValue(sqlite3_stmt* st, int kindColumn) {
  const int kind = sqlite3_column_int(st, kindColumn);
  const int v = kindColumn + 1;
  const int type = sqlite3_column_type(st, v);
  switch (kind) {
    case 0:
      if (type == SQLITE_INTEGER) {
        const sqlite3_int64 i = sqlite3_column_int64(st, v);
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) return static_cast<int>(i);
      }
      return std::nullopt;
    case 1:
      if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) return static_cast<float>(sqlite3_column_double(st, v));
      return std::nullopt;
    case 2:
      if (type == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, v));
        return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(st, v)));
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool SqliteStore::LoadAll(sqlite3* db) {
  sqlite3_stmt* all = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM kv", -1, &all, nullptr) != SQLITE_OK) return false;
  std::map<std::string, StoreValue> loaded;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
    const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
    if (!k) continue;
    if (auto value = RowValue(all, 1)) loaded[std::string(k, static_cast<size_t>(sqlite3_column_bytes(all, 0)))] = *value;
  }
  sqlite3_finalize(all);
  if (rc != SQLITE_DONE) return false;
  // What this session changed while the file was out of use wins over what the file holds.
  if (pendingClear_) {
    loaded.clear();
  }
  for (const auto& [key, present] : pending_) {
    auto it = cache_.find(key);
    if (present && it != cache_.end())
      loaded[key] = it->second;
    else
      loaded.erase(key);
  }
  cache_ = std::move(loaded);
  return true;
}

void SqliteStore::LoadReadOnly() {
  // The values are still shown when the file cannot be written: read it without changing it,
  // with its write-ahead log when that can be read, else the main file alone.
  for (const char* query : {"?mode=ro", "?immutable=1"}) {
    sqlite3* ro = nullptr;
    const std::string uri = UriOf(path_, query);
    if (sqlite3_open_v2(uri.c_str(), &ro, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(ro, BusyTimeoutMs);
      const bool read = LoadAll(ro);
      sqlite3_close(ro);
      if (read) return;
    } else {
      sqlite3_close(ro);
    }
  }
}

void SqliteStore::StartFromMemory(const std::string& why) {
  Close();
  nextRetry_ = std::chrono::steady_clock::now() + RetryInterval;
  Ctx().log.Error("Store: cannot save to " + path_ + ": " + why +
                  "; the file is left as it is, progress is kept in memory and saved to it once it can be written "
                  "(tried again at the next change after a minute)");
  Ctx().notices.Tell("Progress can't be saved right now: " + PlainReason(lastOpenCode_) +
                     ". It is kept while the game runs and saved as soon as it can be (" + path_ + ").");
}

void SqliteStore::Failed(const std::string& what, int code) {
  lastOpenCode_ = code;
  StartFromMemory(what + ": " + Message(db_, code));
}

bool SqliteStore::MoveAside() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(path_, ec) || !fs::is_regular_file(path_, ec)) return false;
  std::string target = path_ + SetAsideSuffix;
  for (int n = 1; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n)
    target = path_ + SetAsideSuffix + "-" + std::to_string(n);
  fs::rename(path_, target, ec);
  if (ec) {
    Ctx().log.Error("Store: cannot move " + path_ + " aside: " + ec.message());
    return false;
  }
  // The journal files go with it under matching names, so the pair can be opened as one later;
  // left behind, they would be read into the fresh database.
  for (const char* side : {"-wal", "-shm"}) {
    if (!fs::exists(path_ + side, ec)) continue;
    fs::rename(path_ + side, target + side, ec);
    if (ec) {
      Ctx().log.Error("Store: cannot move " + path_ + side + " aside: " + ec.message());
      fs::remove(path_ + side, ec);
    }
  }
  setAside_ = target;
  return true;
}

bool SqliteStore::ForeignJournal() const {
  std::error_code ec;
  if (!std::filesystem::exists(path_ + "-wal", ec) || std::filesystem::file_size(path_ + "-wal", ec) == 0) return false;
  std::set<std::string> file, withLog;
  if (!TablesOf(UriOf(path_, "?immutable=1"), file) || !file.count("kv")) return false;
  if (!TablesOf(UriOf(path_, "?mode=ro"), withLog)) return false;  // the open below tells
  return !withLog.count("kv");
}

bool SqliteStore::MoveJournalAside() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(path_ + "-wal", ec)) return false;
  for (const char* side : {"-wal", "-shm"}) {
    const std::string from = path_ + side;
    if (!fs::exists(from, ec)) continue;
    std::string target = from + SetAsideSuffix;
    for (int n = 1; fs::exists(target, ec); ++n) target = from + SetAsideSuffix + "-" + std::to_string(n);
    fs::rename(from, target, ec);
    if (ec) {
      Ctx().log.Error("Store: cannot move " + from + " aside: " + ec.message());
      return false;
    }
  }
  return true;
}

// ---- reads: from memory ----

int SqliteStore::GetInt(const std::string& key, int defaultValue) const {
  auto it = cache_.find(key);
  return it != cache_.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : defaultValue;
}

float SqliteStore::GetFloat(const std::string& key, float defaultValue) const {
  auto it = cache_.find(key);
  return it != cache_.end() && std::holds_alternative<float>(it->second) ? std::get<float>(it->second) : defaultValue;
}

std::string SqliteStore::GetString(const std::string& key, const std::string& defaultValue) const {
  auto it = cache_.find(key);
  return it != cache_.end() && std::holds_alternative<std::string>(it->second) ? std::get<std::string>(it->second)
                                                                                : defaultValue;
}

// ---- writes: only changes, through to the file ----

int SqliteStore::Step(sqlite3_stmt* st) {
  int rc = SQLITE_OK;
  // Each attempt waits up to the busy timeout for another copy's write to finish.
  for (int attempt = 0; attempt < WriteAttempts; ++attempt) {
    rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (!IsBusy(rc)) break;
  }
  sqlite3_clear_bindings(st);
  return rc;
}

bool SqliteStore::WriteRow(const std::string& key, const StoreValue& value) {
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(upsert_, 2, static_cast<int>(value.index()));
  if (const int* i = std::get_if<int>(&value)) {
    sqlite3_bind_int64(upsert_, 3, *i);
  } else if (const float* f = std::get_if<float>(&value)) {
    sqlite3_bind_double(upsert_, 3, *f);
  } else {
    const std::string& s = std::get<std::string>(value);
    sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  // Outside an explicit transaction every statement commits on its own: the value is on disk
  // (WAL, fully synced) when step returns.
  const int rc = Step(upsert_);
  if (rc == SQLITE_DONE) return true;
  Failed("cannot write \"" + key + "\"", rc);
  return false;
}

bool SqliteStore::DeleteRow(const std::string& key) {
  sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const int rc = Step(delete_);
  if (rc == SQLITE_DONE) return true;
  Failed("cannot delete \"" + key + "\"", rc);
  return false;
}

bool SqliteStore::RetryDue() const { return !path_.empty() && std::chrono::steady_clock::now() >= nextRetry_; }

void SqliteStore::Persist(const std::string& key) {
  const auto it = cache_.find(key);
  const bool present = it != cache_.end();
  if (db_) {
    if (present ? WriteRow(key, it->second) : DeleteRow(key)) return;
  }
  pending_[key] = present;
  if (RetryDue()) RetryNow();
}

void SqliteStore::Write(const std::string& key, const StoreValue& value) {
  auto it = cache_.find(key);
  if (it != cache_.end() && it->second == value) return;  // unchanged: nothing to write
  cache_[key] = value;
  Persist(key);
}

void SqliteStore::DeleteKey(const std::string& key) {
  if (cache_.erase(key) == 0) return;
  Persist(key);
}

void SqliteStore::DeleteAll() {
  cache_.clear();
  pending_.clear();
  if (db_) {
    const int rc = Step(deleteAll_);
    if (rc == SQLITE_DONE) return;
    Failed("cannot clear", rc);
  }
  pendingClear_ = true;
}

bool SqliteStore::FlushPending() {
  if (!db_) return false;
  if (pending_.empty() && !pendingClear_) return true;
  int rc = SQLITE_OK;
  for (int attempt = 0; attempt < WriteAttempts; ++attempt) {
    rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (!IsBusy(rc)) break;
  }
  if (rc != SQLITE_OK) {
    Failed("cannot save the changes kept in memory", rc);
    return false;
  }
  auto undo = [&](const std::string& what, int code) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    Failed(what, code);
    return false;
  };
  if (pendingClear_ && (rc = sqlite3_step(deleteAll_), sqlite3_reset(deleteAll_), rc) != SQLITE_DONE)
    return undo("cannot clear", rc);
  for (const auto& [key, present] : pending_) {
    sqlite3_stmt* st = present ? upsert_ : delete_;
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (present) {
      const StoreValue& value = cache_.at(key);
      sqlite3_bind_int(st, 2, static_cast<int>(value.index()));
      if (const int* i = std::get_if<int>(&value))
        sqlite3_bind_int64(st, 3, *i);
      else if (const float* f = std::get_if<float>(&value))
        sqlite3_bind_double(st, 3, *f);
      else
        sqlite3_bind_text(st, 3, std::get<std::string>(value).data(), static_cast<int>(std::get<std::string>(value).size()),
                          SQLITE_TRANSIENT);
    }
    rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE) return undo("cannot write \"" + key + "\"", rc);
  }
  rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return undo("cannot save the changes kept in memory", rc);
  Ctx().log.Info("Store: " + path_ + " can be written again; " + std::to_string(pending_.size()) +
                 " changes kept in memory were saved");
  pending_.clear();
  pendingClear_ = false;
  return true;
}

void SqliteStore::SetBusyTimeout(int ms) {
  busyTimeoutMs_ = ms;
  if (db_) sqlite3_busy_timeout(db_, ms);
}

bool SqliteStore::RetryNow() {
  if (path_.empty()) return false;
  if (!db_) {
    std::string error;
    if (Open(error) != OpenResult::Ok) {
      // Still not usable: try again later. The player was told already.
      nextRetry_ = std::chrono::steady_clock::now() + RetryInterval;
      return false;
    }
  }
  return FlushPending();
}

// ---- read and write as one step ----

std::optional<StoreValue> SqliteStore::ReadRow(const std::string& key) {
  sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  std::optional<StoreValue> out;
  if (sqlite3_step(select_) == SQLITE_ROW) out = RowValue(select_, 0);
  sqlite3_reset(select_);
  sqlite3_clear_bindings(select_);
  return out;
}

namespace {

template <class T>
T As(const std::optional<StoreValue>& v, const T& fallback) {
  return v && std::holds_alternative<T>(*v) ? std::get<T>(*v) : fallback;
}

}  // namespace

StoreValue SqliteStore::UpdateValue(const std::string& key,
                                    const std::function<StoreValue(const std::optional<StoreValue>&)>& merge) {
  if (!db_ && RetryDue()) RetryNow();
  if (db_) {
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < WriteAttempts; ++attempt) {
      rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      if (!IsBusy(rc)) break;
    }
    if (rc != SQLITE_OK) {
      Failed("cannot write \"" + key + "\"", rc);
    } else {
      const StoreValue next = merge(ReadRow(key));
      // Inside the transaction the write commits with COMMIT; a failed one closed the file.
      if (WriteRow(key, next)) {
        rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
          cache_[key] = next;
          return next;
        }
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        Failed("cannot write \"" + key + "\"", rc);
      }
    }
  }
  // The file cannot be used: merge with what this session knows; saved with the other changes.
  const auto it = cache_.find(key);
  const StoreValue next = merge(it == cache_.end() ? std::nullopt : std::optional<StoreValue>(it->second));
  Write(key, next);
  return next;
}

std::string SqliteStore::UpdateString(const std::string& key,
                                      const std::function<std::string(const std::string&)>& merge) {
  return std::get<std::string>(
      UpdateValue(key, [&](const std::optional<StoreValue>& v) { return StoreValue(merge(As<std::string>(v, ""))); }));
}

int SqliteStore::UpdateInt(const std::string& key, int defaultValue, const std::function<int(int)>& merge) {
  return std::get<int>(
      UpdateValue(key, [&](const std::optional<StoreValue>& v) { return StoreValue(merge(As<int>(v, defaultValue))); }));
}

}  // namespace engine
