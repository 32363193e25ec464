/*
 * Judges, opens, copies and sets aside the SQLite files of a store. Inspect is the gate: it turns
 * away links and wrong file types, reads the store's id without the WAL, then opens the file with
 * the WAL and blames whichever of the two is at fault. CheckSchema serves both of those readings.
 * CopyDatabase prepares a private target, fills it through SQLite's backup calls and checks the
 * result. The rename helpers report errno values, while the SQLite helpers report result codes,
 * cut to the primary code where they go into an Inspection or a Copied.
 */
#include "platform/engine/sqlite_store_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

namespace sp::store {
namespace {

// How long SQLite keeps trying a locked file before giving SQLITE_BUSY, which Failed then reports
// as kUnavailable, not as damage.
constexpr int kBusyTimeoutMs = 250;

// Corruption and foreign content mean the file must go; anything else (locked, no permission,
// I/O) may pass, so the file stays where it is.
Inspection Failed(sqlite3* db, int rc) {
  // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 & 0xff
  // gives 10, SQLITE_IOERR.
  int primary = rc & 0xff;
  Verdict verdict = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Verdict::kDamaged
                                                                          : Verdict::kUnavailable;
  return {verdict, primary, ErrText(db, rc)};
}

}  // namespace

std::string ErrnoText(int err) { return std::strerror(err); }

// The connection's message describes its latest call, so ask for it before using the handle again.
// Without a handle only the general text for `rc` is left.
std::string ErrText(sqlite3* db, int rc) {
  return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

int OpenDb(const std::string& name, int flags, DbHandle& out) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
  // Ownership passes before `rc` is looked at, so a failed open is closed too and the caller can
  // still read its message through ErrText.
  out.reset(raw);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  }
  return rc;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// No row and a NULL value both give SQLITE_OK with an empty text, so callers must check the text
// as well as the code. When preparing fails, `out` keeps its old content.
int QueryText(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  StmtHandle stmt(raw);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(raw);
  if (rc == SQLITE_ROW) {
    // The pointer belongs to the statement and dies with it, so the text is copied out before
    // StmtHandle finalizes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    *out = text != nullptr ? text : "";
    return SQLITE_OK;
  }
  out->clear();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
  return text != nullptr ? std::string(text, size) : std::string();
}

void FsyncDir(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: a folder that cannot be opened is skipped and the caller is not told.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool CreatePrivateFile(const fs::path& path, std::string* error) {
  // O_EXCL makes this fail when the name is taken, even by a dangling link. SQLite later opens the
  // existing file and so keeps its 0600 mode.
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
  // A journal or WAL left behind could be applied to the next database made under this name, so
  // the side files go with it.
  for (std::string_view suffix : {"", "-journal", "-wal", "-shm"}) {
    fs::remove(WithSuffix(path, suffix), ec);
  }
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  // Looks at the link itself, so a dangling link still counts as a taken name.
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

int RenameNoReplace(const fs::path& from, const fs::path& to) {
#if defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These two mean that the file system or the kernel lacks the flag; any other error, EEXIST
  // included, is the real answer.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A hard link also refuses an existing target. Dying before the unlink leaves the file under
  // both names, so nothing is lost.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
#endif
  // No atomic way to refuse an existing target here (the browser's file system has neither
  // renameat2 nor hard links): check, then rename. Only this process writes the folder, which
  // the folder lock guarantees, so nothing can appear between the two.
  if (Exists(to)) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string LocalStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
  return text.data();
}

int MoveAside(const fs::path& path, const fs::path& prefix, fs::path& aside) {
  const std::string stamp = LocalStamp();
  // Starting from EEXIST enters the loop, and is also the result when all 1000 names are taken.
  int err = EEXIST;
  for (int n = 0; err == EEXIST && n < 1000; ++n) {
    aside = WithSuffix(prefix, stamp + (n > 0 ? "-" + std::to_string(n) : ""));
    // A stray -wal beside the new name would be read as part of the moved database. Within one
    // second the names run stamp, stamp-1, stamp-2.
    if (Exists(aside) || Exists(WithSuffix(aside, "-wal")) || Exists(WithSuffix(aside, "-shm"))) {
      continue;
    }
    // With nothing at `path` this still succeeds and hands back a free name.
    err = Exists(path) ? RenameNoReplace(path, aside) : 0;
  }
  return err;
}

void MakePrivate(const fs::path& path) {
  // The mode is changed through the descriptor, because chmod on the path would follow a link.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  ::fchmod(fd, 0600);
  ::close(fd);
}

std::string NewStoreId() {
  std::random_device device;
  // Four 32-bit numbers at eight hex digits each make 32 characters, plus the closing NUL.
  std::array<char, 33> text{};
  std::snprintf(text.data(), text.size(), "%08x%08x%08x%08x", device(), device(), device(),
                device());
  return text.data();
}

std::string FileUri(const fs::path& path, std::string_view query) {
  std::string uri = "file:";
  // Unsigned, so that bytes from 0x80 up print as two digits: C3 A9 becomes %C3%A9. A '?' in a
  // name becomes %3F and cannot start the query early.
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

Inspection CheckSchema(sqlite3* db) {
  std::string format;
  int rc = QueryText(db, "SELECT value FROM meta WHERE name = 'format'", &format);
  if (rc != SQLITE_OK) {
    // SQLite gives this code when the table or column does not exist, so the content is wrong. A
    // lock or an I/O error goes through Failed and does not condemn the file.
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
  // Preparing is enough to resolve the table and its four columns; the statement is never stepped.
  rc = sqlite3_prepare_v2(db, "SELECT key, kind, ivalue, tvalue FROM prefs LIMIT 0", -1, &raw,
                          nullptr);
  StmtHandle stmt(raw);
  if (rc != SQLITE_OK) {
    return {Verdict::kDamaged, SQLITE_ERROR, "its prefs table is missing or malformed"};
  }
  raw = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_schema", -1, &raw, nullptr);
  StmtHandle objects(raw);
  // Ends with SQLITE_DONE after the last object. A failed prepare skips the loop and is caught by
  // the check below it.
  while (rc == SQLITE_OK && (rc = sqlite3_step(raw)) == SQLITE_ROW) {
    const std::string type = ColumnText(raw, 0);
    const std::string name = ColumnText(raw, 1);
    // The autoindexes are those SQLite makes itself for key constraints. A new table or index must
    // be added here, or every store holding it is judged damaged.
    const bool ours = (type == "table" && (name == "meta" || name == "prefs")) ||
                      (type == "index" &&
                       (name == "sqlite_autoindex_meta_1" || name == "sqlite_autoindex_prefs_1"));
    if (!ours) {
      return {Verdict::kDamaged, SQLITE_ERROR,
              "it holds a " + type + " '" + name + "' that the game never makes"};
    }
    rc = SQLITE_OK;
  }
  if (rc != SQLITE_DONE) return Failed(db, rc);
  return {Verdict::kGood, 0, {}};
}

Inspection Inspect(const fs::path& path) {
  std::error_code ec;
  for (std::string_view suffix : {"", "-wal", "-shm", "-journal"}) {
    if (fs::is_symlink(fs::symlink_status(WithSuffix(path, suffix), ec))) {
      return {Verdict::kRefused, SQLITE_CANTOPEN,
              PathText(WithSuffix(path, suffix)) +
                  " is a link; files of the data folder are never reached through links"};
    }
  }
  if (!Exists(path)) {
    // Not kMissing: a new database created here would meet the old WAL.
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
  // The id the file holds on its own, before any WAL is applied (immutable reads skip the WAL).
  std::string fileId;
  const bool hasWal = Exists(WithSuffix(path, "-wal"));
  if (hasWal) {
    DbHandle alone;
    if (OpenDb(FileUri(path, "?immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, alone) ==
            SQLITE_OK &&
        CheckSchema(alone.get()).verdict == Verdict::kGood) {
      QueryText(alone.get(), "SELECT value FROM meta WHERE name = 'id'", &fileId);
    }
  }
  // The file passed on its own if `fileId` is set, so damage seen only with the WAL is the WAL's
  // fault. kUnavailable passes unchanged, since a lock proves nothing about either.
  auto judged = [&](Inspection withWal) {
    if (fileId.empty() || withWal.verdict == Verdict::kUnavailable) return withWal;
    std::string why = withWal.verdict == Verdict::kGood ? std::string() : withWal.reason;
    if (why.empty()) return withWal;
    return Inspection{Verdict::kForeignWal, SQLITE_CORRUPT,
                      "does not belong to this store (with it the store " + why + ")"};
  };
  DbHandle db;
  int rc = OpenDb(path.string(), SQLITE_OPEN_READWRITE, db);
  if (rc != SQLITE_OK) return judged(Failed(db.get(), rc));
  // Closing would otherwise checkpoint and delete the WAL, destroying the evidence of a damaged
  // file before it is moved aside; a healthy WAL is left for the real connection to use.
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  std::string result;
  // SQLite reads the file lazily, so content that is no database tends to show up here and not at
  // the open.
  rc = QueryText(db.get(), "PRAGMA integrity_check(1)", &result);
  if (rc != SQLITE_OK) return judged(Failed(db.get(), rc));
  if (result != "ok") {
    return judged({Verdict::kDamaged, SQLITE_CORRUPT, "failed the integrity check: " + result});
  }
  Inspection schema = CheckSchema(db.get());
  if (schema.verdict != Verdict::kGood) return judged(schema);
  if (!fileId.empty()) {
    std::string walId;
    // This read goes through the WAL: if the file says A and the WAL's meta page says B, `walId`
    // is B and the WAL is foreign.
    QueryText(db.get(), "SELECT value FROM meta WHERE name = 'id'", &walId);
    if (walId != fileId) {
      return {Verdict::kForeignWal, SQLITE_CORRUPT,
              "was written for another store (id " + (walId.empty() ? "none" : walId) +
                  ", the store's is " + fileId + ")"};
    }
  }
  return schema;
}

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
      // -1 copies all pages in one step, and success is SQLITE_DONE, not SQLITE_OK.
      rc = sqlite3_backup_step(backup, -1);
      // Finish must run whatever the step gave, as it releases the backup; an error from the step
      // takes precedence.
      int finish = sqlite3_backup_finish(backup);
      rc = rc == SQLITE_DONE ? finish : rc;
    }
  }
  std::string mode;
  // The copied header still asks for WAL mode, so this has to come after the backup.
  if (rc == SQLITE_OK) rc = QueryText(dest.get(), "PRAGMA journal_mode=DELETE", &mode);
  std::string check;
  if (rc == SQLITE_OK) rc = QueryText(dest.get(), "PRAGMA quick_check(1)", &check);
  if (rc == SQLITE_OK && check != "ok") {
    return {SQLITE_CORRUPT, "the copy failed its check: " + check};
  }
  if (rc != SQLITE_OK) return {rc & 0xff, ErrText(dest.get(), rc)};
  return {};
}

}  // namespace sp::store
