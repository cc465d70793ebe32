// The SQLite store against the faults a phone's storage has: a full disk, read-only places, files
// that cannot be opened, a foreign write-ahead log, damaged files, a second copy of the game.
// Faults are injected by a VFS that wraps the system's one and fails the calls a test names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/context.h"
#include "engine/sqlite_store.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// ---- a VFS that fails on request ----

struct Faults {
  int openMain = SQLITE_OK;     // opening the database file
  int openJournal = SQLITE_OK;  // opening its write-ahead log or rollback journal
  int shmMap = SQLITE_OK;       // mapping the shared-memory index
  int write = SQLITE_OK;        // any write or truncate
  bool mainReadOnly = false;    // the database file opens only for reading
  int syncs = 0;                // sync calls that went through
};
Faults faults;
sqlite3_vfs* systemVfs = nullptr;

struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;
};
sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); }
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  if (faults.write != SQLITE_OK) return faults.write;
  return Real(f)->pMethods->xWrite(Real(f), b, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (faults.write != SQLITE_OK) return faults.write;
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  ++faults.syncs;
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); }
int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
int CheckLock(sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
int Control(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int Device(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
  if (faults.shmMap != SQLITE_OK) return faults.shmMap;
  return Real(f)->pMethods->xShmMap(Real(f), pg, sz, extend, p);
}
int ShmLock(sqlite3_file* f, int o, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), o, n, flags); }
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int del) { return Real(f)->pMethods->xShmUnmap(Real(f), del); }
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return Real(f)->pMethods->xFetch(Real(f), o, n, p); }
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); }

const sqlite3_io_methods FaultMethods = {3,         Close,   Read,     Write,      Truncate,   Sync,
                                         FileSize,  Lock,    Unlock,   CheckLock,  Control,    SectorSize,
                                         Device,    ShmMap,  ShmLock,  ShmBarrier, ShmUnmap,   Fetch,
                                         Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* f = reinterpret_cast<FaultFile*>(file);
  f->base.pMethods = nullptr;
  f->real = reinterpret_cast<sqlite3_file*>(f + 1);
  if ((flags & SQLITE_OPEN_MAIN_DB) && faults.openMain != SQLITE_OK) return faults.openMain;
  if ((flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) && faults.openJournal != SQLITE_OK) return faults.openJournal;
  if ((flags & SQLITE_OPEN_MAIN_DB) && faults.mainReadOnly)
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  const int rc = systemVfs->xOpen(systemVfs, name, f->real, flags, outFlags);
  if (rc == SQLITE_OK && f->real->pMethods) f->base.pMethods = &FaultMethods;
  return rc;
}

sqlite3_vfs faultVfs;

// Installs the VFS as the default for the test's lifetime, with no faults to begin with.
struct FaultVfsTest : ::testing::Test {
  ScopedTestContext ctx;
  fs::path dir, db;

  void SetUp() override {
    systemVfs = sqlite3_vfs_find(nullptr);
    faultVfs = *systemVfs;
    faultVfs.zName = "corefall-faults";
    faultVfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + systemVfs->szOsFile;
    faultVfs.xOpen = Open;
    faultVfs.pNext = nullptr;
    ASSERT_EQ(sqlite3_vfs_register(&faultVfs, 1), SQLITE_OK);
    faults = {};
    char tmpl[] = "/tmp/corefall-faults-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    db = dir / SqliteStore::FileName;
  }
  void TearDown() override {
    faults = {};
    sqlite3_vfs_unregister(&faultVfs);
    sqlite3_vfs_register(systemVfs, 1);
    fs::remove_all(dir);
  }

  static std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A saved game closed normally: everything in the main file.
  void SaveAGame() {
    SqliteStore s(db.string());
    ASSERT_TRUE(s.persistent());
    s.SetInt("maxOpenedLevel", 7);
    s.SetString("completedLevels", "[saved]");
  }
  bool Told(const std::string& fragment) const {
    for (const std::string& n : ctx->notices.All())
      if (n.find(fragment) != std::string::npos) return true;
    return false;
  }
};

