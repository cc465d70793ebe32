/*
 * Keeps players, runs, best scores and analytics events in PostgreSQL through a bounded pool of
 * connections. Queries are callbacks given to WithConnection, which borrows a connection with Take
 * and hands it, or just its slot, back with Give, also when the callback throws. The callbacks
 * open their own transactions, and one that ends without a commit is rolled back. Migrate has to
 * come before the other queries on a new database, since it creates their tables. One mutex guards
 * the pool, another the list of known event partitions.
 */
#include "database.h"

#include <algorithm>
#include <ctime>
#include <pqxx/pqxx>

namespace server {

namespace {

// Each statement tolerates what already exists, so Migrate can run it again, but a column changed
// here does not alter an existing table. The order follows the references: players, runs,
// best_scores. The events table stores rows only through its partitions and rejects a day that has
// none.
const char* const Schema = R"sql(
CREATE TABLE IF NOT EXISTS players (
  id          text PRIMARY KEY,
  name        text NOT NULL,
  token_hash  text NOT NULL UNIQUE,
  created_at  timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE IF NOT EXISTS runs (
  id             bigserial PRIMARY KEY,
  journal_hash   text NOT NULL UNIQUE,
  player_id      text NOT NULL REFERENCES players(id),
  leaderboard    text NOT NULL,
  level          integer NOT NULL,
  score          bigint NOT NULL,
  frames         bigint NOT NULL,
  landings       integer NOT NULL,
  ended          text NOT NULL,
  board_hash     text NOT NULL,
  replay_seconds double precision NOT NULL,
  journal        bytea NOT NULL,
  posted_at      timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE IF NOT EXISTS best_scores (
  leaderboard  text NOT NULL,
  player_id    text NOT NULL REFERENCES players(id),
  score        bigint NOT NULL,
  run_id       bigint NOT NULL REFERENCES runs(id),
  PRIMARY KEY (leaderboard, player_id)
);
CREATE INDEX IF NOT EXISTS best_scores_rank ON best_scores (leaderboard, score DESC, run_id);
CREATE TABLE IF NOT EXISTS events (
  day          date NOT NULL,
  received_at  timestamptz NOT NULL DEFAULT now(),
  player_id    text NOT NULL,
  name         text NOT NULL,
  client_time  text NOT NULL,
  fields       jsonb NOT NULL
) PARTITION BY RANGE (day);
CREATE TABLE IF NOT EXISTS event_batches (
  player_id    text NOT NULL,
  batch_id     text NOT NULL,
  events       integer NOT NULL,
  received_at  timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (player_id, batch_id)
);
)sql";

std::string UtcDay(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

}  // namespace

// At least one connection is allowed: with a limit of 0, Take would wait forever.
Database::Database(std::string connection, int connections) : connection_(std::move(connection)), max_(std::max(1, connections)) {}

Database::~Database() = default;

std::unique_ptr<pqxx::connection> Database::Connect() { return std::make_unique<pqxx::connection>(connection_); }

// open_ counts lent and idle connections alike: with a limit of 4 and all 4 lent out, a fifth
// caller waits until Give wakes it.
std::unique_ptr<pqxx::connection> Database::Take() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [&] { return !idle_.empty() || open_ < max_; });
  if (!idle_.empty()) {
    auto c = std::move(idle_.back());
    idle_.pop_back();
    return c;
  }
  // The slot is claimed under the lock, then the slow connect runs outside it, so others can use
  // the pool meanwhile and max_ still holds.
  ++open_;
  lock.unlock();
  try {
    return Connect();
  } catch (...) {
    lock.lock();
    // A failed connect gives its slot back and wakes a waiter; otherwise the pool would shrink for
    // good.
    --open_;
    available_.notify_one();
    throw;
  }
}

// A null or closed connection frees its slot instead of joining the idle list; either way one
// waiter can go on.
void Database::Give(std::unique_ptr<pqxx::connection> c) {
  std::lock_guard lock(mutex_);
  if (c && c->is_open())
    idle_.push_back(std::move(c));
  else
    --open_;
  available_.notify_one();
}

template <class F>
auto Database::WithConnection(F&& f) {
  auto c = Take();
  try {
    // A void result can't be held in a variable, hence two branches. The callback's transaction
    // has ended before Give, so the next borrower can begin its own.
    if constexpr (std::is_void_v<decltype(f(*c))>) {
      f(*c);
      Give(std::move(c));
    } else {
      auto result = f(*c);
      Give(std::move(c));
      return result;
    }
  } catch (const pqxx::broken_connection&) {
    // A lost connection is not given back: the next request opens a fresh one.
    Give(nullptr);
    throw;
  } catch (...) {
    Give(std::move(c));
    throw;
  }
}

void Database::Migrate() {
  WithConnection([&](pqxx::connection& c) {
    pqxx::work w(c);
    w.exec("SELECT pg_advisory_xact_lock(7137001)");  // two servers starting at once migrate in turn
    w.exec(Schema);
    w.commit();
    // The partitions come after the commit because each opens its own transaction and a connection
    // carries one at a time. Making tomorrow's as well has it ready when the UTC day changes.
    const std::time_t now = std::time(nullptr);
    EnsureEventPartition(c, UtcDay(now));
    EnsureEventPartition(c, UtcDay(now + 86400));
  });
}

void Database::AddPlayer(const std::string& id, const std::string& name, const std::string& tokenHash) {
  WithConnection([&](pqxx::connection& c) {
    pqxx::work w(c);
    w.exec_params("INSERT INTO players (id, name, token_hash) VALUES ($1, $2, $3)", id, name, tokenHash);
    w.commit();
  });
}

std::optional<std::string> Database::PlayerByTokenHash(const std::string& tokenHash) {
  return WithConnection([&](pqxx::connection& c) -> std::optional<std::string> {
    pqxx::read_transaction w(c);
    const pqxx::result r = w.exec_params("SELECT id FROM players WHERE token_hash = $1", tokenHash);
    if (r.empty()) return std::nullopt;
    return r[0][0].as<std::string>();
  });
}

// A false answer can be outdated by the time the run is added; the unique key used in AddRun
// settles that.
bool Database::JournalKnown(const std::string& journalHash) {
  return WithConnection([&](pqxx::connection& c) {
    pqxx::read_transaction w(c);
    return !w.exec_params("SELECT 1 FROM runs WHERE journal_hash = $1", journalHash).empty();
  });
}

bool Database::AddRun(const std::string& playerId, const std::string& leaderboard, const std::string& journalHash,
                      const std::string& journal, const ReplayOutcome& o, double replaySeconds) {
  return WithConnection([&](pqxx::connection& c) {
    pqxx::work w(c);
    const pqxx::result run = w.exec_params(
        "INSERT INTO runs (journal_hash, player_id, leaderboard, level, score, frames, landings, ended, board_hash,"
        " replay_seconds, journal) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)"
        " ON CONFLICT (journal_hash) DO NOTHING RETURNING id",
        journalHash, playerId, leaderboard, o.level, o.score, o.frames, o.landings, o.ended, o.boardHash, replaySeconds,
        pqxx::binarystring(journal.data(), journal.size()));
    // A journal already stored returns no id, so a repeated post leaves the best score untouched.
    if (run.empty()) return false;
    // Only a strictly higher score replaces the entry: with 500 stored, another 500 keeps the
    // older run and its place among equals, while 501 replaces score and run.
    w.exec_params(
        "INSERT INTO best_scores (leaderboard, player_id, score, run_id) VALUES ($1, $2, $3, $4)"
        " ON CONFLICT (leaderboard, player_id) DO UPDATE SET score = EXCLUDED.score, run_id = EXCLUDED.run_id"
        " WHERE best_scores.score < EXCLUDED.score",
        leaderboard, playerId, o.score, run[0][0].as<long long>());
    w.commit();
    return true;
  });
}

BoardPage Database::Board(const std::string& leaderboard, int top, const std::optional<std::string>& playerId) {
  return WithConnection([&](pqxx::connection& c) {
    pqxx::read_transaction w(c);
    BoardPage page;
    // Equal scores rank by who got there first (the older run).
    const pqxx::result rows = w.exec_params(
        "SELECT p.name, b.score FROM best_scores b JOIN players p ON p.id = b.player_id"
        " WHERE b.leaderboard = $1 ORDER BY b.score DESC, b.run_id LIMIT $2",
        leaderboard, top);
    int rank = 0;
    for (const auto& row : rows) page.top.push_back({++rank, row[0].as<std::string>(), row[1].as<long long>()});
    if (playerId) {
      // Counts the entries ahead by the same order as the list above, so a player below the top
      // gets a matching rank: scores 900, 700 and 700 rank 1, 2 and 3, the older 700 second. A
      // player without a score gets no row.
      const pqxx::result mine = w.exec_params(
          "SELECT p.name, b.score, (SELECT count(*) FROM best_scores o WHERE o.leaderboard = b.leaderboard"
          "   AND (o.score > b.score OR (o.score = b.score AND o.run_id < b.run_id))) + 1"
          " FROM best_scores b JOIN players p ON p.id = b.player_id WHERE b.leaderboard = $1 AND b.player_id = $2",
          leaderboard, *playerId);
      if (!mine.empty())
        page.mine = BoardLine{mine[0][2].as<int>(), mine[0][0].as<std::string>(), mine[0][1].as<long long>()};
    }
    return page;
  });
}

void Database::EnsureEventPartition(pqxx::connection& c, const std::string& day) {
  {
    // Known days skip the database. The lock is not held during the DDL, so two threads may both
    // get past here; the advisory lock and IF NOT EXISTS let the second find the table made.
    std::lock_guard lock(partitionsMutex_);
    if (std::find(partitions_.begin(), partitions_.end(), day) != partitions_.end()) return;
  }
  // DDL takes no parameters: the name and bounds are built from a date this server formatted itself.
  std::string name = "events_" + day;
  std::erase(name, '-');
  pqxx::work w(c);
  w.exec("SELECT pg_advisory_xact_lock(7137002)");
  w.exec("CREATE TABLE IF NOT EXISTS " + name + " PARTITION OF events FOR VALUES FROM ('" + day + "') TO (DATE '" + day +
         "' + 1)");
  w.commit();
  // Noted only after the commit, so a failed creation is tried again next time.
  std::lock_guard lock(partitionsMutex_);
  partitions_.push_back(day);
}

// Returns the number of events stored, 0 for a repeated batch. An empty batchId skips the
// duplicate check, and an empty event list returns before its batch is recorded.
size_t Database::AddEvents(const std::string& playerId, const std::vector<AnalyticsEvent>& events,
                           const std::string& batchId, bool* duplicate) {
  if (duplicate) *duplicate = false;
  if (events.empty()) return 0;
  const std::string day = UtcDay(std::time(nullptr));
  return WithConnection([&](pqxx::connection& c) -> size_t {
    // Without the day's partition the inserts below would fail, and it must be made before w
    // opens, as it needs the connection's one transaction.
    EnsureEventPartition(c, day);
    pqxx::work w(c);
    // The batch's name and its events commit together; the same batch sent at the same moment
    // waits on the key and then finds it taken.
    if (!batchId.empty() &&
        w.exec_params("INSERT INTO event_batches (player_id, batch_id, events) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
                      playerId, batchId, static_cast<int>(events.size()))
                .affected_rows() == 0) {
      if (duplicate) *duplicate = true;
      return 0;
    }
    for (const auto& e : events)
      w.exec_params("INSERT INTO events (day, player_id, name, client_time, fields) VALUES ($1, $2, $3, $4, $5::jsonb)",
                    day, playerId, e.name, e.clientTime, e.values.dump());
    w.commit();
    return events.size();
  });
}

}  // namespace server
