// The SQLite store: values and their types survive a reopen and a kill, broken files are set aside.
#include "engine/sqlite_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/context.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Returns the file's exact bytes; binary mode leaves zeros and line ends alone. A file that cannot
// be opened gives an empty string, so comparing it with expected content fails instead of
// throwing.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets its own temporary folder, so the database, its journal files and anything set
// aside beside it are removed together and cannot reach another test.
struct SqliteStoreTest : ::testing::Test {
  ScopedTestContext ctx;
  fs::path dir;
  fs::path db;

  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/corefall-store-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // This is a path and nothing more: no file exists until a store opens it or WriteFile fills
    // it.
    db = dir / SqliteStore::FileName;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Replaces the whole content. The stream closes on return, so a store opened next sees all the
  // bytes.
  void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
};

TEST_F(SqliteStoreTest, ValuesKeepTheirTypesAcrossAReopen) {
  // `again` opens the file below while `s` still has it, which counts as a second copy.
  ExpectLoggedErrors("another running copy of the game uses");
  // Keys that would change the statement if they were pasted into SQL.
  const std::string nasty = "x'); DROP TABLE kv; --";
  {
    SqliteStore s(db.string());
    ASSERT_TRUE(s.persistent());
    s.SetInt("energy", 7);
    s.SetInt("min", std::numeric_limits<int>::min());
    s.SetFloat("volume", 0.3f);
    s.SetString("completedLevels", "[{\"id\":1}]");
    // The explicit length keeps the zero byte: 3 + 1 + 6 = 10 characters. Without it the string
    // would end at "nul".
    s.SetString(nasty, std::string("nul\0inside", 10));
    s.SetString("empty", "");
    s.SetInt("gone", 1);
    s.DeleteKey("gone");
    s.SetInt("energy", 8);  // overwrite
    // Overwriting replaces the type along with the value: GetInt on this key must later give its
    // default, not the old 1.
    s.SetInt("retyped", 1);
    s.SetString("retyped", "now text");
  }
  SqliteStore s(db.string());
  ASSERT_TRUE(s.persistent());
  EXPECT_EQ(s.GetInt("energy"), 8);
  EXPECT_EQ(s.GetInt("min"), std::numeric_limits<int>::min());
  // Exact equality is intended: a float widened to a double and narrowed again is unchanged, so
  // storing it must not round.
  EXPECT_EQ(s.GetFloat("volume"), 0.3f);
  EXPECT_EQ(s.GetString("completedLevels"), "[{\"id\":1}]");
  EXPECT_EQ(s.GetString(nasty), std::string("nul\0inside", 10));
  // An empty string is a stored value, distinct from a missing key, so the default must not
  // replace it.
  EXPECT_TRUE(s.HasKey("empty"));
  EXPECT_EQ(s.GetString("empty", "default"), "");
  EXPECT_FALSE(s.HasKey("gone"));
  EXPECT_EQ(s.GetInt("gone", -5), -5);
  EXPECT_EQ(s.GetString("retyped"), "now text");

  // Read as another type: the default, as in the memory store.
  EXPECT_EQ(s.GetFloat("energy", 2.5f), 2.5f);
  EXPECT_EQ(s.GetString("energy", "d"), "d");
  EXPECT_EQ(s.GetInt("volume", 4), 4);
  EXPECT_EQ(s.GetInt("completedLevels", 9), 9);
  EXPECT_EQ(s.GetInt("retyped", 3), 3);

  s.DeleteAll();
  EXPECT_FALSE(s.HasKey("energy"));
  // Checked before `again` opens, because that open may log the message allowed at the top.
  EXPECT_TRUE(ctx->log.Lines().empty());
  EXPECT_TRUE(ctx->notices.All().empty());
  // Reads the file afresh, so DeleteAll must have reached the file and not just the memory of `s`.
  SqliteStore again(db.string());
  EXPECT_FALSE(again.HasKey("volume"));
}

