#include "platform/engine/sqlite_prefs_backend.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <utility>

#include "platform/engine/log.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTag = "store";
constexpr const char* kFormat = "stuntpark-prefs-1";
constexpr int kKindInt = 0;
constexpr int kKindText = 1;
constexpr int kBusyTimeoutMs = 250;
constexpr int kBackupGenerations = 3;
// Caps the WAL file left on disk after a checkpoint has reset it.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit=1048576";

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

std::string PathText(const fs::path& path) { return path.string(); }

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
  return fs::path(path.string() + std::string(suffix));
}

std::string ErrnoText(int err) { return std::strerror(err); }

// SQLite still hands back a handle when opening fails; it must be closed either way.
int OpenDb(const std::string& name, int flags, DbHandle& out) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  out.reset(raw);
  if (rc == SQLITE_OK) sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  return rc;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Runs a statement that returns one text row (a pragma) and hands back that text.
int QueryText(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  StmtHandle stmt(raw);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(raw);
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    *out = text != nullptr ? text : "";
    return SQLITE_OK;
  }
  out->clear();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Texts may hold NUL bytes, so the length comes from SQLite, asked after the conversion.
std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
  return text != nullptr ? std::string(text, size) : std::string();
}

std::string ErrText(sqlite3* db, int rc) {
  return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

// A crash between rename and the next write must not bring the old directory entry back.
void FsyncDir(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// SQLite creates files with the process umask; the store is private to the player.
bool CreatePrivateFile(const fs::path& path, std::string* error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot create " + PathText(path) + ": " + ErrnoText(errno);
    return false;
  }
  ::close(fd);
  return true;
}

void RemoveDbFiles(const fs::path& path) {
  std::error_code ec;
  for (std::string_view suffix : {"", "-journal", "-wal", "-shm"}) {
    fs::remove(WithSuffix(path, suffix), ec);
  }
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Never replaces an existing file, so an earlier damaged copy is never lost.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

std::string LocalStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
  return text.data();
}

std::string FileUri(const fs::path& path, std::string_view query) {
  std::string uri = "file:";
  for (unsigned char c : path.string()) {
    if (c == '?' || c == '#' || c == '%' || c < 0x20 || c >= 0x7f) {
      std::array<char, 4> hex{};
      std::snprintf(hex.data(), hex.size(), "%%%02X", c);
      uri += hex.data();
    } else {
      uri += static_cast<char>(c);
    }
  }
  uri += query;
  return uri;
}

enum class Verdict { kGood, kMissing, kDamaged, kUnavailable };

struct Inspection {
  Verdict verdict;
  int code = 0;
  std::string reason;
};

// Corruption and foreign content mean the file must go; anything else (locked, no permission,
// I/O) may pass, so the file stays where it is.
Inspection Failed(sqlite3* db, int rc) {
  int primary = rc & 0xff;
  Verdict verdict = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Verdict::kDamaged
                                                                          : Verdict::kUnavailable;
  return {verdict, primary, ErrText(db, rc)};
}

// Whether the file at `db` carries our schema; kGood also for an unchecked read-only handle.
Inspection CheckSchema(sqlite3* db) {
  std::string format;
  int rc = QueryText(db, "SELECT value FROM meta WHERE name = 'format'", &format);
  if (rc != SQLITE_OK) {
    if ((rc & 0xff) == SQLITE_ERROR) {
      return {Verdict::kDamaged, SQLITE_ERROR, "not a stuntpark preferences file"};
    }
    return Failed(db, rc);
  }
  if (format != kFormat) {
    return {
        Verdict::kDamaged, SQLITE_ERROR,
        format.empty() ? "not a stuntpark preferences file" : "unknown format '" + format + "'"};
  }
  sqlite3_stmt* raw = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT key, kind, ivalue, tvalue FROM prefs LIMIT 0", -1, &raw,
                          nullptr);
  StmtHandle stmt(raw);
  if (rc != SQLITE_OK) {
    return {Verdict::kDamaged, SQLITE_ERROR, "its prefs table is missing or malformed"};
  }
  return {Verdict::kGood, 0, {}};
}