// Every failure that says nothing against the file itself: the file stays byte for byte, its
// values are still shown, the player is told once in plain words, changes wait in memory, and
// once the fault is gone the next try writes them.
TEST_F(FaultVfsTest, FailuresOfThePlaceKeepTheFileAndTryAgain) {
  ExpectLoggedErrors("Store: cannot save to");
  struct Case {
    const char* name;
    Faults fault;
    const char* told;
  };
  const Case cases[] = {
      {"disk full at open", {.shmMap = SQLITE_IOERR_SHMSIZE, .write = SQLITE_FULL}, "the disk reports an error"},
      {"disk full on the first write", {.write = SQLITE_FULL}, "the disk is full"},
      {"read-only file", {.mainReadOnly = true}, "read-only"},
      {"read-only folder", {.openJournal = SQLITE_CANTOPEN}, "cannot be opened"},
      {"file cannot be opened", {.openMain = SQLITE_CANTOPEN}, "cannot be opened"},
      {"I/O error at open", {.openMain = SQLITE_IOERR_READ}, "the disk reports an error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    SaveAGame();
    const std::string before = ReadAll(db);
    ctx->log.Clear();
    ctx->notices = {};
    faults = c.fault;
    {
      SqliteStore s(db.string());
      // Whatever could be read is shown (a file that cannot be opened at all shows nothing).
      if (c.fault.openMain == SQLITE_OK) {
        EXPECT_EQ(s.GetInt("maxOpenedLevel"), 7);
      }
      s.SetInt("maxOpenedLevel", 8);  // the change of this session
      EXPECT_FALSE(s.persistent());
      EXPECT_EQ(s.GetInt("maxOpenedLevel"), 8);
      EXPECT_TRUE(s.setAsidePath().empty());
      ASSERT_EQ(ctx->notices.All().size(), 1u);
      EXPECT_TRUE(Told(c.told)) << ctx->notices.All()[0];
      EXPECT_TRUE(Told(db.string()));
      EXPECT_TRUE(ctx->log.Contains("cannot save to " + db.string()));
      // The log names the fault, never SQLite's "no error" of a handle that had none.
      EXPECT_FALSE(ctx->log.Contains("not an error"));
      s.SetInt("energy", 3);  // told once, not again
      EXPECT_EQ(ctx->notices.All().size(), 1u);
      faults = {};
      ASSERT_TRUE(s.RetryNow());
      EXPECT_TRUE(s.persistent());
    }
    EXPECT_FALSE(fs::exists(db.string() + ".broken"));
    SqliteStore reopened(db.string());
    EXPECT_EQ(reopened.GetInt("maxOpenedLevel"), 8);
    EXPECT_EQ(reopened.GetInt("energy"), 3);
    EXPECT_EQ(reopened.GetString("completedLevels"), "[saved]");
  }
}

TEST_F(FaultVfsTest, WhileTheFaultLastsTheFileStaysByteForByte) {
  ExpectLoggedErrors("Store: cannot save to");
  SaveAGame();
  const std::string before = ReadAll(db);
  for (Faults f : {Faults{.write = SQLITE_FULL}, Faults{.mainReadOnly = true}, Faults{.openJournal = SQLITE_CANTOPEN}}) {
    faults = f;
    {
      SqliteStore s(db.string());
      s.SetInt("maxOpenedLevel", 9);
      s.DeleteKey("completedLevels");
      EXPECT_FALSE(s.RetryNow());
    }
    faults = {};
    EXPECT_EQ(ReadAll(db), before);
    EXPECT_FALSE(fs::exists(db.string() + ".broken"));
  }
}

TEST_F(FaultVfsTest, AWriteOnlyWhenAValueChanges) {
  SqliteStore s(db.string());
  s.SetFloat("energyLeft", 5);
  s.SetString("extractionDate", "123");
  const int afterFirst = faults.syncs;
  EXPECT_GT(afterFirst, 0);
  for (int frame = 0; frame < 600; ++frame) {
    s.SetFloat("energyLeft", 5);
    s.SetString("extractionDate", "123");
    EXPECT_EQ(s.GetFloat("energyLeft"), 5);
  }
  EXPECT_EQ(faults.syncs, afterFirst);
  s.SetFloat("energyLeft", 6);
  EXPECT_GT(faults.syncs, afterFirst);
}

// ---- broken files: the only ones set aside ----

TEST_F(FaultVfsTest, NotADatabaseAndDamagedFilesAreSetAside) {
  ExpectLoggedErrors("is damaged or not a database");
  ExpectLoggedErrors("the unusable database was moved");
  {
    std::ofstream(db, std::ios::binary) << "plain text, not a database";
  }
  {
    SqliteStore s(db.string());
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.setAsidePath(), db.string() + ".broken");
    EXPECT_TRUE(Told(db.string() + ".broken"));
  }
  EXPECT_EQ(ReadAll(db.string() + ".broken"), "plain text, not a database");
}

TEST_F(FaultVfsTest, AForeignWriteAheadLogGoesAsideAndTheDatabaseStays) {
  ExpectLoggedErrors("belongs to another database");
  SaveAGame();
  // A much larger database's log: replayed, it would claim pages this file does not have.
  const fs::path other = dir / "other.db";
  sqlite3* big = nullptr;
  ASSERT_EQ(sqlite3_open(other.c_str(), &big), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(big, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t(x);", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  for (int i = 0; i < 200; ++i)
    sqlite3_exec(big, "INSERT INTO t VALUES (randomblob(3000))", nullptr, nullptr, nullptr);
  fs::copy_file(other.string() + "-wal", db.string() + "-wal");
  sqlite3_close(big);

  SqliteStore s(db.string());
  EXPECT_TRUE(s.persistent());
  EXPECT_TRUE(s.setAsidePath().empty());
  EXPECT_EQ(s.GetInt("maxOpenedLevel"), 7);
  EXPECT_TRUE(fs::exists(db.string() + "-wal.broken"));
  EXPECT_FALSE(fs::exists(db.string() + ".broken"));
  EXPECT_TRUE(ctx->log.Contains("is sound and kept"));
}

// ---- two copies of the game ----

TEST_F(FaultVfsTest, ASecondCopyOnTheSameSavesIsTold) {
  ExpectLoggedErrors("another running copy of the game uses");
  SaveAGame();
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  if (child == 0) {
    SqliteStore first(db.string());
    char c = 1;
    if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(2);
    _exit(first.sharedWithAnotherCopy() ? 3 : 0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  {
    SqliteStore second(db.string());
    EXPECT_TRUE(second.sharedWithAnotherCopy());
    EXPECT_TRUE(second.persistent());  // it still saves
    EXPECT_TRUE(Told("Another copy of the game is already running"));
    EXPECT_TRUE(Told(dir.string()));
    second.SetInt("energy", 2);
  }
  ASSERT_EQ(write(done[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first copy was told nothing";
  // Alone again: nobody is told.
  ctx->notices = {};
  SqliteStore alone(db.string());
  EXPECT_FALSE(alone.sharedWithAnotherCopy());
  EXPECT_EQ(alone.GetInt("energy"), 2);
  EXPECT_TRUE(ctx->notices.All().empty());
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

}  // namespace
}  // namespace engine
