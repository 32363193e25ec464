// The store as the engine sees it: start-up, the entries read back, and the queue to the writer.

#include "platform/engine/sqlite_prefs_backend.h"

#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/engine/log.h"
#include "platform/engine/sqlite_store_files.h"

namespace sp {
using namespace store;  // the helpers shared by the parts of the store

namespace {

// Changes `entries` in place: a value adds or replaces its key, nullopt removes it, and removing
// an absent key does nothing.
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

// dbPath_ builds on dir_ rather than on the moved-from parameter, which relies on dir_ being
// declared first.
SqlitePrefsBackend::SqlitePrefsBackend(std::filesystem::path dataDir, SqlitePrefsOptions options)
    : dir_(std::move(dataDir)), dbPath_(dir_ / "prefs.db"), options_(std::move(options)) {
  Status status = OpenStore();
  if (status.code != SQLITE_OK) {
    failureCode_ = status.code;
    // An empty map also counts as read: it means there was no store and no backup, so there is
    // nothing to protect. While db_ is null, Load serves this snapshot.
    if (std::optional<PrefsMap> read = ReadOnlySnapshot()) {
      snapshot_ = std::move(*read);
      Log::Error(kTag, "cannot open " + PathText(dbPath_) + " for writing (" + status.message +
                           "); preferences are kept in memory only (" +
                           std::to_string(snapshot_.size()) +
                           " entries read) until the folder can be written");
    } else {
      // Playing on from nothing and saving later would write an empty start over the real
      // progress once the file can be reached again.
      neverWrite_ = true;
      Log::Error(kTag, "cannot read " + PathText(dbPath_) + " (" + status.message +
                           "); this session plays from an empty store kept in memory and saves "
                           "nothing, so the progress stored there stays as it is");
    }
  }
  // Started last, since the writer takes over the members set above.
  if constexpr (kWriterThread) writer_ = std::thread(&SqlitePrefsBackend::WriterLoop, this);
}

SqlitePrefsBackend::~SqlitePrefsBackend() {
  // The order matters: Flush gets the queued work done, stopping_ changes under queueMutex_ so
  // that a writer about to wait cannot miss it, and the join ends the writer's use of the
  // connection before CloseStore.
  Flush();
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
  }
  queueCv_.notify_all();
  if (writer_.joinable()) writer_.join();
  std::lock_guard lock(dbMutex_);
  if (!pending_.empty() && neverWrite_) {
    Log::Info(kTag, std::to_string(pending_.size()) +
                        " changed entries of this session were kept in memory only, as the store "
                        "could not be read at start");
  } else if (!pending_.empty()) {
    Log::Error(kTag, std::to_string(pending_.size()) + " changed entries could not be saved to " +
                         PathText(dbPath_) + " and are lost");
  }
  CloseStore();
}

// One bad row does not cost the rest: it is counted and left out, and the log gets a single line
// with the total and the first case.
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
  // Lets the loop take its first step. If the prepare failed, rc keeps that error, the loop is
  // passed over and the check for SQLITE_DONE below reports it.
  if (rc == SQLITE_OK) rc = SQLITE_ROW;
  while (rc == SQLITE_ROW && (rc = sqlite3_step(raw)) == SQLITE_ROW) {
    // SQLite allows NULL in a TEXT PRIMARY KEY, so the schema alone does not rule this out.
    if (sqlite3_column_type(raw, 0) == SQLITE_NULL) {
      skip("", "no key");
      continue;
    }
    std::string key = ColumnText(raw, 0);
    const bool kindIsInt = sqlite3_column_type(raw, 1) == SQLITE_INTEGER;
    // Column reads convert silently, so a kind stored as the text '1' would come back as 1;
    // testing the type first stops that. The value columns are tested for the same reason.
    const sqlite3_int64 kind = kindIsInt ? sqlite3_column_int64(raw, 1) : -1;
    if (kind == kKindInt) {
      if (sqlite3_column_type(raw, 2) != SQLITE_INTEGER) {
        skip(key, "integer entry without an integer value");
        continue;
      }
      sqlite3_int64 value = sqlite3_column_int64(raw, 2);
      // The column holds 64 bits but an entry only 32: 2147483648 is left out here, where the cast
      // would turn it into -2147483648.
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
  // Reached with an error when the prepare or a step failed; the entries read up to then are still
  // returned.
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

std::optional<PrefsMap> SqlitePrefsBackend::ReadOnlySnapshot() const {
  auto read = [&](const fs::path& file) -> std::optional<PrefsMap> {
    // Plain read-only first so a WAL left by a crash is seen; immutable when even the -shm file
    // cannot be created in a locked folder.
    for (std::string_view query : {"?mode=ro", "?immutable=1"}) {
      DbHandle db;
      if (OpenDb(FileUri(file, query), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, db) != SQLITE_OK) {
        continue;
      }
      // A file that opens but fails the schema check is tried with the second query too before it
      // counts as unreadable.
      if (CheckSchema(db.get()).verdict == Verdict::kGood) return ReadEntries(db.get(), file);
    }
    return std::nullopt;
  };
  // What is reached through a link is not the player's store, and reading it would show the game
  // someone else's data.
  std::error_code ec;
  for (std::string_view suffix : {"", "-wal", "-shm", "-journal"}) {
    // symlink_status looks at the link itself instead of following it, and a file that does not
    // exist passes.
    if (fs::is_symlink(fs::symlink_status(WithSuffix(dbPath_, suffix), ec))) return std::nullopt;
  }
  // A store that is present decides alone: if it cannot be read, the result is nullopt and no
  // older backup stands in for it.
  if (Exists(dbPath_)) return read(dbPath_);
  // A store lost in the middle of a recovery reads as its newest backup, which is what the
  // next launch that can write restores.
  bool anyBackup = false;
  for (int generation = 1; generation <= kBackupGenerations; ++generation) {
    fs::path backup = WithSuffix(dbPath_, ".bak" + std::to_string(generation));
    if (!Exists(backup)) continue;
    anyBackup = true;
    if (std::optional<PrefsMap> entries = read(backup)) return entries;
  }
  // Backups that exist but cannot be read mean there is progress to protect, so this is nullopt;
  // with none at all, the empty map stands for a new player.
  if (anyBackup) return std::nullopt;
  return PrefsMap{};
}

PrefsMap SqlitePrefsBackend::Load() {
  // Flushing comes before dbMutex_ is taken, so the writer can still work while this waits.
  // Whatever it could not write stays in pending_ and is laid over the stored entries, so a key
  // saved as 3 with an unwritten 5 loads as 5.
  Flush();
  std::lock_guard lock(dbMutex_);
  PrefsMap entries = db_ != nullptr ? ReadEntries(db_, dbPath_) : snapshot_;
  return Overlay(entries, pending_);
}

void SqlitePrefsBackend::Commit(std::vector<PrefsChange> batch) {
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back({JobKind::kBatch, std::move(batch)});
    // Counted under the same lock as the push, so that the ticket Flush draws covers exactly the
    // jobs queued before it and its own.
    ++enqueued_;
  }
  queueCv_.notify_one();
  if constexpr (!kWriterThread) RunQueuedHere();
}

void SqlitePrefsBackend::Flush() {
  std::unique_lock lock(queueMutex_);
  queue_.push_back({JobKind::kFlush, {}});
  // With 7 jobs counted so far the ticket is 8, and the wait ends once finished_ reaches 8; jobs
  // queued later by others do not prolong it.
  const std::uint64_t ticket = ++enqueued_;
  queueCv_.notify_one();
  if constexpr (!kWriterThread) {
    // The queue runs without the lock held, as in Commit, and the lock is taken back because the
    // wait below needs it.
    lock.unlock();
    RunQueuedHere();
    lock.lock();
  }
  doneCv_.wait(lock, [&] { return finished_ >= ticket; });
}

}  // namespace sp
