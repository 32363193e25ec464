// Opening the store at start and reopening it after a failure: the folder, the checks of the
// file, moving a damaged file aside and restoring the newest good backup.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/engine/data_folder.h"
#include "platform/engine/log.h"
#include "platform/engine/sqlite_prefs_backend.h"
#include "platform/engine/sqlite_store_files.h"

namespace sp {
using namespace store;  // the helpers shared by the parts of the store

namespace {

// Caps the WAL file left on disk after a checkpoint has reset it.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit=1048576";

}  // namespace

void SqlitePrefsBackend::CrashPoint(std::string_view step) const {
  if (options_.crashPoint) options_.crashPoint(step);
}

SqlitePrefsBackend::Status SqlitePrefsBackend::OpenStore() {
  if (std::string why = PrepareDataFolder(dir_); !why.empty()) return {SQLITE_CANTOPEN, why};

  const fs::path fresh = WithSuffix(dbPath_, ".new");
  // Builds the store beside its final name and renames it in, so a crash never leaves a
  // half-made store under prefs.db.
  auto createFresh = [&]() -> Status {
    RemoveDbFiles(fresh);
    std::string error;
    if (!CreatePrivateFile(fresh, &error)) return {SQLITE_CANTOPEN, error};
    CrashPoint("fresh store file created");
    DbHandle db;
    int rc = OpenDb(fresh.string(), SQLITE_OPEN_READWRITE, db);
    if (rc == SQLITE_OK) {
      const std::string sql =
          "BEGIN;"
          "CREATE TABLE meta(name TEXT PRIMARY KEY, value TEXT);"
          "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ivalue INTEGER,"
          " tvalue TEXT);"
          "INSERT INTO meta(name, value) VALUES('format', 'stuntpark-prefs-1');"
          "INSERT INTO meta(name, value) VALUES('id', '" +
          NewStoreId() +
          "');"
          "COMMIT;";
      rc = Exec(db.get(), sql.c_str());
    }
    if (rc != SQLITE_OK) {
      Status status{rc & 0xff, ErrText(db.get(), rc)};
      db.reset();
      RemoveDbFiles(fresh);
      return status;
    }
    db.reset();
    CrashPoint("fresh store written");
    if (::rename(fresh.c_str(), dbPath_.c_str()) != 0) {
      return {SQLITE_CANTOPEN, "cannot rename " + PathText(fresh) + ": " + ErrnoText(errno)};
    }
    CrashPoint("fresh store renamed into place");
    FsyncDir(dir_);
    return {};
  };
  auto restoreFrom = [&](const fs::path& backup) -> bool {
    DbHandle source;
    if (OpenDb(backup.string(), SQLITE_OPEN_READWRITE, source) != SQLITE_OK) return false;
    Copied copied = CopyDatabase(source.get(), fresh);
    source.reset();
    if (copied.code == SQLITE_OK) CrashPoint("backup copied beside the store");
    if (copied.code != SQLITE_OK || ::rename(fresh.c_str(), dbPath_.c_str()) != 0) {
      RemoveDbFiles(fresh);
      return false;
    }
    CrashPoint("backup renamed into place");
    FsyncDir(dir_);
    return true;
  };
  // The newest backup that passes every check, copied into place.
  auto restoreNewest = [&]() -> std::string {
    for (int generation = 1; generation <= kBackupGenerations; ++generation) {
      fs::path backup = WithSuffix(dbPath_, ".bak" + std::to_string(generation));
      if (Inspect(backup).verdict == Verdict::kGood && restoreFrom(backup)) {
        return "restored the backup " + PathText(backup);
      }
    }
    return {};
  };

  Inspection found = Inspect(dbPath_);
  if (found.verdict == Verdict::kUnavailable || found.verdict == Verdict::kRefused) {
    return {found.code, found.reason};
  }
  if (found.verdict == Verdict::kForeignWal) {
    // The store itself is the player's; only the log beside it belongs to another file.
    fs::path aside;
    int err = MoveAside(WithSuffix(dbPath_, "-wal"), WithSuffix(dbPath_, ".foreign-wal-"), aside);
    if (err != 0) {
      return {SQLITE_CANTOPEN, PathText(dbPath_) + "-wal " + found.reason +
                                   " and cannot be moved aside: " + ErrnoText(err)};
    }
    std::error_code ec;
    fs::remove(WithSuffix(dbPath_, "-shm"), ec);
    FsyncDir(dir_);
    Log::Error(kTag, PathText(dbPath_) + "-wal " + found.reason + "; moved it aside as " +
                         PathText(aside) + " and kept the store as it was last checkpointed");
    // Judged again on its own: without the WAL it may still be damaged.
    found = Inspect(dbPath_);
    if (found.verdict != Verdict::kGood && found.verdict != Verdict::kDamaged) {
      return {SQLITE_CANTOPEN, found.reason};
    }
  }
  if (found.verdict == Verdict::kMissing) {
    // A store that is gone while its backups are there was lost on the way (a crash in the middle
    // of a recovery): that is a damaged store to restore, not a new player.
    std::string outcome = restoreNewest();
    if (!outcome.empty()) {
      Log::Error(kTag, PathText(dbPath_) + " is missing beside its backups; " + outcome);
    } else {
      Status status = createFresh();
      if (status.code != SQLITE_OK) return status;
    }
  }
  if (found.verdict == Verdict::kDamaged) {
    // The timestamped name keeps every damaged file for a later look; its -wal and -shm travel
    // with it because a stale WAL next to a new prefs.db would be replayed into it.
    fs::path aside;
    int err = MoveAside(dbPath_, WithSuffix(dbPath_, ".damaged-"), aside);
    if (err != 0) {
      return {SQLITE_CANTOPEN, PathText(dbPath_) + " is damaged (" + found.reason +
                                   ") and cannot be moved aside: " + ErrnoText(err)};
    }
    CrashPoint("damaged store moved aside");
    for (std::string_view suffix : {"-wal", "-shm"}) {
      fs::path companion = WithSuffix(dbPath_, suffix);
      std::error_code ec;
      if (Exists(companion) && RenameNoReplace(companion, WithSuffix(aside, suffix)) != 0) {
        fs::remove(companion, ec);
      }
      CrashPoint("damaged store's companion moved aside");
    }
    FsyncDir(dir_);

    std::string outcome = restoreNewest();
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
  if (rc == SQLITE_OK) {
    // Stores made before every store had an id get one now; see the id's use in Inspect.
    const std::string sql =
        "INSERT OR IGNORE INTO meta(name, value) VALUES('id', '" + NewStoreId() + "')";
    rc = Exec(db.get(), sql.c_str());
  }
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* touch = nullptr;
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
  if (rc == SQLITE_OK) {
    rc =
        sqlite3_prepare_v3(db.get(), kTouchStoreId, -1, SQLITE_PREPARE_PERSISTENT, &touch, nullptr);
  }
  if (rc != SQLITE_OK) {
    Status status{rc & 0xff, !mode.empty() && mode != "wal"
                                 ? "cannot switch to WAL mode (journal mode is " + mode + ")"
                                 : ErrText(db.get(), rc)};
    sqlite3_finalize(upsert);
    sqlite3_finalize(remove);
    sqlite3_finalize(touch);
    return status;
  }
  MakePrivate(dbPath_);
  db_ = db.release();
  upsert_ = upsert;
  remove_ = remove;
  touch_ = touch;
  snapshot_.clear();
  return {};
}

void SqlitePrefsBackend::CloseStore() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(remove_);
  sqlite3_finalize(touch_);
  upsert_ = nullptr;
  remove_ = nullptr;
  touch_ = nullptr;
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

}  // namespace sp
