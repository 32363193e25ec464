#pragma once

// The file-level helpers shared by the parts of the durable store (opening and recovery, the
// writer thread, backups): SQLite handles, the checks a store file must pass, and the careful
// file operations that keep the player's data when the process dies at any point.

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace sp::store {

namespace fs = std::filesystem;

inline constexpr const char* kTag = "store";
inline constexpr const char* kFormat = "stuntpark-prefs-1";
inline constexpr int kKindInt = 0;
inline constexpr int kKindText = 1;
inline constexpr int kBackupGenerations = 3;

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

inline std::string PathText(const fs::path& path) { return path.string(); }
inline fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
  return fs::path(path.string() + std::string(suffix));
}
std::string ErrnoText(int err);
std::string ErrText(sqlite3* db, int rc);

// SQLite still hands back a handle when opening fails; it must be closed either way. Never
// follows a link at the name, and trusts nothing in the file's schema to run with side effects.
int OpenDb(const std::string& name, int flags, DbHandle& out);
int Exec(sqlite3* db, const char* sql);
// Runs a statement that returns one text row (a pragma) and hands back that text.
int QueryText(sqlite3* db, const char* sql, std::string* out);
// Texts may hold NUL bytes, so the length comes from SQLite, asked after the conversion.
std::string ColumnText(sqlite3_stmt* stmt, int column);

// A crash between rename and the next write must not bring the old directory entry back.
void FsyncDir(const fs::path& dir);
// SQLite creates files with the process umask; the store is private to the player.
bool CreatePrivateFile(const fs::path& path, std::string* error);
void RemoveDbFiles(const fs::path& path);
bool Exists(const fs::path& path);
// Never replaces an existing file, so an earlier damaged copy is never lost.
int RenameNoReplace(const fs::path& from, const fs::path& to);
std::string LocalStamp();
// Renames `path` to `prefix` + a local timestamp (and a counter when that name is taken, also by
// a -wal or -shm of it); gives 0 and the new name, or the errno of the rename.
int MoveAside(const fs::path& path, const fs::path& prefix, fs::path& aside);
// 0600 on the file at `path`, without following a link there.
void MakePrivate(const fs::path& path);
// A random id for a new store, kept in its meta table.
std::string NewStoreId();
// Every write transaction counts itself in the meta table, whose one page also holds the id, so
// every WAL of a store holds its id and a WAL that belongs to another store can be told apart
// (see Inspect). A row rewritten with the same value would not do: SQLite leaves an unchanged
// page out of the WAL.
inline constexpr const char* kTouchStoreId =
    "INSERT INTO meta(name, value) VALUES('writes', 1)"
    " ON CONFLICT(name) DO UPDATE SET value = value + 1";
std::string FileUri(const fs::path& path, std::string_view query);

// kRefused: a link where a file of the store belongs. kForeignWal: the store file is good on its
// own but the WAL beside it was written for another store.
enum class Verdict { kGood, kMissing, kDamaged, kUnavailable, kRefused, kForeignWal };
struct Inspection {
  Verdict verdict;
  int code = 0;
  std::string reason;
};
// Whether the open file carries our schema and nothing else (no trigger, view or other table:
// a trigger put into the file would run with the game's own writes).
Inspection CheckSchema(sqlite3* db);
// Opens the file at `path` on its own and judges it; a link at its name or at a name of its
// journal files is refused.
Inspection Inspect(const fs::path& path);

struct Copied {
  int code = 0;
  std::string message;
};
// Copies a live database page by page with SQLite's online backup, which sees one consistent
// state even while the WAL holds frames that a file copy would miss. The copy leaves WAL mode
// so it is a single self-contained file.
Copied CopyDatabase(sqlite3* source, const fs::path& target);

}  // namespace sp::store
