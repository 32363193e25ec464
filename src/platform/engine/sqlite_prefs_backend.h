#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/engine/prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sp {

// Tuning and test seams of the durable store; the defaults are what the game runs with.
struct SqlitePrefsOptions {
  // Clock behind the backup rate limit; tests inject a hand-moved one. It is the wall clock
  // because the limit holds across launches: the time of the last copy is that file's own.
  std::function<std::chrono::system_clock::time_point()> clock;
  // Shortest gap between two backup copies, however many scene loads or launches happen in
  // between, so a crash loop cannot push every good generation out of the ring.
  std::chrono::system_clock::duration backupInterval = std::chrono::minutes(1);
  // Commits between two checkpoints while the game keeps writing; bounds the WAL file.
  int checkpointEvery = 100;
  // Quiet time after which the writer checkpoints what is left in the WAL.
  std::chrono::milliseconds idleCheckpoint{500};
  // Runs on the writer thread before each write; a non-zero SQLite result code makes that write
  // fail as the disk would have (full, busy, I/O error). Lets tests drive the failure path.
  std::function<int()> writeFault;
  // Called at each step of opening, recovery and backups after which the files on disk are in a
  // new state; tests end the process there to prove that a crash at any of them loses nothing.
  std::function<void(std::string_view step)> crashPoint;
};

// The engine's durable preferences: "<dir>/prefs.db", a SQLite file in WAL mode with
// synchronous=FULL, so a committed frame survives a crash or a power cut.
//
// The frame never waits on the disk. Commit only queues the batch; a writer thread applies the
// batches in order, each in one transaction, and also runs the checkpoints (automatic ones are
// off, because one stalls for milliseconds inside whichever commit triggers it) and the backup
// copies. The browser build has no threads: there Commit, Flush and BackupPoint do the writer's
// work themselves, and with no quiet-time checkpoint the WAL is folded in every checkpointEvery
// commits and on close.
// A batch that cannot be written (disk full, folder read-only, file locked) is kept and
// retried, together with everything queued after it, when the next batch arrives or on Flush,
// so nothing the game holds in memory is lost while the cause lasts; the log hears of it once
// per kind of failure and once when writes succeed again.
//
// When the writer falls behind (a slow disk), the batches waiting for it go to the disk together
// in one transaction, still whole and in order, so a crash loses at most the frames that ended
// during the last two syncs.
//
// Opening never fails: a damaged or foreign file is moved aside under a timestamped name and
// replaced by the newest good backup (prefs.db.bak1..3, newest first) or a fresh store; a
// missing store beside its backups is restored from them, as a crash in the middle of a recovery
// leaves it. A folder that cannot be written leaves the store running in memory, reading what it
// still can. A store that exists but cannot be read at all (no permission, a link) is never
// written in that session: the game plays from an empty store kept in memory, so the real
// progress stays as it is for the next launch.
class SqlitePrefsBackend final : public PrefsBackend {
 public:
  // Whether a writer thread does the writes: everywhere but the browser build, which has no
  // threads (they would need a cross-origin isolated page). There the caller writes each batch
  // itself; its file system lives in memory, so that costs the frame no disk wait either.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  static constexpr bool kWriterThread = false;
#else
  static constexpr bool kWriterThread = true;
#endif

  explicit SqlitePrefsBackend(std::filesystem::path dataDir, SqlitePrefsOptions options = {});
  // Flushes and stops the writer; changes that still cannot be written are reported as lost.
  ~SqlitePrefsBackend() override;
  SqlitePrefsBackend(const SqlitePrefsBackend&) = delete;
  SqlitePrefsBackend& operator=(const SqlitePrefsBackend&) = delete;

  // The stored entries with every queued or unwritten batch applied, i.e. what the game last
  // wrote. Waits for the writer.
  PrefsMap Load() override;
  void Commit(std::vector<PrefsChange> batch) override;
  // Also retries a batch that failed before, so pause and quit give the disk one more chance.
  void Flush() override;
  // Queues a backup copy unless one was made less than backupInterval ago.
  void BackupPoint() override;

  [[nodiscard]] const std::filesystem::path& path() const { return dbPath_; }

 private:
  enum class JobKind { kBatch, kFlush, kBackup };
  struct Job {
    JobKind kind;
    std::vector<PrefsChange> batch;
    std::size_t frames = 1;                        // batches merged into `batch`
    std::chrono::system_clock::time_point when{};  // of a backup point
  };
  // Net effect of batches not yet written: the newest value per key, nullopt for a removal.
  using PendingMap = std::map<std::string, std::optional<PrefsValue>, std::less<>>;
  struct Status {
    int code = 0;  // SQLite primary result code; 0 when fine
    std::string message;
  };

  // Startup and reopen: folder, damage recovery, connection, statements.
  Status OpenStore();
  void CloseStore();
  PrefsMap ReadEntries(sqlite3* db, const std::filesystem::path& source) const;
  // What can still be read of the store (or of its newest backup when it is missing); nullopt
  // when it is there but cannot be read.
  std::optional<PrefsMap> ReadOnlySnapshot() const;
  void CrashPoint(std::string_view step) const;
  [[nodiscard]] std::chrono::system_clock::time_point Now() const;

  // Writer thread.
  void WriterLoop();
  // Takes the front job (with the batches waiting behind it) and runs it; `lock` holds
  // queueMutex_ before and after.
  void RunFront(std::unique_lock<std::mutex>& lock);
  // Without threads (the browser build) the caller writes: runs every queued job at once.
  void RunQueuedHere();
  void RunJob(Job& job);
  void ApplyBatch(std::vector<PrefsChange>& batch, std::size_t frames);
  // Folds the batches waiting behind the front one into it (they are written together).
  std::size_t TakeWaitingBatches(std::vector<PrefsChange>& batch);
  void RetryPending();
  // `frames` counts towards the next checkpoint.
  Status WriteInTransaction(const std::function<int()>& writeRows, std::size_t frames = 1);
  int WriteChange(const std::string& key, const std::optional<PrefsValue>& value);
  void ReportFailure(const Status& status);
  void ReportRecovered();
  void Checkpoint();
  void MakeBackup(std::chrono::system_clock::time_point now);

  const std::filesystem::path dir_;
  const std::filesystem::path dbPath_;
  const SqlitePrefsOptions options_;

  // Owned by the writer thread after construction; Load borrows them under dbMutex_.
  mutable std::mutex dbMutex_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  sqlite3_stmt* touch_ = nullptr;
  PendingMap pending_;
  PrefsMap snapshot_;  // what could still be read while the store is not writable
  int failureCode_ = 0;
  // Set when the store exists but could not be read at start: nothing of this session is written.
  bool neverWrite_ = false;
  int commitsSinceCheckpoint_ = 0;

  std::mutex queueMutex_;
  std::condition_variable queueCv_;
  std::condition_variable doneCv_;
  std::deque<Job> queue_;
  std::uint64_t enqueued_ = 0;
  std::uint64_t finished_ = 0;
  bool stopping_ = false;
  std::optional<std::chrono::system_clock::time_point> lastBackup_;

  std::thread writer_;
};

}  // namespace sp
