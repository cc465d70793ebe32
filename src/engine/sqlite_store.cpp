// The SQLite key-value store: one table of typed values, prepared statements, WAL with full sync.
#include "engine/sqlite_store.h"

#include <sqlite3.h>

#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/context.h"

namespace engine {

namespace {

constexpr const char* SetAsideSuffix = ".broken";

// Codes that say the file is there but will not serve: worth moving it aside for a fresh one.
// A lock held by another process is not among them: that file is healthy and in use.
bool FileIsUnusable(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
      return false;
    default:
      return true;
  }
}

std::string Message(sqlite3* db, int code) {
  std::string m = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return m + " (code " + std::to_string(code) + ")";
}

}  // namespace

SqliteStore::SqliteStore(std::string path) : path_(std::move(path)) {
  if (path_.empty()) {
    Ctx().log.Error("Store: no data folder; settings and progress are kept in memory for this session only");
    return;
  }
  std::string error;
  if (Open(error)) return;
  Ctx().log.Error("Store: cannot use the database " + path_ + ": " + error);
  if (!MoveAside()) {
    Ctx().log.Error("Store: settings and progress are kept in memory for this session only");
    return;
  }
  Ctx().log.Error("Store: the unusable database was moved to " + setAside_ + "; starting a fresh one");
  if (!Open(error)) {
    Ctx().log.Error("Store: cannot create a fresh database " + path_ + ": " + error +
                    "; settings and progress are kept in memory for this session only");
  }
}

SqliteStore::~SqliteStore() { Close(); }

std::unique_ptr<SqliteStore> SqliteStore::OpenInDataDir() {
  const std::string dir = ResolveDataDir();
  if (dir.empty()) return std::make_unique<SqliteStore>("");
  return std::make_unique<SqliteStore>((std::filesystem::path(dir) / FileName).string());
}

bool SqliteStore::Open(std::string& error) {
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](int code, std::string what) {
    error = what + ": " + Message(db_, code);
    lastOpenCode_ = code;
    Close();
    return false;
  };
  if (rc != SQLITE_OK) return fail(rc, "open");
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 500);

  // journal_mode answers with the mode it ended up in: anything but WAL means it did not take.
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  std::string mode = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return fail(rc, "journal mode");
  if (mode != "wal") return fail(SQLITE_ERROR, "journal mode is " + mode);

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
  return true;
}

void SqliteStore::Close() {
  for (sqlite3_stmt** s : {&select_, &upsert_, &delete_, &deleteAll_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool SqliteStore::MoveAside() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!FileIsUnusable(lastOpenCode_)) return false;
  if (!fs::exists(path_, ec) || fs::is_directory(path_, ec)) return false;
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

bool SqliteStore::Read(const std::string& key, Kind kind, StoreValue& out) const {
  sqlite3_reset(select_);
  sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(select_);
  bool found = false;
  if (rc == SQLITE_ROW && sqlite3_column_int(select_, 0) == static_cast<int>(kind)) {
    const int type = sqlite3_column_type(select_, 1);
    switch (kind) {
      case Kind::Int:
        if (type == SQLITE_INTEGER) {
          const sqlite3_int64 v = sqlite3_column_int64(select_, 1);
          if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
            out = static_cast<int>(v);
            found = true;
          }
        }
        break;
      case Kind::Float:
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
          out = static_cast<float>(sqlite3_column_double(select_, 1));
          found = true;
        }
        break;
      case Kind::String:
        if (type == SQLITE_TEXT) {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 1));
          out = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(select_, 1)));
          found = true;
        }
        break;
    }
  } else if (rc != SQLITE_ROW && rc != SQLITE_DONE && !readErrorLogged_) {
    readErrorLogged_ = true;
    Ctx().log.Error("Store: cannot read \"" + key + "\" from " + path_ + ": " + Message(db_, rc));
  }
  sqlite3_reset(select_);
  sqlite3_clear_bindings(select_);
  return found;
}