Inspection Inspect(const fs::path& path) {
  std::error_code ec;
  if (!Exists(path)) {
    if (Exists(WithSuffix(path, "-wal"))) {
      return {Verdict::kDamaged, SQLITE_CORRUPT, "its WAL file is there without the database"};
    }
    return {Verdict::kMissing, 0, {}};
  }
  if (!fs::is_regular_file(path, ec)) {
    return {Verdict::kDamaged, SQLITE_NOTADB, "not a regular file"};
  }
  // A fresh store is renamed into place whole, so an empty file is never ours.
  if (fs::file_size(path, ec) == 0 && !ec) {
    return {Verdict::kDamaged, SQLITE_NOTADB, "empty file"};
  }
  DbHandle db;
  int rc = OpenDb(path.string(), SQLITE_OPEN_READWRITE, db);
  if (rc != SQLITE_OK) return Failed(db.get(), rc);
  // Closing would otherwise checkpoint and delete the WAL, destroying the evidence of a damaged
  // file before it is moved aside; a healthy WAL is left for the real connection to use.
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  std::string result;
  rc = QueryText(db.get(), "PRAGMA integrity_check(1)", &result);
  if (rc != SQLITE_OK) return Failed(db.get(), rc);
  if (result != "ok") {
    return {Verdict::kDamaged, SQLITE_CORRUPT, "failed the integrity check: " + result};
  }
  return CheckSchema(db.get());
}

struct Copied {
  int code = 0;
  std::string message;
};

// Copies a live database page by page with SQLite's online backup, which sees one consistent
// state even while the WAL holds frames that a file copy would miss. The copy leaves WAL mode
// so it is a single self-contained file.
Copied CopyDatabase(sqlite3* source, const fs::path& target) {
  RemoveDbFiles(target);
  std::string error;
  if (!CreatePrivateFile(target, &error)) return {SQLITE_CANTOPEN, error};
  DbHandle dest;
  int rc = OpenDb(target.string(), SQLITE_OPEN_READWRITE, dest);
  if (rc == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(dest.get(), "main", source, "main");
    if (backup == nullptr) {
      rc = sqlite3_errcode(dest.get());
    } else {
      rc = sqlite3_backup_step(backup, -1);
      int finish = sqlite3_backup_finish(backup);
      rc = rc == SQLITE_DONE ? finish : rc;
    }
  }
  std::string mode;
  if (rc == SQLITE_OK) rc = QueryText(dest.get(), "PRAGMA journal_mode=DELETE", &mode);
  std::string check;
  if (rc == SQLITE_OK) rc = QueryText(dest.get(), "PRAGMA quick_check(1)", &check);
  if (rc == SQLITE_OK && check != "ok") {
    return {SQLITE_CORRUPT, "the copy failed its check: " + check};
  }
  if (rc != SQLITE_OK) return {rc & 0xff, ErrText(dest.get(), rc)};
  return {};
}

PrefsMap& Overlay(PrefsMap& entries,
                  const std::map<std::string, std::optional<PrefsValue>, std::less<>>& changes) {
  for (const auto& [key, value] : changes) {
    if (value) {
      entries.insert_or_assign(key, *value);
    } else if (auto it = entries.find(key); it != entries.end()) {
      entries.erase(it);
    }
  }
  return entries;
}

}  // namespace

SqlitePrefsBackend::SqlitePrefsBackend(std::filesystem::path dataDir, SqlitePrefsOptions options)
    : dir_(std::move(dataDir)), dbPath_(dir_ / "prefs.db"), options_(std::move(options)) {
  Status status = OpenStore();
  if (status.code != SQLITE_OK) {
    snapshot_ = ReadOnlySnapshot();
    failureCode_ = status.code;
    Log::Error(kTag, "cannot open " + PathText(dbPath_) + " for writing (" + status.message +
                         "); preferences are kept in memory only (" +
                         std::to_string(snapshot_.size()) +
                         " entries read) until the folder can be written");
  }
  writer_ = std::thread(&SqlitePrefsBackend::WriterLoop, this);
}

SqlitePrefsBackend::~SqlitePrefsBackend() {
  Flush();
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
  }
  queueCv_.notify_all();
  writer_.join();
  std::lock_guard lock(dbMutex_);
  if (!pending_.empty()) {
    Log::Error(kTag, std::to_string(pending_.size()) + " changed entries could not be saved to " +
                         PathText(dbPath_) + " and are lost");
  }
  CloseStore();
}

