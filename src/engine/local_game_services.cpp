// Local leaderboards on SQLite, with bound parameters throughout.
#include "engine/local_game_services.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "engine/context.h"
#include "engine/sqlite_store.h"

namespace engine {

namespace {

// Prepared statement that finalises itself.
struct Statement {
  sqlite3_stmt* st = nullptr;
  Statement(sqlite3* db, const char* sql) {
    // A failed prepare leaves the handle null, which the bool conversion reports, so a caller can
    // test the statement before binding or stepping it.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) st = nullptr;
  }
  // sqlite3_finalize accepts null, so a failed prepare needs no special case. Finalising at the
  // end of the block matters because sqlite3_close refuses a connection that still has open
  // statements.
  ~Statement() { sqlite3_finalize(st); }
  // A copy would finalise the same handle a second time.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return st != nullptr; }
};

void LogError(sqlite3* db, const std::string& what) {
  // sqlite3_errmsg tells of the latest failure on the connection, so call this before any other
  // SQLite call on it.
  Ctx().log.Error("Leaderboards: " + what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

}  // namespace

// Nothing is thrown on a database failure: db_ stays null, and sign-in, posting and loading each
// check it.
LocalGameServices::LocalGameServices(std::string databasePath, std::string playerName)
    : path_(std::move(databasePath)), player_(playerName.empty() ? SystemUserName() : std::move(playerName)) {
  const std::string target = path_.empty() ? ":memory:" : path_;
  if (sqlite3_open_v2(target.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // A failed open usually still hands back a connection that holds the error text, so the
    // message is read first and the handle closed after.
    LogError(db_, "cannot open " + target);
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  // Another connection may hold a lock on the same file. SQLite then retries for up to 500 ms
  // before the statement fails as busy.
  sqlite3_busy_timeout(db_, 500);
  // IF NOT EXISTS keeps the scores of earlier runs. The index on board and value serves both the
  // filter by board and the order by value.
  if (!Exec("CREATE TABLE IF NOT EXISTS leaderboard_scores ("
            "board TEXT NOT NULL, player TEXT NOT NULL, value INTEGER NOT NULL)") ||
      !Exec("CREATE INDEX IF NOT EXISTS leaderboard_scores_board ON leaderboard_scores (board, value)")) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

LocalGameServices::~LocalGameServices() {
  if (db_) sqlite3_close(db_);
}

std::string LocalGameServices::DefaultDatabasePath() {
  const std::string dir = ResolveDataDir();
  // An empty path passed on to the constructor selects the in-memory database.
  if (dir.empty()) return "";
  return (std::filesystem::path(dir) / SqliteStore::FileName).string();
}

std::string LocalGameServices::SystemUserName() {
  // The first variable with a non-empty value wins: with USER empty and LOGNAME set to "ana", the
  // name is "ana".
  for (const char* var : {"USER", "LOGNAME", "USERNAME"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return "Player";
}

bool LocalGameServices::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  // SQLite allocates the message and may leave it null; it must go back through sqlite3_free,
  // which accepts null.
  Ctx().log.Error(std::string("Leaderboards: ") + (message ? message : "statement failed"));
  sqlite3_free(message);
  return false;
}

// The callback runs before this returns, and a null one is allowed.
void LocalGameServices::Authenticate(std::function<void(bool)> done) {
  signedIn_ = db_ != nullptr && !player_.empty();
  if (done) done(signedIn_);
}

// Without a sign-in, or with an empty board name, nothing is written or logged and the callback
// gets false.
void LocalGameServices::ReportScore(long long score, const std::string& board, std::function<void(bool)> done) {
  bool ok = false;
  if (signedIn_ && db_ && !board.empty()) {
    Statement insert(db_, "INSERT INTO leaderboard_scores (board, player, value) VALUES (?1, ?2, ?3)");
    // Only the best ten of a board are kept; equal scores keep the earlier one first.
    Statement trim(db_,
                   "DELETE FROM leaderboard_scores WHERE board = ?1 AND rowid NOT IN ("
                   "SELECT rowid FROM leaderboard_scores WHERE board = ?1 ORDER BY value DESC, rowid ASC LIMIT ?2)");
    // Both statements are prepared before either runs, so a failed prepare leaves the table as it
    // was.
    if (insert && trim) {
      // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy of the text.
      sqlite3_bind_text(insert.st, 1, board.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert.st, 2, player_.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert.st, 3, score);
      sqlite3_bind_text(trim.st, 1, board.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(trim.st, 2, KeptScores);
      // The insert must run first so that the trim ranks the new row too. If a board holds ten
      // scores down to 20, posting 10 adds an eleventh row that the trim deletes at once, and the
      // answer is still true.
      ok = sqlite3_step(insert.st) == SQLITE_DONE && sqlite3_step(trim.st) == SQLITE_DONE;
    }
    if (!ok) LogError(db_, "cannot post a score to " + board);
  }
  if (done) done(ok);
}

// Reading needs only an open database, not a sign-in.
void LocalGameServices::LoadScores(const std::string& board, std::function<void(std::vector<LeaderboardScore>)> done) {
  std::vector<LeaderboardScore> scores;
  if (db_) {
    Statement select(db_,
                     "SELECT player, value FROM leaderboard_scores WHERE board = ?1 "
                     "ORDER BY value DESC, rowid ASC LIMIT ?2");
    if (select) {
      sqlite3_bind_text(select.st, 1, board.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(select.st, 2, KeptScores);
      // Declared outside the loop so that the code after it can tell the end of the rows from a
      // read error.
      int rc;
      while ((rc = sqlite3_step(select.st)) == SQLITE_ROW) {
        LeaderboardScore s;
        const unsigned char* name = sqlite3_column_text(select.st, 0);
        // The column's text is valid only until the next step, so it is copied here.
        s.userId = name ? reinterpret_cast<const char*>(name) : "";
        s.value = sqlite3_column_int64(select.st, 1);
        // The size before the push gives ranks from 1: the first row gets 1, the tenth 10.
        s.rank = static_cast<int>(scores.size()) + 1;
        scores.push_back(std::move(s));
      }
      if (rc != SQLITE_DONE) {
        LogError(db_, "cannot read the scores of " + board);
        // A read that breaks off midway yields an empty list rather than part of a board.
        scores.clear();
      }
    } else {
      LogError(db_, "cannot read the scores of " + board);
    }
  }
  if (done) done(std::move(scores));
}

}  // namespace engine