int SqliteStore::GetInt(const std::string& key, int defaultValue) const {
  if (!db_) return memory_.GetInt(key, defaultValue);
  StoreValue v;
  return Read(key, Kind::Int, v) ? std::get<int>(v) : defaultValue;
}

float SqliteStore::GetFloat(const std::string& key, float defaultValue) const {
  if (!db_) return memory_.GetFloat(key, defaultValue);
  StoreValue v;
  return Read(key, Kind::Float, v) ? std::get<float>(v) : defaultValue;
}

std::string SqliteStore::GetString(const std::string& key, const std::string& defaultValue) const {
  if (!db_) return memory_.GetString(key, defaultValue);
  StoreValue v;
  return Read(key, Kind::String, v) ? std::get<std::string>(v) : defaultValue;
}

bool SqliteStore::HasKey(const std::string& key) const {
  if (!db_) return memory_.HasKey(key);
  sqlite3_reset(select_);
  sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const bool found = sqlite3_step(select_) == SQLITE_ROW;
  sqlite3_reset(select_);
  sqlite3_clear_bindings(select_);
  return found;
}

void SqliteStore::SetInt(const std::string& key, int value) { Write(key, value); }
void SqliteStore::SetFloat(const std::string& key, float value) { Write(key, value); }
void SqliteStore::SetString(const std::string& key, const std::string& value) { Write(key, value); }

void SqliteStore::Write(const std::string& key, const StoreValue& value) {
  auto toMemory = [&] {
    if (const int* i = std::get_if<int>(&value))
      memory_.SetInt(key, *i);
    else if (const float* f = std::get_if<float>(&value))
      memory_.SetFloat(key, *f);
    else
      memory_.SetString(key, std::get<std::string>(value));
  };
  if (!db_) return toMemory();
  sqlite3_reset(upsert_);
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
  const int rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  if (rc == SQLITE_DONE) return;
  Degrade("cannot write \"" + key + "\": " + Message(db_, rc));
  toMemory();
}

void SqliteStore::DeleteKey(const std::string& key) {
  if (!db_) return memory_.DeleteKey(key);
  sqlite3_reset(delete_);
  sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(delete_);
  sqlite3_reset(delete_);
  sqlite3_clear_bindings(delete_);
  if (rc == SQLITE_DONE) return;
  Degrade("cannot delete \"" + key + "\": " + Message(db_, rc));
  memory_.DeleteKey(key);
}

void SqliteStore::DeleteAll() {
  if (!db_) return memory_.DeleteAll();
  const int rc = sqlite3_step(deleteAll_);
  sqlite3_reset(deleteAll_);
  if (rc == SQLITE_DONE) return;
  Degrade("cannot clear: " + Message(db_, rc));
  memory_.DeleteAll();
}

void SqliteStore::Degrade(const std::string& what) {
  Ctx().log.Error("Store: " + what + " in " + path_ +
                  "; settings and progress are kept in memory for the rest of this session");
  sqlite3_stmt* all = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM kv", -1, &all, nullptr) == SQLITE_OK) {
    while (sqlite3_step(all) == SQLITE_ROW) {
      const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
      if (!k) continue;
      const std::string key(k, static_cast<size_t>(sqlite3_column_bytes(all, 0)));
      switch (sqlite3_column_int(all, 1)) {
        case static_cast<int>(Kind::Int):
          memory_.SetInt(key, static_cast<int>(sqlite3_column_int64(all, 2)));
          break;
        case static_cast<int>(Kind::Float):
          memory_.SetFloat(key, static_cast<float>(sqlite3_column_double(all, 2)));
          break;
        case static_cast<int>(Kind::String): {
          const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(all, 2));
          memory_.SetString(key, std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(all, 2))));
          break;
        }
        default:
          break;
      }
    }
  }
  sqlite3_finalize(all);
  Close();
}

}  // namespace engine