std::filesystem::path SqlitePrefsBackend::DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / "stuntpark";
  }
  const char* home = std::getenv("HOME");
  std::string homeDir = home != nullptr ? home : "";
  if (homeDir.empty()) {
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    if (getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
      homeDir = found->pw_dir;
    }
  }
  if (homeDir.empty()) return fs::path("stuntpark");
  return fs::path(homeDir) / ".local" / "share" / "stuntpark";
}

SqlitePrefsBackend::Status SqlitePrefsBackend::OpenStore() {
  std::error_code ec;
  if (!fs::is_directory(dir_, ec)) {
    if (dir_.has_parent_path()) fs::create_directories(dir_.parent_path(), ec);
    if (::mkdir(dir_.c_str(), 0700) != 0 && errno != EEXIST) {
      return {SQLITE_CANTOPEN,
              "cannot create the folder " + PathText(dir_) + ": " + ErrnoText(errno)};
    }
  }

  const fs::path fresh = WithSuffix(dbPath_, ".new");
  // Builds the store beside its final name and renames it in, so a crash never leaves a
  // half-made store under prefs.db.
  auto createFresh = [&]() -> Status {
    RemoveDbFiles(fresh);
    std::string error;
    if (!CreatePrivateFile(fresh, &error)) return {SQLITE_CANTOPEN, error};
    DbHandle db;
    int rc = OpenDb(fresh.string(), SQLITE_OPEN_READWRITE, db);
    if (rc == SQLITE_OK) {
      rc = Exec(db.get(),
                "BEGIN;"
                "CREATE TABLE meta(name TEXT PRIMARY KEY, value TEXT);"
                "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ivalue INTEGER,"
                " tvalue TEXT);"
                "INSERT INTO meta(name, value) VALUES('format', 'stuntpark-prefs-1');"
                "COMMIT;");
    }
    if (rc != SQLITE_OK) {
      Status status{rc & 0xff, ErrText(db.get(), rc)};
      db.reset();
      RemoveDbFiles(fresh);
      return status;
    }
    db.reset();
    if (::rename(fresh.c_str(), dbPath_.c_str()) != 0) {
      return {SQLITE_CANTOPEN, "cannot rename " + PathText(fresh) + ": " + ErrnoText(errno)};
    }
    FsyncDir(dir_);
    return {};
  };
  auto restoreFrom = [&](const fs::path& backup) -> bool {
    DbHandle source;
    if (OpenDb(backup.string(), SQLITE_OPEN_READWRITE, source) != SQLITE_OK) return false;
    Copied copied = CopyDatabase(source.get(), fresh);
    source.reset();
    if (copied.code != SQLITE_OK || ::rename(fresh.c_str(), dbPath_.c_str()) != 0) {
      RemoveDbFiles(fresh);
      return false;
    }
    FsyncDir(dir_);
    return true;
  };

  Inspection found = Inspect(dbPath_);
  if (found.verdict == Verdict::kUnavailable) return {found.code, found.reason};
  if (found.verdict == Verdict::kMissing) {
    Status status = createFresh();
    if (status.code != SQLITE_OK) return status;
  }
  if (found.verdict == Verdict::kDamaged) {
    // The timestamped name keeps every damaged file for a later look; its -wal and -shm travel
    // with it because a stale WAL next to a new prefs.db would be replayed into it.
    const std::string stamp = LocalStamp();
    fs::path aside;
    int err = EEXIST;
    for (int n = 0; err == EEXIST && n < 1000; ++n) {
      aside = WithSuffix(dbPath_, ".damaged-" + stamp + (n > 0 ? "-" + std::to_string(n) : ""));
      if (Exists(aside) || Exists(WithSuffix(aside, "-wal")) || Exists(WithSuffix(aside, "-shm"))) {
        continue;
      }
      err = Exists(dbPath_) ? RenameNoReplace(dbPath_, aside) : 0;
    }
    if (err != 0) {
      return {SQLITE_CANTOPEN, PathText(dbPath_) + " is damaged (" + found.reason +
                                   ") and cannot be moved aside: " + ErrnoText(err)};
    }
    for (std::string_view suffix : {"-wal", "-shm"}) {
      fs::path companion = WithSuffix(dbPath_, suffix);
      if (Exists(companion) && RenameNoReplace(companion, WithSuffix(aside, suffix)) != 0) {
        fs::remove(companion, ec);
      }
    }
    FsyncDir(dir_);

    std::string outcome;
    for (int generation = 1; generation <= kBackupGenerations && outcome.empty(); ++generation) {
      fs::path backup = WithSuffix(dbPath_, ".bak" + std::to_string(generation));
      if (Inspect(backup).verdict == Verdict::kGood && restoreFrom(backup)) {
        outcome = "restored the backup " + PathText(backup);
      }
    }
    Status status;
    if (outcome.empty()) {
      status = createFresh();
      outcome = status.code == SQLITE_OK ? "no usable backup, started a fresh store"
                                         : "cannot start a fresh store: " + status.message;
    }
    Log::Error(kTag, PathText(dbPath_) + " is damaged (" + found.reason + "); moved it aside as " +
                         PathText(aside) + " and " + outcome);
    if (status.code != SQLITE_OK) return status;
  }

  DbHandle db;
  int rc = OpenDb(dbPath_.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, db);
  std::string mode;
  if (rc == SQLITE_OK) rc = QueryText(db.get(), "PRAGMA journal_mode=WAL", &mode);
  if (rc == SQLITE_OK && mode != "wal") rc = SQLITE_CANTOPEN;
  if (rc == SQLITE_OK) rc = Exec(db.get(), "PRAGMA synchronous=FULL");
  if (rc == SQLITE_OK) rc = Exec(db.get(), "PRAGMA wal_autocheckpoint=0");
  if (rc == SQLITE_OK) rc = Exec(db.get(), kJournalSizeLimit);
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  if (rc == SQLITE_OK) {
    rc = sqlite3_prepare_v3(db.get(),
                            "INSERT INTO prefs(key, kind, ivalue, tvalue) VALUES(?1, ?2, ?3, ?4)"
                            " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind,"
                            " ivalue = excluded.ivalue, tvalue = excluded.tvalue",
                            -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_prepare_v3(db.get(), "DELETE FROM prefs WHERE key = ?1", -1,
                            SQLITE_PREPARE_PERSISTENT, &remove, nullptr);
  }
  if (rc != SQLITE_OK) {
    Status status{rc & 0xff, !mode.empty() && mode != "wal"
                                 ? "cannot switch to WAL mode (journal mode is " + mode + ")"
                                 : ErrText(db.get(), rc)};
    sqlite3_finalize(upsert);
    sqlite3_finalize(remove);
    return status;
  }
  fs::permissions(dbPath_, fs::perms::owner_read | fs::perms::owner_write, ec);
  db_ = db.release();
  upsert_ = upsert;
  remove_ = remove;
  snapshot_.clear();
  return {};
}

void SqlitePrefsBackend::CloseStore() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(remove_);
  upsert_ = nullptr;
  remove_ = nullptr;
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

PrefsMap SqlitePrefsBackend::ReadEntries(sqlite3* db, const std::filesystem::path& source) const {
  PrefsMap entries;
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, kind, ivalue, tvalue FROM prefs", -1, &raw, nullptr);
  StmtHandle stmt(raw);
  int skipped = 0;
  std::string firstSkipped;
  auto skip = [&](std::string key, const std::string& why) {
    if (skipped++ == 0) firstSkipped = "'" + key + "': " + why;
  };
  if (rc == SQLITE_OK) rc = SQLITE_ROW;
  while (rc == SQLITE_ROW && (rc = sqlite3_step(raw)) == SQLITE_ROW) {
    if (sqlite3_column_type(raw, 0) == SQLITE_NULL) {
      skip("", "no key");
      continue;
    }
    std::string key = ColumnText(raw, 0);
    const bool kindIsInt = sqlite3_column_type(raw, 1) == SQLITE_INTEGER;
    const sqlite3_int64 kind = kindIsInt ? sqlite3_column_int64(raw, 1) : -1;
    if (kind == kKindInt) {
      if (sqlite3_column_type(raw, 2) != SQLITE_INTEGER) {
        skip(key, "integer entry without an integer value");
        continue;
      }
      sqlite3_int64 value = sqlite3_column_int64(raw, 2);
      if (value < std::numeric_limits<std::int32_t>::min() ||
          value > std::numeric_limits<std::int32_t>::max()) {
        skip(key, "integer " + std::to_string(value) + " out of range");
        continue;
      }
      entries.insert_or_assign(std::move(key), static_cast<std::int32_t>(value));
    } else if (kind == kKindText) {
      if (sqlite3_column_type(raw, 3) != SQLITE_TEXT) {
        skip(key, "text entry without a text value");
        continue;
      }
      entries.insert_or_assign(std::move(key), ColumnText(raw, 3));
    } else {
      skip(key, "unknown kind");
    }
  }
  if (rc != SQLITE_DONE) {
    Log::Error(kTag, "stopped reading " + PathText(source) + " after " +
                         std::to_string(entries.size()) + " entries: " + ErrText(db, rc));
  }
  if (skipped > 0) {
    Log::Error(kTag, "skipped " + std::to_string(skipped) + " unreadable entries in " +
                         PathText(source) + " (first " + firstSkipped + ")");
  }
  return entries;
}

PrefsMap SqlitePrefsBackend::ReadOnlySnapshot() const {
  if (!Exists(dbPath_)) return {};
  // Plain read-only first so a WAL left by a crash is seen; immutable when even the -shm file
  // cannot be created in a locked folder.
  for (std::string_view query : {"?mode=ro", "?immutable=1"}) {
    DbHandle db;
    if (OpenDb(FileUri(dbPath_, query), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, db) != SQLITE_OK) {
      continue;
    }
    if (CheckSchema(db.get()).verdict == Verdict::kGood) return ReadEntries(db.get(), dbPath_);
  }
  return {};
}

PrefsMap SqlitePrefsBackend::Load() {
  Flush();
  std::lock_guard lock(dbMutex_);
  PrefsMap entries = db_ != nullptr ? ReadEntries(db_, dbPath_) : snapshot_;
  return Overlay(entries, pending_);
}

void SqlitePrefsBackend::Commit(std::vector<PrefsChange> batch) {
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back({JobKind::kBatch, std::move(batch)});
    ++enqueued_;
  }
  queueCv_.notify_one();
}

