// The ring of backup copies (prefs.db.bak1..3, newest first).

#include <cerrno>
#include <cstdio>

#include "platform/engine/log.h"
#include "platform/engine/sqlite_prefs_backend.h"
#include "platform/engine/sqlite_store_files.h"

namespace sp {
using namespace store;  // the helpers shared by the parts of the store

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