TEST_F(SqliteStoreTest, DatabaseIsInWalModeWithFullSync) {
  SqliteStore s(db.string());
  s.SetInt("k", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // WAL mode is recorded in the database file, so an unrelated connection reports it too.
  ASSERT_EQ(sqlite3_prepare_v2(other, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  // A second connection sees the committed value while the first is still open.
  ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT value FROM kv WHERE key = 'k'", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 1);
  sqlite3_finalize(st);
  sqlite3_close(other);
}

TEST_F(SqliteStoreTest, BrokenFileIsSetAsideAndAFreshOneStarts) {
  // `third` opens the path while `reopened` is still alive.
  ExpectLoggedErrors("another running copy of the game uses");
  ExpectLoggedErrors("is damaged or not a database");
  ExpectLoggedErrors("Store: the unusable database was moved");
  const std::string garbage = "this is not a database, it is a saved game someone may want back";
  WriteFile(db, garbage);
  {
    SqliteStore s(db.string());
    ASSERT_TRUE(s.persistent());
    EXPECT_EQ(s.setAsidePath(), db.string() + ".broken");
    EXPECT_EQ(ReadAll(s.setAsidePath()), garbage);  // nothing lost
    EXPECT_TRUE(ctx->log.Contains("Store: the database " + db.string() + " is damaged or not a database"));
    EXPECT_TRUE(ctx->log.Contains("moved to " + db.string() + ".broken"));
    EXPECT_EQ(s.GetInt("energy", 5), 5);
    s.SetInt("energy", 2);
  }
  SqliteStore reopened(db.string());
  EXPECT_TRUE(reopened.setAsidePath().empty());
  EXPECT_EQ(reopened.GetInt("energy"), 2);

  // A second broken file does not overwrite the first one set aside.
  WriteFile(db, "broken again");
  SqliteStore third(db.string());
  EXPECT_EQ(third.setAsidePath(), db.string() + ".broken-1");
  EXPECT_EQ(ReadAll(db.string() + ".broken"), garbage);
  EXPECT_EQ(ReadAll(db.string() + ".broken-1"), "broken again");
}

TEST_F(SqliteStoreTest, DamagedPagesAreFoundAtOpen) {
  ExpectLoggedErrors("is damaged or not a database");
  ExpectLoggedErrors("Store: the unusable database was moved");
  {
    SqliteStore s(db.string());
    // 400 values of 200 bytes are 80,000 bytes, well above the 32,768 the size check below asks
    // for.
    for (int i = 0; i < 400; ++i) s.SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
  }  // closing checkpoints the journal into the file
  const auto size = fs::file_size(db);
  ASSERT_GT(size, 8 * 4096u);
  {
    // Opening for both reading and writing keeps the existing content; output alone would truncate
    // the file.
    std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
    // The middle is far from the header on the first page, so the file still looks like a database
    // and the damage shows only when its pages are checked. With more than eight pages, 4096 bytes
    // from here stay inside the file and its size does not change.
    f.seekp(static_cast<std::streamoff>(size / 2));
    const std::string junk(4096, '\x5a');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  SqliteStore s(db.string());
  EXPECT_TRUE(s.persistent());
  EXPECT_FALSE(s.setAsidePath().empty());
  EXPECT_EQ(fs::file_size(s.setAsidePath()), size);
  // The fresh database starts empty; rows from undamaged pages are not carried over.
  EXPECT_FALSE(s.HasKey("key1"));
}

TEST_F(SqliteStoreTest, UnusablePlaceFallsBackToMemory) {
  ExpectLoggedErrors("Store: cannot save to");
  ExpectLoggedErrors("kept in memory for this session only");
  for (const std::string& path : {(dir / "no" / "such" / "folder" / "x.db").string(), dir.string(), std::string()}) {
    SCOPED_TRACE(path);
    // Each path must produce its own messages, not pass on those of the one before.
    ctx->log.Clear();
    SqliteStore s(path);
    EXPECT_FALSE(s.persistent());
    EXPECT_TRUE(ctx->log.Contains("kept in memory")) << ctx->log.Lines().back().text;
    if (!path.empty()) {
      EXPECT_TRUE(ctx->log.Contains(path));
    }
    s.SetInt("a", 3);
    s.SetFloat("b", 1.5f);
    EXPECT_EQ(s.GetInt("a"), 3);
    EXPECT_EQ(s.GetFloat("b"), 1.5f);
    EXPECT_EQ(s.GetString("a", "d"), "d");
    s.DeleteKey("a");
    EXPECT_FALSE(s.HasKey("a"));
  }
  EXPECT_TRUE(fs::is_directory(dir));  // a folder in the way is never moved
}

TEST_F(SqliteStoreTest, WriteFollowedByKillIsReadableAfterwards) {
  // The store is opened inside the child, since an SQLite connection must not be carried across a
  // fork.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SqliteStore s(db.string());
    s.SetInt("energy", 3);
    s.SetString("completedLevels", "[1,2]");
    // SIGKILL cannot be caught, so no destructor runs and nothing is closed or checkpointed: the
    // values must already be committed.
    raise(SIGKILL);
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(WTERMSIG(status), SIGKILL);
  SqliteStore s(db.string());
  EXPECT_TRUE(s.setAsidePath().empty());
  EXPECT_EQ(s.GetInt("energy"), 3);
  EXPECT_EQ(s.GetString("completedLevels"), "[1,2]");
}

TEST_F(SqliteStoreTest, KillInTheMiddleOfWritesKeepsTheLastCommittedValue) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    SqliteStore s(db.string());
    for (int i = 1;; ++i) {
      s.SetInt("counter", i);
      s.SetString("text", std::to_string(i));
      // Told only once both writes have returned.
      if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
    }
  }
  // The parent's copy of the write end must go, or the read loop after the kill would never see
  // end of file and would hang.
  close(fds[1]);
  int last = 0, n = 0;
  while (last < 50 && read(fds[0], &n, sizeof n) == sizeof n) last = n;
  kill(child, SIGKILL);
  while (read(fds[0], &n, sizeof n) == sizeof n) last = n;  // whatever it reported before dying
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  SqliteStore s(db.string());
  EXPECT_TRUE(s.setAsidePath().empty());
  const int counter = s.GetInt("counter");
  // The kill may land after a counter is committed but before it is reported: with 50 as the last
  // report, the file may hold 50 or 51.
  EXPECT_GE(counter, last);
  EXPECT_LE(counter, last + 1);
  const int text = std::atoi(s.GetString("text").c_str());
  // The counter is written first, so a kill between the two writes leaves the text one behind,
  // such as 51 and "50".
  EXPECT_TRUE(text == counter || text == counter - 1) << text << " vs " << counter;
}

TEST_F(SqliteStoreTest, AWriteWaitsForAnotherCopysLockAndGoesThrough) {
  ExpectLoggedErrors("another running copy of the game uses");
  SqliteStore s(db.string());
  s.SetInt("energy", 4);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  // Holds the write lock from a separate connection, as another copy of the game would.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  s.SetInt("energy", 5);  // waits for the lock, well within the busy timeout
  // The thread uses `other`, so it must finish before that connection is closed.
  release.join();
  sqlite3_close(other);
  EXPECT_TRUE(s.persistent());
  EXPECT_TRUE(ctx->log.Lines().empty());
  SqliteStore reopened(db.string());
  EXPECT_EQ(reopened.GetInt("energy"), 5);
}

TEST_F(SqliteStoreTest, ALockHeldPastPatienceKeepsTheChangeUntilItCanBeWritten) {
  ExpectLoggedErrors("another running copy of the game uses");
  ExpectLoggedErrors("Store: cannot save to");
  SqliteStore s(db.string());
  // With three attempts, the blocked write gives up after roughly 60 ms instead of 12 seconds.
  s.SetBusyTimeout(20);
  s.SetInt("energy", 4);
  s.SetString("name", "kept");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  s.SetInt("energy", 5);
  EXPECT_FALSE(s.persistent());
  EXPECT_EQ(s.pendingChanges(), 1u);
  EXPECT_TRUE(ctx->log.Contains("cannot write \"energy\""));
  ASSERT_EQ(ctx->notices.All().size(), 1u);
  EXPECT_NE(ctx->notices.All()[0].find("another copy of the game keeps the save file busy"), std::string::npos);
  EXPECT_EQ(s.GetInt("energy"), 5);
  EXPECT_EQ(s.GetString("name"), "kept");  // what was stored before is still there
  EXPECT_EQ(s.GetFloat("energy", 1.5f), 1.5f);
  EXPECT_FALSE(s.RetryNow());  // still held
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // An ordinary write would not try the file again until RetryInterval, 60 seconds, had passed.
  ASSERT_TRUE(s.RetryNow());
  EXPECT_TRUE(s.persistent());
  EXPECT_EQ(s.pendingChanges(), 0u);
  SqliteStore reopened(db.string());
  EXPECT_EQ(reopened.GetInt("energy"), 5);
  EXPECT_EQ(reopened.GetString("name"), "kept");
}

TEST_F(SqliteStoreTest, OpenInDataDirUsesTheOverride) {
  const char* old = std::getenv("COREFALL_DATA_DIR");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  // The "data" folder does not exist yet, so opening the store has to create it.
  setenv("COREFALL_DATA_DIR", (dir / "data").c_str(), 1);
  {
    auto s = SqliteStore::OpenInDataDir();
    s->SetInt("k", 4);
    EXPECT_EQ(s->path(), (dir / "data" / SqliteStore::FileName).string());
  }
  EXPECT_TRUE(fs::exists(dir / "data" / SqliteStore::FileName));
  // An unset variable is put back as unset, not as an empty string.
  if (old)
    setenv("COREFALL_DATA_DIR", saved.c_str(), 1);
  else
    unsetenv("COREFALL_DATA_DIR");
}

}  // namespace
}  // namespace engine