void SqlitePrefsBackend::Flush() {
  std::unique_lock lock(queueMutex_);
  queue_.push_back({JobKind::kFlush, {}});
  const std::uint64_t ticket = ++enqueued_;
  queueCv_.notify_one();
  doneCv_.wait(lock, [&] { return finished_ >= ticket; });
}

void SqlitePrefsBackend::BackupPoint() {
  const auto now = options_.clock ? options_.clock() : std::chrono::steady_clock::now();
  {
    std::lock_guard lock(queueMutex_);
    if (lastBackup_ && now - *lastBackup_ < options_.backupInterval) return;
    lastBackup_ = now;
    queue_.push_back({JobKind::kBackup, {}});
    ++enqueued_;
  }
  queueCv_.notify_one();
}

void SqlitePrefsBackend::WriterLoop() {
  std::unique_lock lock(queueMutex_);
  auto woken = [&] { return !queue_.empty() || stopping_; };
  for (;;) {
    if (queue_.empty()) {
      if (stopping_) return;
      if (commitsSinceCheckpoint_ == 0) {
        queueCv_.wait(lock, woken);
      } else if (!queueCv_.wait_for(lock, options_.idleCheckpoint, woken)) {
        lock.unlock();
        {
          std::lock_guard dbLock(dbMutex_);
          Checkpoint();
        }
        lock.lock();
      }
      continue;
    }
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    RunJob(job);
    lock.lock();
    ++finished_;
    doneCv_.notify_all();
  }
}

