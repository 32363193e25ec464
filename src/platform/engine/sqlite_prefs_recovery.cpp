// Opening the store at start and reopening it after a failure: the folder, the checks of the
// file, moving a damaged file aside and restoring the newest good backup.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/engine/log.h"
#include "platform/engine/sqlite_prefs_backend.h"
#include "platform/engine/sqlite_store_files.h"

namespace sp {
using namespace store;  // the helpers shared by the parts of the store

namespace {

// Caps the WAL file left on disk after a checkpoint has reset it.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit=1048576";

}  // namespace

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

}  // namespace sp
