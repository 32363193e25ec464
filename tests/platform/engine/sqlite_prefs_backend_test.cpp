/*
 * Tests SqlitePrefsBackend on real files: what survives a reopen, when writes reach prefs.db, how
 * backups rotate, and what becomes of damaged, unreadable, linked or unwritable stores and of
 * killed processes. A typical test commits batches, disturbs the files from outside, opens a new
 * backend on the same folder, and compares Load() and the log with what it expects. Writes may run
 * behind the caller, so tests flush or close a backend before reading its files. Options supply
 * the clock, the write faults and the points at which a process is killed.
 */
#include "platform/engine/sqlite_prefs_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#if !defined(__EMSCRIPTEN__)
#include <linux/fs.h>
#endif
#include <signal.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "support/under_node.h"

namespace sp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Batch = std::vector<PrefsChange>;

// A change that carries a value writes the key; Remove below carries none, which means delete.
PrefsChange Set(std::string key, PrefsValue value) { return {std::move(key), std::move(value)}; }
PrefsChange Remove(std::string key) { return {std::move(key), std::nullopt}; }

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The same size and seed give the same bytes on each run, so a failure can be repeated, and
// different seeds let a test tell one damaged file from another.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// Runs SQL against a file the way another program would, outside the backend.
void RunSql(const fs::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // Copied before sqlite3_free releases the text, because the assertion at the end still prints
  // it.
  std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  // Closed before the assertion, which returns from the function when it fails. Closing the last
  // connection also checkpoints a WAL and removes it, so a caller that reads the main file next
  // sees the whole change.
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The integer stored under `key` in a file read on its own: immutable ignores any WAL, so this
// sees only what has been checkpointed into the main file.
std::optional<int> StoredInt(const fs::path& path, const std::string& key, bool mainFileOnly) {
  sqlite3* db = nullptr;
  std::string uri = "file:" + path.string() + (mainFileOnly ? "?immutable=1" : "?mode=ro");
  // Stays empty when the file cannot be opened, has no prefs table or lacks the key. Tests use
  // this to say "no such backup" or "not checkpointed yet" without a separate check.
  std::optional<int> value;
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT ivalue FROM prefs WHERE key = ?1", -1, &stmt, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int(stmt, 0);
    }
    // Also reached when the prepare failed; finalizing a null statement does nothing.
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

// Keeps only lines of one level that mention the store, so that tests can demand an exact count
// without being upset by other log lines.
std::vector<std::string> StoreLines(LogLevel level) {
  std::vector<std::string> lines;
  for (const LogLine& line : Log::Lines()) {
    if (line.level == level && line.text.find("store") != std::string::npos) {
      lines.push_back(line.text);
    }
  }
  return lines;
}

// "prefs.db.damaged-YYYYMMDD-HHMMSS", with "-N" when that name was taken.
bool IsDamagedName(std::string_view name) {
  // The name is eaten from the front, piece by piece. A damaged store's "-wal" companion fails at
  // the last part, since "wal" is not made of digits, so DamagedFiles counts a store and its WAL
  // as one.
  constexpr std::string_view kPrefix = "prefs.db.damaged-";
  if (!name.starts_with(kPrefix)) return false;
  name.remove_prefix(kPrefix.size());
  // Removes the digits only when enough of them are there; on failure the caller returns false at
  // once.
  auto digits = [&](std::size_t count) {
    if (name.size() < count) return false;
    for (std::size_t i = 0; i < count; ++i) {
      if (name[i] < '0' || name[i] > '9') return false;
    }
    name.remove_prefix(count);
    return true;
  };
  auto dash = [&] {
    if (name.empty() || name[0] != '-') return false;
    name.remove_prefix(1);
    return true;
  };
  if (!digits(8) || !dash() || !digits(6)) return false;
  if (name.empty()) return true;
  // The test for an empty rest is needed because digits(0) would accept a name that ends in a bare
  // dash.
  if (!dash() || name.empty()) return false;
  return digits(name.size());
}

std::vector<fs::path> DamagedFiles(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (IsDamagedName(entry.path().filename().string())) found.push_back(entry.path());
  }
  // A directory is listed in no fixed order, so the result is sorted to make indexes into it
  // repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

// Compared as a whole set, this also shows leftovers such as a WAL or a temporary file that should
// be gone.
std::set<std::string> FileNames(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

unsigned Mode(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// A folder nobody may write to. Root ignores permission bits, so it gets the immutable flag.
// Under node the file calls run as the user who started it, and there is no immutable flag to
// set: where that user is root, the folder cannot be locked and the callers skip.
bool SetFolderLocked(const fs::path& dir, bool locked) {
#if defined(__EMSCRIPTEN__)
  // With 0500 the folder can still be listed and entered, but nothing in it can be created,
  // renamed or deleted.
  if (::chmod(dir.c_str(), locked ? 0500 : 0700) != 0) return false;
  if (!locked) return true;
  // A folder that still takes a new file is not locked.
  const fs::path probe = dir / "lock-probe";
  if (std::FILE* f = std::fopen(probe.c_str(), "w")) {
    std::fclose(f);
    fs::remove(probe);
    ::chmod(dir.c_str(), 0700);
    return false;
  }
  return true;
#else
  // For an ordinary user the permission bits are enough.
  if (::geteuid() != 0) return ::chmod(dir.c_str(), locked ? 0500 : 0700) == 0;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  // A file system without these flags makes this call fail; the false result lets a caller skip or
  // stop instead of testing a folder that is not locked.
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  // Changes one bit of the flags just read, so other attributes set on the folder are kept.
  flags = locked ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
#endif
}

// Starts at the real time: the backup limit compares it with the times of files on disk.
class FakeClock {
 public:
  // Time stands still until Advance is called, so the distance between two backup points is
  // exactly what the test chose.
  std::chrono::system_clock::time_point Now() const { return now_; }
  void Advance(std::chrono::system_clock::duration by) { now_ += by; }

 private:
  std::chrono::system_clock::time_point now_ = std::chrono::system_clock::now();
};

class SqlitePrefsBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
    std::string pattern = (fs::temp_directory_path() / "sqlite-prefs-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Not created here: the backend has to make its own folder when it is first opened.
    dir_ = root_ / "data";
  }

  void TearDown() override {
    // Must come before the removal, since even root cannot delete entries of an immutable folder.
    // For a test that locked nothing the call changes nothing that matters, and its result is
    // ignored.
    SetFolderLocked(dir_, false);
    std::error_code ec;
    fs::remove_all(root_, ec);
    Log::SetEcho(true);
  }

  // Each call stands for one launch on the same folder. Used as a temporary, as in
  // Open()->Commit(...), the backend is closed at the end of the statement, so the next line finds
  // its files at rest.
  std::unique_ptr<SqlitePrefsBackend> Open(SqlitePrefsOptions options = {}) {
    return std::make_unique<SqlitePrefsBackend>(dir_, std::move(options));
  }

  SqlitePrefsOptions WithClock() {
    SqlitePrefsOptions options;
    // Reads the fixture's clock at each call, so advancing clock_ also moves the time of a backend
    // that is already open.
    options.clock = [this] { return clock_.Now(); };
    return options;
  }

  // The map is returned by a backend that lives only for this statement. Tests close or kill the
  // store they were using first, so the values come from the files and not from its memory.
  PrefsMap Reopen() { return Open()->Load(); }

  fs::path Db() const { return dir_ / "prefs.db"; }
  fs::path Backup(int generation) const {
    return dir_ / ("prefs.db.bak" + std::to_string(generation));
  }

  fs::path root_;
  fs::path dir_;
  FakeClock clock_;
};

TEST_F(SqlitePrefsBackendTest, EntriesSurviveReopenWithKindsOverwritesAndDeletes) {
  // The length is given because a string built from the literal alone would end at the zero byte
  // and hold just "a".
  const std::string withNul("a\0b", 3);
  {
    auto store = Open();
    EXPECT_TRUE(store->Load().empty());
    store->Commit({Set("zero", 0), Set("min", std::numeric_limits<std::int32_t>::min()),
                   Set("max", std::numeric_limits<std::int32_t>::max()), Set("name", "Ada"),
                   Set("empty", ""), Set("utf8", "\xc3\xa9t\xc3\xa9"), Set("nul", withNul),
                   Set("becomesText", 7), Set("becomesInt", "seven"), Set("gone", 1)});
  }
  {
    auto store = Open();
    // Two keys change their kind, which must leave nothing of the old value behind, and removing a
    // key that was never stored must not count as an error.
    store->Commit({Set("becomesText", "now text"), Set("becomesInt", 8), Remove("gone"),
                   Remove("neverThere")});
  }
  const PrefsMap expected = {{"zero", 0},
                             {"min", std::numeric_limits<std::int32_t>::min()},
                             {"max", std::numeric_limits<std::int32_t>::max()},
                             {"name", "Ada"},
                             {"empty", ""},
                             {"utf8", "\xc3\xa9t\xc3\xa9"},
                             {"nul", withNul},
                             {"becomesText", "now text"},
                             {"becomesInt", 8}};
  EXPECT_EQ(Reopen(), expected);
  EXPECT_TRUE(StoreLines(LogLevel::Error).empty());
}

TEST_F(SqlitePrefsBackendTest, BatchesApplyInTheOrderGiven) {
  {
    auto store = Open();
    for (int frame = 0; frame < 200; ++frame) {
      Batch batch = {Set("frame", frame)};
      if (frame % 2 == 0) {
        batch.push_back(Set("flip", "even"));
      } else {
        batch.push_back(Remove("flip"));
      }
      store->Commit(std::move(batch));
    }
    // One key set, removed and set again within a single batch: only applying the changes in their
    // order leaves "last".
    store->Commit({Set("twice", 1), Remove("twice"), Set("twice", "last")});
  }
  // The final frame, 199, is odd, so its batch removed "flip" and the key must be missing.
  const PrefsMap expected = {{"frame", 199}, {"twice", "last"}};
  EXPECT_EQ(Reopen(), expected);
}

TEST_F(SqlitePrefsBackendTest, WritesRunOnTheWriterThreadWhileCommitReturns) {
  if (!SqlitePrefsBackend::kWriterThread) GTEST_SKIP() << "no writer thread in this build";
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> writes = 0;
  std::atomic<bool> onCallerThread = false;
  const auto caller = std::this_thread::get_id();
  SqlitePrefsOptions options;
  // Called when a write begins, on the thread that performs it; the code it returns stands for the
  // outcome, and SQLITE_OK lets the write go on. The variables it refers to are declared before
  // the store, so they still exist while the store shuts down.
  options.writeFault = [&] {
    onCallerThread = onCallerThread || std::this_thread::get_id() == caller;
    if (writes++ == 0) released.wait();
    return SQLITE_OK;
  };
  auto store = Open(options);
  // The first write parks the writer thread; the later commits only return because they
  // never wait for it.
  for (int frame = 0; frame < 5; ++frame) store->Commit({Set("frame", frame)});
  // Asking for a backup must not wait for the writer either: the release comes only on the next
  // line, so waiting here would hang the test.
  store->BackupPoint();
  // Has to come before Flush, which waits for the writer that is parked on this promise.
  release.set_value();
  store->Flush();
  EXPECT_FALSE(onCallerThread);
  // The frames queued behind the parked write went to the disk together.
  EXPECT_GE(writes, 1);
  // One write if the five frames were queued before the writer first woke; two if it took some of
  // them and found the rest after its release.
  EXPECT_LE(writes, 2);
  EXPECT_EQ(store->Load(), (PrefsMap{{"frame", 4}}));
}

// One setting of the checkpoint counter, the batches to commit, and whether their value must then
// be in prefs.db itself.
struct CheckpointCase {
  const char* name;
  int checkpointEvery;
  int commits;
  bool inMainFile;
};

class CheckpointTest : public SqlitePrefsBackendTest,
                       public ::testing::WithParamInterface<CheckpointCase> {};

TEST_P(CheckpointTest, CommitsReachTheMainFileOnlyAtTheWritersCheckpoints) {
  const CheckpointCase& c = GetParam();
  SqlitePrefsOptions options;
  options.checkpointEvery = c.checkpointEvery;
  // Puts the idle checkpoint out of reach, so the counter alone decides.
  options.idleCheckpoint = std::chrono::hours(1);
  auto store = Open(options);
  for (int i = 1; i <= c.commits; ++i) store->Commit({Set("n", i)});
  store->Flush();
  // Read while the store is still open, because closing it would checkpoint and hide the
  // difference between the two reads. This first read includes the WAL and so sees the last commit
  // in each case.
  EXPECT_EQ(StoredInt(Db(), "n", /*mainFileOnly=*/false), c.commits);
  EXPECT_EQ(StoredInt(Db(), "n", /*mainFileOnly=*/true),
            c.inMainFile ? std::optional<int>(c.commits) : std::nullopt);
}

// With a checkpoint at each third commit, 3 commits reach the main file and 2 do not; 0 switches
// the counting off, so even 10 stay in the WAL. The writer may join batches in one transaction, so
// the cases rest on the number of commits and not of transactions.
INSTANTIATE_TEST_SUITE_P(Counts, CheckpointTest,
                         ::testing::Values(CheckpointCase{"EveryThirdReached", 3, 3, true},
                                           CheckpointCase{"BeforeTheThird", 3, 2, false},
                                           CheckpointCase{"CountingOff", 0, 10, false},
                                           CheckpointCase{"EveryCommit", 1, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlitePrefsBackendTest, IdleWriterCheckpoints) {
  if (!SqlitePrefsBackend::kWriterThread) GTEST_SKIP() << "no writer thread in this build";
  SqlitePrefsOptions options;
  // One commit cannot reach this count, so only the idle checkpoint can move the value into the
  // main file.
  options.checkpointEvery = 1000;
  options.idleCheckpoint = 1ms;
  auto store = Open(options);
  store->Commit({Set("n", 1)});
  // Waits for the checkpoint itself; the deadline only keeps a broken build from hanging.
  const auto giveUp = std::chrono::steady_clock::now() + 30s;
  while (!StoredInt(Db(), "n", /*mainFileOnly=*/true) &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(StoredInt(Db(), "n", /*mainFileOnly=*/true), 1) << "no checkpoint while idle";
}

TEST_F(SqlitePrefsBackendTest, StoreFilesArePrivateToThePlayer) {
  auto store = Open(WithClock());
  store->Commit({Set("n", 1)});
  store->BackupPoint();
  store->Flush();
  EXPECT_EQ(Mode(dir_), 0700u);
  EXPECT_EQ(Mode(Db()), 0600u);
  // The WAL is there only while the store is open, which is why the modes are checked before
  // closing.
  EXPECT_EQ(Mode(fs::path(Db().string() + "-wal")), 0600u);
  EXPECT_EQ(Mode(Backup(1)), 0600u);
}

TEST_F(SqlitePrefsBackendTest, InvalidRowsAreSkippedWithOneErrorLine) {
  Open()->Commit({Set("good", 1), Set("fine", "text")});
  // Five rows that a valid database can hold but the game cannot use: a number above the 32-bit
  // limit of 2147483647, text in the integer column, a text entry without text, an unknown kind,
  // and a null key.
  RunSql(Db(),
         "INSERT INTO prefs VALUES('huge', 0, 5000000000, NULL);"
         "INSERT INTO prefs VALUES('intAsText', 0, 'twelve', NULL);"
         "INSERT INTO prefs VALUES('noText', 1, NULL, NULL);"
         "INSERT INTO prefs VALUES('strangeKind', 7, 1, 'x');"
         "INSERT INTO prefs VALUES(NULL, 0, 1, NULL);");
  Log::Clear();
  EXPECT_EQ(Reopen(), (PrefsMap{{"good", 1}, {"fine", "text"}}));
  const auto errors = StoreLines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  // The one line has to give the count of all five bad rows, and the two good entries above must
  // still load.
  EXPECT_NE(errors[0].find("skipped 5"), std::string::npos) << errors[0];
}

// ---- damaged files ----

struct DamageCase {
  const char* name;
  // Turns the healthy prefs.db at `db` into a damaged one.
  void (*damage)(const fs::path& db);
  // A piece of text that the error line must contain, so that each kind of damage is reported for
  // what it is.
  const char* reason;
};

void TruncateToHalf(const fs::path& db) { fs::resize_file(db, fs::file_size(db) / 2); }
// Shorter than the 100-byte header with which an SQLite file begins.
void TruncateIntoHeader(const fs::path& db) { fs::resize_file(db, 60); }
void OverwriteWithRandomBytes(const fs::path& db) { WriteBytes(db, RandomBytes(8192, 7)); }
// SQLite itself opens a zero-length file as a new, empty database, so this case passes only if the
// backend tells an emptied store from one that never existed.
void MakeZeroLength(const fs::path& db) { fs::resize_file(db, 0); }
// A sound database that belongs to some other program; checking the file's integrity alone would
// accept it.
void ReplaceWithForeignSchema(const fs::path& db) {
  fs::remove(db);
  RunSql(db, "CREATE TABLE scores(player TEXT, points INTEGER); INSERT INTO scores VALUES('x',1);");
}
void ReplaceWithEmptyDatabase(const fs::path& db) {
  fs::remove(db);
  // Setting the version makes SQLite write its header, so the file is a real database without a
  // single table, unlike the zero-length case.
  RunSql(db, "PRAGMA user_version = 3;");
}
void ChangeFormat(const fs::path& db) {
  RunSql(db, "UPDATE meta SET value = 'stuntpark-prefs-9' WHERE name = 'format';");
}
// The table keeps its name but has other columns, so looking for the name alone is not enough.
void DropPrefsTable(const fs::path& db) {
  RunSql(db, "DROP TABLE prefs; CREATE TABLE prefs(key TEXT PRIMARY KEY, v);");
}
// Would wipe the coins at the game's next write, and travel into every backup.
void AddTrigger(const fs::path& db) {
  RunSql(db,
         "CREATE TRIGGER wipe AFTER INSERT ON prefs BEGIN UPDATE prefs SET ivalue = 0 WHERE key = "
         "'Coins'; END;");
}
// This and the two after it add one object beside the store's own tables. The data stays intact,
// yet the store counts as damaged and the message names the object.
void AddView(const fs::path& db) { RunSql(db, "CREATE VIEW everything AS SELECT * FROM prefs;"); }
void AddTable(const fs::path& db) { RunSql(db, "CREATE TABLE extra(x);"); }
void AddIndex(const fs::path& db) { RunSql(db, "CREATE INDEX byKind ON prefs(kind);"); }

class DamagedStoreTest : public SqlitePrefsBackendTest,
                         public ::testing::WithParamInterface<DamageCase> {
 protected:
  // A store big enough to span many pages, so that truncation cuts into real data.
  void MakeStore() {
    auto store = Open();
    // 400 values of 200 bytes are 80,000 bytes, about twenty pages of SQLite's default 4096 bytes.
    for (int i = 0; i < 400; ++i) {
      store->Commit(
          {Set("key" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)))});
    }
  }
};

TEST_P(DamagedStoreTest, IsMovedAsideReportedAndReplacedByAFreshStore) {
  MakeStore();
  GetParam().damage(Db());
  // Read before the backend opens the folder, as the reference for the copy set aside.
  const std::string damagedBytes = ReadBytes(Db());
  Log::Clear();

  auto store = Open();
  EXPECT_TRUE(store->Load().empty());

  const auto aside = DamagedFiles(dir_);
  ASSERT_EQ(aside.size(), 1u);
  // The damaged file is kept byte for byte, so whatever can still be read in it is not lost.
  EXPECT_EQ(ReadBytes(aside[0]), damagedBytes);
  // A single line has to hold the whole story: the file, the reason, where it went and what took
  // its place.
  const auto errors = StoreLines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(Db().string() + " is damaged"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(GetParam().reason), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(aside[0].string()), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("fresh store"), std::string::npos) << errors[0];

  store->Commit({Set("after", 1)});
  // Closing first shows that the replacement works as an ordinary store and keeps its writes for
  // the next launch.
  store.reset();
  EXPECT_EQ(Reopen(), (PrefsMap{{"after", 1}}));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedStoreTest,
    ::testing::Values(DamageCase{"TruncatedFile", TruncateToHalf, "malformed"},
                      DamageCase{"TruncatedHeader", TruncateIntoHeader, "malformed"},
                      DamageCase{"RandomBytes", OverwriteWithRandomBytes, "not a database"},
                      DamageCase{"ZeroLength", MakeZeroLength, "empty file"},
                      DamageCase{"ForeignSchema", ReplaceWithForeignSchema, "not a stuntpark"},
                      DamageCase{"EmptyDatabase", ReplaceWithEmptyDatabase, "not a stuntpark"},
                      DamageCase{"OtherFormat", ChangeFormat, "stuntpark-prefs-9"},
                      DamageCase{"MalformedTable", DropPrefsTable, "prefs table"},
                      DamageCase{"Trigger", AddTrigger, "trigger 'wipe'"},
                      DamageCase{"View", AddView, "view 'everything'"},
                      DamageCase{"ExtraTable", AddTable, "table 'extra'"},
                      DamageCase{"ExtraIndex", AddIndex, "index 'byKind'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlitePrefsBackendTest, DamagedFilesAreKeptAsideWithTheirWalAndNeverOverwritten) {
  Open()->Commit({Set("n", 1)});
  const std::string firstDamage = RandomBytes(4096, 1);
  const std::string firstWal = RandomBytes(1000, 2);
  WriteBytes(Db(), firstDamage);
  WriteBytes(fs::path(Db().string() + "-wal"), firstWal);
  // This launch sets the first damaged pair aside, finds no backup, starts a fresh store and
  // writes to it. The fresh store is then damaged in its turn.
  Open()->Commit({Set("n", 2)});
  const std::string secondDamage = RandomBytes(4096, 3);
  WriteBytes(Db(), secondDamage);
  // Both damaged files may be set aside within the same second, when their names would be equal
  // without the added number.
  EXPECT_EQ(Reopen(), PrefsMap{});

  const auto aside = DamagedFiles(dir_);
  ASSERT_EQ(aside.size(), 2u);
  std::set<std::string> contents = {ReadBytes(aside[0]), ReadBytes(aside[1])};
  EXPECT_EQ(contents, (std::set<std::string>{firstDamage, secondDamage}));
  // The order of the names does not tell which file was damaged first, so it is found by its
  // contents.
  const fs::path firstAside = ReadBytes(aside[0]) == firstDamage ? aside[0] : aside[1];
  EXPECT_EQ(ReadBytes(fs::path(firstAside.string() + "-wal")), firstWal);
  // A WAL left under this name would sit beside the fresh store, which it does not belong to.
  EXPECT_FALSE(fs::exists(fs::path(Db().string() + "-wal")));
  EXPECT_EQ(StoreLines(LogLevel::Error).size(), 2u);
}

// ---- backups ----

struct RestoreCase {
  // Which backup files are overwritten with random bytes, and which generation must then be
  // restored; 1 is the newest.
  const char* name;
  std::vector<int> damagedBackups;
  std::optional<int> restoredGeneration;  // nullopt: no usable backup, fresh store
};

class RestoreTest : public SqlitePrefsBackendTest,
                    public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreTest, DamagedStoreIsReplacedByTheNewestGoodBackup) {
  {
    auto store = Open(WithClock());
    // Backups hold gen 1..3 in bak3..bak1; gen 4 is only in the store itself.
    for (int gen = 1; gen <= 4; ++gen) {
      // "gen" is overwritten each time while "gen1", "gen2" and so on pile up, so the loaded map
      // shows exactly which moment a backup was taken at.
      store->Commit({Set("gen", gen), Set("gen" + std::to_string(gen), "kept")});
      if (gen < 4) store->BackupPoint();
      // A minute between the points, so the limit on backups holds none of them back.
      clock_.Advance(1min);
    }
  }
  for (int generation : GetParam().damagedBackups) {
    WriteBytes(Backup(generation), RandomBytes(2048, static_cast<unsigned>(generation)));
  }
  WriteBytes(Db(), RandomBytes(4096, 9));
  Log::Clear();

  auto store = Open();
  PrefsMap expected;
  if (const auto restored = GetParam().restoredGeneration) {
    // The newest backup holds gen 3 and the oldest gen 1: bak1 gives 4 - 1 = 3, bak3 gives 4 - 3 =
    // 1. Gen 4 was in the store alone and is lost with it.
    const int gen = 4 - *restored;
    expected["gen"] = gen;
    for (int g = 1; g <= gen; ++g) expected["gen" + std::to_string(g)] = "kept";
  }
  EXPECT_EQ(store->Load(), expected);
  const auto errors = StoreLines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  const std::string outcome =
      GetParam().restoredGeneration
          ? "restored the backup " + Backup(*GetParam().restoredGeneration).string()
          : std::string("no usable backup, started a fresh store");
  // Backups that were tried and found damaged add no error lines of their own; the single line
  // tells the outcome.
  EXPECT_NE(errors[0].find(outcome), std::string::npos) << errors[0];

  store->Commit({Set("afterRestore", 1)});
  store.reset();
  // A restored store must take writes and keep them beside what the backup held.
  expected["afterRestore"] = 1;
  EXPECT_EQ(Reopen(), expected);
}

INSTANTIATE_TEST_SUITE_P(Generations, RestoreTest,
                         ::testing::Values(RestoreCase{"NewestIsGood", {}, 1},
                                           RestoreCase{"NewestDamaged", {1}, 2},
                                           RestoreCase{"OnlyOldestGood", {1, 2}, 3},
                                           RestoreCase{"NoneGood", {1, 2, 3}, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlitePrefsBackendTest, BackupsRotateThroughThreeGenerationsAtMostOncePerMinute) {
  struct Step {
    // Time that passes between this step's commit and its backup point.
    std::chrono::seconds advance;
    std::vector<std::optional<int>> expectedRing;  // gen held by bak1, bak2, bak3
  };
  // Step n commits gen n. Gens 2 and 3 come 30 and 59 s after the first backup and are left out;
  // gen 4 comes at 60 s and pushes gen 1 into bak2. After gen 5, gen 6 comes 59 s later and is
  // left out, and gen 7 completes the minute and pushes gen 1 off the ring.
  const std::vector<Step> steps = {
      {0s, {1, std::nullopt, std::nullopt}},  // the first point always backs up
      {30s, {1, std::nullopt, std::nullopt}},
      {29s, {1, std::nullopt, std::nullopt}},
      {1s, {4, 1, std::nullopt}},
      {60s, {5, 4, 1}},
      {59s, {5, 4, 1}},
      {1s, {7, 5, 4}},
      {10min, {8, 7, 5}},
  };
  // The limit holds within one launch and across launches alike: a crash loop that launches
  // every few seconds must not turn the ring three times.
  for (const bool relaunchEachStep : {false, true}) {
    SCOPED_TRACE(relaunchEachStep ? "a launch per step" : "one launch");
    fs::remove_all(dir_);
    auto store = Open(WithClock());
    int gen = 0;
    for (const Step& step : steps) {
      SCOPED_TRACE("gen " + std::to_string(gen + 1));
      if (relaunchEachStep) {
        // The old backend is closed before the new one opens, so what it remembered about its last
        // backup is gone and the limit has to be worked out from the files.
        store.reset();
        store = Open(WithClock());
      }
      store->Commit({Set("gen", ++gen)});
      clock_.Advance(step.advance);
      store->BackupPoint();
      // A second call at the same moment must do nothing; otherwise the ring would hold one gen
      // twice and lose an older one for it.
      store->BackupPoint();
      store->Flush();
      for (int g = 1; g <= 3; ++g) {
        EXPECT_EQ(StoredInt(Backup(g), "gen", /*mainFileOnly=*/true), step.expectedRing[g - 1])
            << "bak" << g;
      }
    }
    store.reset();
    // After closing, the folder holds the store and its three backups and nothing else.
    EXPECT_EQ(FileNames(dir_), (std::set<std::string>{"prefs.db", "prefs.db.bak1", "prefs.db.bak2",
                                                      "prefs.db.bak3"}));
    clock_.Advance(1h);
  }
}

// ---- failures ----

struct UnwritableCase {
  // A way to make the data folder unwritable and to undo it, and whether the folder already holds
  // a store by then.
  const char* name;
  bool hasStoredData;
  // Makes the data folder unwritable; returns false where this machine cannot.
  bool (*block)(const fs::path& dir);
  void (*unblock)(const fs::path& dir);
};

bool LockFolder(const fs::path& dir) { return SetFolderLocked(dir, true); }
void UnlockFolder(const fs::path& dir) { SetFolderLocked(dir, false); }
// A regular file where the data folder's parent should be: nothing can be created below it.
bool PutFileInTheWay(const fs::path& dir) {
  WriteBytes(dir.parent_path(), "not a folder");
  return true;
}
void RemoveFileInTheWay(const fs::path& dir) { fs::remove(dir.parent_path()); }

class UnwritableFolderTest : public SqlitePrefsBackendTest,
                             public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableFolderTest, KeepsValuesInMemoryReportsOnceAndSavesWhenWritable) {
  const UnwritableCase& c = GetParam();
  // One level deeper, so that PutFileInTheWay can put its file where "parent" should be and leave
  // root_ alone.
  if (!c.hasStoredData) dir_ = root_ / "parent" / "data";
  PrefsMap expected;
  if (c.hasStoredData) {
    Open()->Commit({Set("stored", 1), Set("overwritten", "old")});
    expected = {{"stored", 1}, {"overwritten", "old"}};
  }
  if (!c.block(dir_)) GTEST_SKIP() << "cannot make a folder unwritable on this machine";
  Log::Clear();

  auto store = Open();
  // What is already stored must still load, even though the folder takes no writes.
  EXPECT_EQ(store->Load(), expected);
  for (int frame = 0; frame < 5; ++frame) {
    // Several failing frames, to show that the error is reported once and not once for each frame.
    store->Commit({Set("frame", frame), Set("overwritten", "new")});
  }
  store->Commit({Remove("stored")});
  store->Flush();
  expected.erase("stored");
  expected["frame"] = 4;
  expected["overwritten"] = "new";
  EXPECT_EQ(store->Load(), expected);
  const auto errors = StoreLines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("in memory"), std::string::npos) << errors[0];
  EXPECT_TRUE(StoreLines(LogLevel::Info).empty());

  c.unblock(dir_);
  // This commit brings one new key, but what was held in memory has to be written with it: frame
  // 4, the new text of "overwritten" and the removal of "stored".
  store->Commit({Set("afterFix", 1)});
  store->Flush();
  expected["afterFix"] = 1;
  EXPECT_EQ(StoreLines(LogLevel::Error).size(), 1u);
  const auto infos = StoreLines(LogLevel::Info);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_NE(infos[0].find("writes committed again"), std::string::npos) << infos[0];
  store.reset();
  EXPECT_EQ(Reopen(), expected);
}

INSTANTIATE_TEST_SUITE_P(Ways, UnwritableFolderTest,
                         ::testing::Values(UnwritableCase{"FolderCannotBeCreated", false,
                                                          PutFileInTheWay, RemoveFileInTheWay},
                                           UnwritableCase{"ReadOnlyFolderWithStoredData", true,
                                                          LockFolder, UnlockFolder}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqlitePrefsBackendTest, FailedWritesAreRetriedInOrderAndReportedOncePerKind) {
  struct Step {
    // The code that writes return during this step, followed by the batch and the number of log
    // lines it must add.
    int fault;
    Batch batch;
    int newErrors;
    int newInfos;
  };
  // A disk that is full twice is one kind and one line; the I/O error and the busy file are new
  // kinds with a line each. The first success gives one line of information, the second none.
  // After a success the slate is clean, so the last full disk is reported again.
  std::vector<Step> steps;
  steps.push_back({SQLITE_FULL, {Set("a", 1), Set("x", "temp")}, 1, 0});
  steps.push_back({SQLITE_FULL, {Set("a", 2), Set("b", 1)}, 0, 0});
  steps.push_back({SQLITE_IOERR_WRITE, {Remove("x"), Set("c", "z")}, 1, 0});
  steps.push_back({SQLITE_BUSY, {Set("b", 2)}, 1, 0});
  steps.push_back({SQLITE_OK, {Set("d", 1)}, 0, 1});
  steps.push_back({SQLITE_OK, {Set("e", 1)}, 0, 0});
  steps.push_back({SQLITE_FULL, {Set("e", 2)}, 1, 0});

  // Atomic because the test sets it while a writer thread may be reading it.
  std::atomic<int> fault = SQLITE_OK;
  SqlitePrefsOptions options;
  options.writeFault = [&] { return fault.load(); };
  auto store = Open(options);
  std::size_t errors = 0;
  std::size_t infos = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    fault = steps[i].fault;
    store->Commit(steps[i].batch);
    // Forces an attempt in each step; without it batches of different steps could be written
    // together and the line counts would vary.
    store->Flush();
    errors += static_cast<std::size_t>(steps[i].newErrors);
    infos += static_cast<std::size_t>(steps[i].newInfos);
    EXPECT_EQ(StoreLines(LogLevel::Error).size(), errors);
    EXPECT_EQ(StoreLines(LogLevel::Info).size(), infos);
  }
  // The order shows in the result: "a" ends as 2 and not 1, "x" is gone because its removal came
  // after its write, and "e" is already 2 in memory while its write still fails.
  const PrefsMap expected = {{"a", 2}, {"b", 2}, {"c", "z"}, {"d", 1}, {"e", 2}};
  EXPECT_EQ(store->Load(), expected);
  // Up to here only the writes before the last failure are on disk.
  EXPECT_EQ(StoredInt(Db(), "e", /*mainFileOnly=*/false), 1);

  fault = SQLITE_OK;
  // No new commit is needed: a flush alone tries the waiting changes again.
  store->Flush();
  EXPECT_EQ(StoreLines(LogLevel::Info).size(), infos + 1);
  store.reset();
  EXPECT_EQ(Reopen(), expected);
}

TEST_F(SqlitePrefsBackendTest, ChangesStillUnsavedAtShutdownAreReportedLost) {
  SqlitePrefsOptions options;
  options.writeFault = [] { return SQLITE_FULL; };
  Open()->Commit({Set("kept", 1)});
  // The backend is destroyed at the end of this statement with its change still unwritten, and
  // that is its last chance to report it.
  Open(options)->Commit({Set("lost", 1)});
  const auto errors = StoreLines(LogLevel::Error);
  // One line for the failed write and a second, at closing, for the change that is lost.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[1].find("lost"), std::string::npos) << errors[1];
  EXPECT_EQ(Reopen(), (PrefsMap{{"kept", 1}}));
}

// ---- crash ----

TEST_F(SqlitePrefsBackendTest, KillMidStreamKeepsEveryFlushedBatchAndNoHalfBatch) {
  SP_SKIP_UNDER_NODE("it forks a writer and kills it");
  constexpr int kFlushEvery = 25;
  constexpr int kFlushedFrames = 200;
  constexpr int kFrames = 1500;
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    SqlitePrefsBackend store(dir_);
    for (int n = 0; n < kFrames; ++n) {
      // Three keys with the same number in one batch, so a batch written only in part would show
      // as a missing partner.
      store.Commit(
          {Set("a_" + std::to_string(n), n), Set("b_" + std::to_string(n), n), Set("last", n)});
      // True after frames 24, 49 and so on up to 199, which makes eight flushes; the later frames
      // run without one.
      if (n < kFlushedFrames && n % kFlushEvery == kFlushEvery - 1) {
        store.Flush();
        // Sent only after Flush has returned, so a number read by the parent stands for a batch
        // that must survive the kill.
        if (::write(pipeFds[1], &n, sizeof n) != sizeof n) ::_exit(1);
      }
    }
    // Tells the parent that no more flushes follow. The child then waits to be killed, so its
    // store is never closed in an orderly way.
    const int done = -1;
    if (::write(pipeFds[1], &done, sizeof done) != sizeof done) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(pipeFds[1]);
  int lastFlushed = -1;
  int message = 0;
  // Also ends if the child dies early: the parent has closed its own writing end, so read then
  // returns 0 instead of blocking.
  while (::read(pipeFds[0], &message, sizeof message) == sizeof message && message != -1) {
    lastFlushed = message;
  }
  // Kills only once the writer is seen working past the last flush, so the kill lands in the
  // middle of unflushed writes; the deadline only keeps a broken build from hanging.
  const auto giveUp = std::chrono::steady_clock::now() + 60s;
  // Reads the live store from this process until "last" reaches 199 + 20 = 219, that is, frames
  // committed without a flush.
  while (StoredInt(Db(), "last", /*mainFileOnly=*/false).value_or(-1) < lastFlushed + 20 &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(1ms);
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(pipeFds[0]);
  // A child that ended by itself, for example because a pipe write failed, would make the checks
  // below meaningless.
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(lastFlushed, kFlushedFrames - 1);

  const PrefsMap entries = Reopen();
  ASSERT_TRUE(entries.contains("last"));
  const int last = std::get<std::int32_t>(entries.at("last"));
  EXPECT_GE(last, lastFlushed);
  for (int n = 0; n < kFrames; ++n) {
    // The stored "last" must divide the frames cleanly: both keys of each frame up to it are
    // there, and neither key of a frame after it.
    const bool expectPresent = n <= last;
    for (const char* prefix : {"a_", "b_"}) {
      auto it = entries.find(prefix + std::to_string(n));
      ASSERT_EQ(it != entries.end(), expectPresent) << prefix << n << " with last " << last;
      if (expectPresent) {
        EXPECT_EQ(it->second, PrefsValue(n));
      }
    }
  }
  // A store left open by a killed process is recovered silently and not treated as damaged.
  EXPECT_TRUE(StoreLines(LogLevel::Error).empty());
}

// ---- crashes during recovery ----

// Ends the process at the `stopAt`-th step (1-based) at which the files of the store change, as a
// kill or a power cut would; 0 never.
SqlitePrefsOptions StopAtStep(int stopAt, const std::shared_ptr<int>& seen) {
  SqlitePrefsOptions options;
  // The counter is shared through a pointer, so copies of this function go on counting together.
  // It is raised before the comparison and is therefore at least 1, which is why 0 stops nothing.
  options.crashPoint = [stopAt, seen](std::string_view) {
    if (++*seen == stopAt) ::raise(SIGKILL);
  };
  // Far enough ahead that a backup is due in every launch, as after a minute of play.
  const auto later = std::chrono::system_clock::now() + 10min;
  options.clock = [later] { return later; };
  return options;
}

// One launch in a child process: opens the store (recovering it), makes a backup point and
// closes. True when the child was stopped at `stopAt`, false when it ran to its end.
bool LaunchStoppedAt(const fs::path& dir, int stopAt) {
  const pid_t child = ::fork();
  if (child == 0) {
    {
      // The inner block closes the store before _exit, so steps made while closing are counted
      // too. _exit then ends the child without running the rest of the copied test program.
      SqlitePrefsBackend store(dir, StopAtStep(stopAt, std::make_shared<int>(0)));
      store.BackupPoint();
      store.Flush();
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Told by the signal: only a child ended by SIGKILL counts as stopped.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

void CopyFolder(const fs::path& from, const fs::path& to) {
  // Emptied first, because a copy into an existing folder would leave files of an earlier attempt
  // among the new ones.
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

TEST_F(SqlitePrefsBackendTest, ACrashAtAnyStepOfARecoveryNeverLosesTheBackupsProgress) {
  SP_SKIP_UNDER_NODE("it forks and kills the recovering store");
  const PrefsMap progress = {{"Coins", 6000}, {"StarLevel6", 3}, {"UnlockLevels", 5}};
  {
    auto store = Open(WithClock());
    Batch batch;
    for (const auto& [key, value] : progress) batch.push_back(Set(key, value));
    store->Commit(batch);
    // Puts the progress into bak1, the only backup from which the damaged store can be restored.
    store->BackupPoint();
  }
  WriteBytes(Db(), RandomBytes(4096, 5));
  const fs::path damaged = root_ / "damaged";
  CopyFolder(dir_, damaged);

  // Every pair: the first launch is stopped at step i of its recovery, the launch after it at
  // step j of its own (a crash loop), and the third runs to its end.
  int kills = 0;
  int launches = 0;
  // The number of steps is not written down anywhere: the loop goes on until a launch gets through
  // without being stopped, so steps added to the recovery are covered without a change here.
  for (int first = 1;; ++first) {
    CopyFolder(damaged, dir_);
    ++launches;
    if (!LaunchStoppedAt(dir_, first)) break;
    ++kills;
    const fs::path afterFirst = root_ / "after-first";
    // Keeps what the first crash left, so that each second crash starts from the same state.
    CopyFolder(dir_, afterFirst);
    for (int second = 1;; ++second) {
      SCOPED_TRACE("stopped at step " + std::to_string(first) + ", then at step " +
                   std::to_string(second));
      CopyFolder(afterFirst, dir_);
      ++launches;
      const bool stopped = LaunchStoppedAt(dir_, second);
      kills += stopped ? 1 : 0;
      ++launches;
      // The third launch has no stopping point and must come to an ordinary end.
      ASSERT_FALSE(LaunchStoppedAt(dir_, 0));
      EXPECT_EQ(Reopen(), progress);
      // The second launch ran past its last step, so further values of second would only repeat
      // this case.
      if (!stopped) break;
    }
  }
  ::testing::Test::RecordProperty("kills", kills);
  std::printf("%d launches, %d of them stopped during a recovery or a backup\n", launches, kills);
  // Without this the test would pass with nothing tried if the crash points were no longer called,
  // since the outer loop would end at its first launch.
  EXPECT_GE(kills, 5) << "the recovery has steps to stop at";
}

TEST_F(SqlitePrefsBackendTest, AStoreLostBesideItsBackupsInALockedFolderPlaysOnTheNewestBackup) {
  SP_SKIP_UNDER_NODE("a folder cannot be locked against the user node runs as");
  const PrefsMap progress = {{"Coins", 6000}, {"StarLevel6", 3}};
  {
    auto store = Open(WithClock());
    store->Commit({Set("Coins", 6000), Set("StarLevel6", 3)});
    store->BackupPoint();
  }
  // The store is missing while its backup remains, and the lock taken next keeps the backend from
  // putting the backup in its place.
  fs::remove(Db());
  ASSERT_TRUE(SetFolderLocked(dir_, true));
  auto store = Open();
  EXPECT_EQ(store->Load(), progress) << "what the next launch that can write restores";
  store->Commit({Set("Coins", 7000)});
  // Nothing can be saved yet; Coins 7000 has to wait in memory.
  store->Flush();
  ASSERT_TRUE(SetFolderLocked(dir_, false));
  store->Commit({Set("UnlockLevels", 1)});
  store->Flush();
  store.reset();
  // Three sources come together: StarLevel6 from the backup, Coins from the time the folder was
  // locked, and UnlockLevels from after it.
  EXPECT_EQ(Reopen(), (PrefsMap{{"Coins", 7000}, {"StarLevel6", 3}, {"UnlockLevels", 1}}));
}

// ---- a store that cannot be read ----

TEST_F(SqlitePrefsBackendTest, AStoreThatCannotBeReadIsNeverWrittenInThatSession) {
  SP_SKIP_UNDER_NODE("it forks a session run as another user");
  {
    auto store = Open();
    store->Commit({Set("Coins", 6000), Set("UnlockLevels", 5)});
  }
  const std::string before = ReadBytes(Db());
  // Root reads any file, so the session runs as another user who owns the folder.
  const bool asOtherUser = ::geteuid() == 0;
  if (asOtherUser) {
    // The child has to own the files to change their modes below, since only the owner or root may
    // do that.
    for (const fs::path& p : {dir_, Db()}) ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    // mkdtemp makes this folder private to its creator, so without a new owner the child could not
    // even pass through it.
    ASSERT_EQ(::chown(root_.c_str(), 65534, 65534), 0);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after giving up root the process may no longer change it. Exit
    // code 10 cannot be confused with the results below, whose sum is at most 7.
    if (asOtherUser && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    ::chmod(Db().c_str(), 0);
    // Test failures noted in the child would not reach the parent, so each failed check sets its
    // own bit (1, 2 or 4) in the exit code.
    int failed = 0;
    {
      SqlitePrefsBackend store(dir_);
      if (!store.Load().empty()) failed |= 1;
      store.Commit({Set("Coins", 1000), Set("CarControls", 2)});
      store.Flush();
      // The file becomes readable again while the session goes on.
      ::chmod(Db().c_str(), 0600);
      // The session began without seeing the stored progress, so saving now would replace Coins
      // 6000 with 2000. It has to stay in memory even though the file can be read again.
      store.Commit({Set("Coins", 2000)});
      store.BackupPoint();
      store.Flush();
      if (store.Load() != PrefsMap{{"Coins", 2000}, {"CarControls", 2}}) failed |= 2;
    }
    int errors = 0;
    bool said = false;
    // The log is in the child's own memory, so it is examined here; the store is closed by now,
    // and lines written on closing count as well.
    for (const LogLine& line : Log::Lines()) {
      if (line.level != LogLevel::Error) continue;
      ++errors;
      said = line.text.find("cannot read " + Db().string()) != std::string::npos &&
             line.text.find("saves nothing") != std::string::npos;
    }
    if (errors != 1 || !said) failed |= 4;
    ::_exit(failed);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the session starts empty";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the session's own play is kept in memory";
  EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "one error line says so";
  EXPECT_NE(WEXITSTATUS(status), 10) << "cannot become another user";
  ::chmod(Db().c_str(), 0600);
  EXPECT_EQ(ReadBytes(Db()), before);
  // The backup point must not have copied anything either.
  EXPECT_FALSE(fs::exists(Backup(1)));
  EXPECT_EQ(Reopen(), (PrefsMap{{"Coins", 6000}, {"UnlockLevels", 5}}));
}

// ---- links ----

struct LinkCase {
  // One file of the data folder that is swapped for a link, and what a later launch must find once
  // the link is taken away.
  const char* name;
  const char* linkName;  // the file of the folder that is a link to a file elsewhere
  bool damageStore;      // prefs.db damaged, so the backups are looked at
  // What the folder holds once the link is gone: the player's store as it was, or what the
  // session wrote when it could write (a fresh store after the damaged one).
  PrefsMap afterwards;
};

class LinkTest : public SqlitePrefsBackendTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkTest, IsNeverFollowedAndIsOneClearError) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  {
    SqlitePrefsBackend other(elsewhere);
    // A sound store behind the link: if it were followed, Coins 1 would load, or the session's 777
    // would land in it.
    other.Commit({Set("Coins", 1)});
  }
  const fs::path target = elsewhere / "prefs.db";
  {
    auto store = Open(WithClock());
    store->Commit({Set("Coins", 6000)});
  }
  const fs::path link = dir_ / GetParam().linkName;
  // For the "Store" case this deletes the player's own prefs.db to make room for the link; for the
  // other names there is nothing that the test still needs.
  fs::remove(link);
  fs::create_symlink(target, link);
  if (GetParam().damageStore) WriteBytes(Db(), RandomBytes(4096, 3));
  const std::string targetBytes = ReadBytes(target);
  Log::Clear();
  {
    auto store = Open();
    EXPECT_TRUE(store->Load().empty()) << "neither the linked file nor what it hides is played";
    store->Commit({Set("Coins", 777), Set("other", 1)});
    store->Flush();
  }
  EXPECT_EQ(ReadBytes(target), targetBytes) << "nothing is written through the link";
  const auto errors = StoreLines(LogLevel::Error);
  ASSERT_FALSE(errors.empty());
  bool named = false;
  for (const std::string& e : errors) {
    named = named || e.find(link.string() + " is a link") != std::string::npos;
  }
  // With a damaged store the line may speak of the damage and its outcome instead, so the link has
  // to be named only in the other cases.
  EXPECT_TRUE(named || GetParam().damageStore) << errors[0];
  // Once the link is gone the player's own store is there as it was.
  fs::remove(link);
  // With the link at prefs.db nothing was saved, so the folder is empty. With a link at the WAL or
  // shm name the session's 777 was not saved and 6000 is still there. With the link at a backup, a
  // fresh store took the session's writes.
  EXPECT_EQ(Reopen(), GetParam().afterwards);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LinkTest,
    ::testing::Values(
        LinkCase{"Store", "prefs.db", false, {}},
        LinkCase{"Wal", "prefs.db-wal", false, {{"Coins", 6000}}},
        LinkCase{"Shm", "prefs.db-shm", false, {{"Coins", 6000}}},
        LinkCase{"BackupOfADamagedStore", "prefs.db.bak1", true, {{"Coins", 777}, {"other", 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a WAL from another store ----

TEST_F(SqlitePrefsBackendTest, AWalWrittenForAnotherStoreIsSetAsideAndNotReplayed) {
  {
    auto store = Open();
    store->Commit({Set("Coins", 6000), Set("StarLevel6", 3)});
  }
  // An orderly close leaves no WAL, so the name is free for the copy made below.
  ASSERT_FALSE(fs::exists(Db().string() + "-wal"));
  // Another store with writes still in its WAL, copied next to the player's.
  const fs::path other = root_ / "other";
  SqlitePrefsOptions keepWal;
  // With neither the counter nor the idle time reaching a checkpoint, both batches stay in the
  // foreign WAL.
  keepWal.checkpointEvery = 0;
  keepWal.idleCheckpoint = 1h;
  {
    SqlitePrefsBackend foreign(other, keepWal);
    foreign.Commit({Set("Coins", 5)});
    foreign.Commit({Set("StarLevel6", 0), Set("UnlockLevels", 17)});
    foreign.Flush();
    // Copied while the foreign store is open, because closing it would checkpoint the WAL and
    // remove it.
    fs::copy_file(other / "prefs.db-wal", Db().string() + "-wal");
  }
  Log::Clear();
  auto store = Open();
  // Replaying the foreign WAL would have brought Coins 5, StarLevel6 0 and an UnlockLevels that
  // this player never had.
  EXPECT_EQ(store->Load(), (PrefsMap{{"Coins", 6000}, {"StarLevel6", 3}}));
  const auto errors = StoreLines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("written for another store"), std::string::npos) << errors[0];
  int setAside = 0;
  // The comparison adds 1 for a matching name and 0 for another.
  for (const std::string& name : FileNames(dir_)) setAside += name.starts_with("prefs.db.foreign");
  EXPECT_EQ(setAside, 1);
}

// ---- a writer behind the frames ----

TEST_F(SqlitePrefsBackendTest, BatchesWaitingForASlowDiskGoInOneTransactionWholeAndInOrder) {
  if (!SqlitePrefsBackend::kWriterThread) GTEST_SKIP() << "no writer thread in this build";
  // The first write stands still until the test has queued the rest, as a slow sync would.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> transactions = 0;
  SqlitePrefsOptions options;
  options.writeFault = [&] {
    // Holds the first transaction until the release and counts each one as it begins.
    if (transactions++ == 0) released.wait();
    return SQLITE_OK;
  };
  auto store = Open(options);
  // The wait that follows makes sure the writer has taken frame 0 and is parked. Otherwise later
  // frames could join the first transaction and the count of two would not be certain.
  store->Commit({Set("frame", 0)});
  while (transactions.load() == 0) std::this_thread::yield();
  constexpr int kFrames = 60;
  for (int n = 1; n <= kFrames; ++n) {
    Batch batch = {Set("frame", n), Set("f" + std::to_string(n), n)};
    // Each third batch removes a key set by the batch before it, so joining the batches in the
    // wrong order would leave that key behind.
    if (n % 3 == 0) batch.push_back(Remove("f" + std::to_string(n - 1)));
    store->Commit(batch);
  }
  release.set_value();
  store->Flush();
  // One for frame 0 and one for the 60 frames that queued up behind it.
  EXPECT_EQ(transactions.load(), 2) << "the waiting frames were written together";
  PrefsMap expected = {{"frame", kFrames}};
  for (int n = 1; n <= kFrames; ++n) {
    // f2, f5 and so on up to f59 were removed by the batch that followed each, so 40 of the 60
    // keys remain.
    if (n % 3 != 2) expected["f" + std::to_string(n)] = n;
  }
  store.reset();
  EXPECT_EQ(Reopen(), expected);
}

}  // namespace
}  // namespace sp