void SqlitePrefsBackend::RunJob(Job& job) {
  std::lock_guard lock(dbMutex_);
  switch (job.kind) {
    case JobKind::kBatch:
      ApplyBatch(job.batch);
      break;
    case JobKind::kFlush:
      RetryPending();
      break;
    case JobKind::kBackup:
      MakeBackup();
      break;
  }
}

void SqlitePrefsBackend::ApplyBatch(std::vector<PrefsChange>& batch) {
  if (batch.empty()) {
    RetryPending();
    return;
  }
  if (pending_.empty() && db_ != nullptr) {
    Status status = WriteInTransaction([&] {
      for (const PrefsChange& change : batch) {
        if (int rc = WriteChange(change.key, change.value); rc != SQLITE_OK) return rc;
      }
      return SQLITE_OK;
    });
    if (status.code == SQLITE_OK) return;
    for (PrefsChange& change : batch) {
      pending_.insert_or_assign(std::move(change.key), std::move(change.value));
    }
    ReportFailure(status);
    return;
  }
  // Folding into the unwritten changes keeps the order: a later batch's value wins, and all of
  // them reach the disk in one transaction.
  for (PrefsChange& change : batch) {
    pending_.insert_or_assign(std::move(change.key), std::move(change.value));
  }
  RetryPending();
}

