// The ring of backup copies (prefs.db.bak1..3, newest first).

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/engine/log.h"
#include "platform/engine/sqlite_prefs_backend.h"
#include "platform/engine/sqlite_store_files.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// The toolchain's utimensat hands its times on as milliseconds, which node's file calls (under
// test) read as seconds; a date means the same to those and to the page's file system.
EM_JS(void, sp_set_file_time, (const char* path, double milliseconds), {
  var when = new Date(milliseconds);
  FS.utime(UTF8ToString(path), when, when);
});
#endif

namespace sp {
using namespace store;  // the helpers shared by the parts of the store

namespace {

// A copy made less than an interval ago, by this process or an earlier one, is recent: its file's
// time says when it was made. A time far in the future means the clock was set back; the ring
// then turns again rather than never.
bool RecentBackup(const fs::path& newest, std::chrono::system_clock::time_point now,
                  std::chrono::system_clock::duration interval) {
  struct stat st {};
  if (::lstat(newest.c_str(), &st) != 0) return false;
  const auto made = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  return now - made < interval && made - now < std::chrono::hours(24);
}

void SetFileTime(const fs::path& path, std::chrono::system_clock::time_point when) {
#if defined(__EMSCRIPTEN__)
  sp_set_file_time(path.c_str(),
                   std::chrono::duration<double, std::milli>(when.time_since_epoch()).count());
#else
  const auto since = when.time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
  const std::array<timespec, 2> times{
      timespec{static_cast<time_t>(secs.count()), static_cast<long>(nanos.count())},
      timespec{static_cast<time_t>(secs.count()), static_cast<long>(nanos.count())}};
  ::utimensat(AT_FDCWD, path.c_str(), times.data(), AT_SYMLINK_NOFOLLOW);
#endif
}

}  // namespace

std::chrono::system_clock::time_point SqlitePrefsBackend::Now() const {
  return options_.clock ? options_.clock() : std::chrono::system_clock::now();
}

void SqlitePrefsBackend::BackupPoint() {
  if (neverWrite_) return;
  const auto now = Now();
  {
    std::lock_guard lock(queueMutex_);
    if (lastBackup_ && now - *lastBackup_ < options_.backupInterval) return;
    lastBackup_ = now;
    queue_.push_back({JobKind::kBackup, {}, 1, now});
    ++enqueued_;
  }
  queueCv_.notify_one();
  if constexpr (!kWriterThread) RunQueuedHere();
}

void SqlitePrefsBackend::MakeBackup(std::chrono::system_clock::time_point now) {
  if (db_ == nullptr || neverWrite_) return;
  const fs::path newest = WithSuffix(dbPath_, ".bak1");
  if (RecentBackup(newest, now, options_.backupInterval)) return;
  // The ring only turns once the new copy is complete and checked, so a failed backup never
  // costs an older good one.
  const fs::path next = WithSuffix(dbPath_, ".bak-new");
  Copied copied = CopyDatabase(db_, next);
  if (copied.code != SQLITE_OK) {
    RemoveDbFiles(next);
    Log::Error(kTag, "cannot make a backup copy of " + PathText(dbPath_) + ": " + copied.message);
    return;
  }
  SetFileTime(next, now);
  CrashPoint("backup copy made");
  for (int generation = kBackupGenerations; generation > 1; --generation) {
    fs::path older = WithSuffix(dbPath_, ".bak" + std::to_string(generation - 1));
    if (Exists(older)) {
      ::rename(older.c_str(), WithSuffix(dbPath_, ".bak" + std::to_string(generation)).c_str());
      CrashPoint("backup generation moved down");
    }
  }
  if (::rename(next.c_str(), newest.c_str()) != 0) {
    Log::Error(kTag,
               "cannot store the backup copy of " + PathText(dbPath_) + ": " + ErrnoText(errno));
    RemoveDbFiles(next);
  }
  FsyncDir(dir_);
}

}  // namespace sp