void SqlitePrefsBackend::RetryPending() {
  if (pending_.empty()) return;
  if (db_ == nullptr) {
    Status status = OpenStore();
    if (status.code != SQLITE_OK) {
      ReportFailure(status);
      return;
    }
  }
  Status status = WriteInTransaction([&] {
    for (const auto& [key, value] : pending_) {
      if (int rc = WriteChange(key, value); rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
  });
  if (status.code != SQLITE_OK) {
    ReportFailure(status);
    return;
  }
  pending_.clear();
  ReportRecovered();
}

SqlitePrefsBackend::Status SqlitePrefsBackend::WriteInTransaction(
    const std::function<int()>& writeRows) {
  if (options_.writeFault) {
    if (int rc = options_.writeFault(); rc != SQLITE_OK) return {rc & 0xff, sqlite3_errstr(rc)};
  }
  int rc = Exec(db_, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK) {
    rc = writeRows();
    if (rc == SQLITE_OK) rc = Exec(db_, "COMMIT");
  }
  if (rc != SQLITE_OK) {
    Status status{rc & 0xff, sqlite3_errmsg(db_)};
    if (sqlite3_get_autocommit(db_) == 0) Exec(db_, "ROLLBACK");
    return status;
  }
  if (options_.checkpointEvery > 0 && ++commitsSinceCheckpoint_ >= options_.checkpointEvery) {
    Checkpoint();
  } else if (options_.checkpointEvery <= 0) {
    commitsSinceCheckpoint_ = 1;
  }
  return {};
}

int SqlitePrefsBackend::WriteChange(const std::string& key,
                                    const std::optional<PrefsValue>& value) {
  sqlite3_stmt* stmt = value ? upsert_ : remove_;
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (value) {
    if (const auto* number = std::get_if<std::int32_t>(&*value)) {
      sqlite3_bind_int(stmt, 2, kKindInt);
      sqlite3_bind_int(stmt, 3, *number);
      sqlite3_bind_null(stmt, 4);
    } else {
      const auto& text = std::get<std::string>(*value);
      sqlite3_bind_int(stmt, 2, kKindText);
      sqlite3_bind_null(stmt, 3);
      sqlite3_bind_text(stmt, 4, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
  }
  int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void SqlitePrefsBackend::ReportFailure(const Status& status) {
  if (status.code == failureCode_) return;
  failureCode_ = status.code;
  Log::Error(kTag, "cannot save to " + PathText(dbPath_) + ": " + status.message + "; " +
                       std::to_string(pending_.size()) +
                       " changed entries are kept in memory and retried with the next write");
}

void SqlitePrefsBackend::ReportRecovered() {
  if (failureCode_ == SQLITE_OK) return;
  failureCode_ = SQLITE_OK;
  Log::Info(kTag, "writes committed again");
}

void SqlitePrefsBackend::Checkpoint() {
  commitsSinceCheckpoint_ = 0;
  if (db_ != nullptr) {
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }
}

void SqlitePrefsBackend::MakeBackup() {
  if (db_ == nullptr) return;
  // The ring only turns once the new copy is complete and checked, so a failed backup never
  // costs an older good one.
  const fs::path next = WithSuffix(dbPath_, ".bak-new");
  Copied copied = CopyDatabase(db_, next);
  if (copied.code != SQLITE_OK) {
    RemoveDbFiles(next);
    Log::Error(kTag, "cannot make a backup copy of " + PathText(dbPath_) + ": " + copied.message);
    return;
  }
  for (int generation = kBackupGenerations; generation > 1; --generation) {
    fs::path older = WithSuffix(dbPath_, ".bak" + std::to_string(generation - 1));
    if (Exists(older)) {
      ::rename(older.c_str(), WithSuffix(dbPath_, ".bak" + std::to_string(generation)).c_str());
    }
  }
  if (::rename(next.c_str(), WithSuffix(dbPath_, ".bak1").c_str()) != 0) {
    Log::Error(kTag,
               "cannot store the backup copy of " + PathText(dbPath_) + ": " + ErrnoText(errno));
    RemoveDbFiles(next);
  }
  FsyncDir(dir_);
}

}  // namespace sp
