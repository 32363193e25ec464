// The writer thread: applies the queued batches in order, keeps and retries what the disk refused,
// and checkpoints the WAL.

#include <iterator>

#include "platform/engine/log.h"
#include "platform/engine/sqlite_prefs_backend.h"
#include "platform/engine/sqlite_store_files.h"

namespace sp {
using namespace store;  // the helpers shared by the parts of the store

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
    RunFront(lock);
  }
}

void SqlitePrefsBackend::RunFront(std::unique_lock<std::mutex>& lock) {
  Job job = std::move(queue_.front());
  queue_.pop_front();
  if (job.kind == JobKind::kBatch) job.frames += TakeWaitingBatches(job.batch);
  const std::size_t taken = job.frames;
  lock.unlock();
  RunJob(job);
  lock.lock();
  finished_ += taken;
  doneCv_.notify_all();
}

void SqlitePrefsBackend::RunQueuedHere() {
  std::unique_lock lock(queueMutex_);
  while (!queue_.empty()) RunFront(lock);
}

std::size_t SqlitePrefsBackend::TakeWaitingBatches(std::vector<PrefsChange>& batch) {
  // Called with the queue locked. Each frame would otherwise be its own synced transaction, and
  // with a disk slower than the frames the queue (and what a crash loses) would grow without
  // bound. Applied in order in one transaction, the merged batches still land whole or not at
  // all. A flush or a backup in the queue ends the run, so each sees the batches before it.
  std::size_t taken = 0;
  while (!queue_.empty() && queue_.front().kind == JobKind::kBatch) {
    std::vector<PrefsChange>& next = queue_.front().batch;
    batch.insert(batch.end(), std::make_move_iterator(next.begin()),
                 std::make_move_iterator(next.end()));
    queue_.pop_front();
    ++taken;
  }
  return taken;
}

void SqlitePrefsBackend::RunJob(Job& job) {
  std::lock_guard lock(dbMutex_);
  switch (job.kind) {
    case JobKind::kBatch:
      ApplyBatch(job.batch, job.frames);
      break;
    case JobKind::kFlush:
      RetryPending();
      break;
    case JobKind::kBackup:
      MakeBackup(job.when);
      break;
  }
}

void SqlitePrefsBackend::ApplyBatch(std::vector<PrefsChange>& batch, std::size_t frames) {
  if (neverWrite_) {
    for (PrefsChange& change : batch) {
      pending_.insert_or_assign(std::move(change.key), std::move(change.value));
    }
    return;
  }
  if (batch.empty()) {
    RetryPending();
    return;
  }
  if (pending_.empty() && db_ != nullptr) {
    Status status = WriteInTransaction(
        [&] {
          for (const PrefsChange& change : batch) {
            if (int rc = WriteChange(change.key, change.value); rc != SQLITE_OK) return rc;
          }
          return SQLITE_OK;
        },
        frames);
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
  if (pending_.empty() || neverWrite_) return;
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
    const std::function<int()>& writeRows, std::size_t frames) {
  if (options_.writeFault) {
    if (int rc = options_.writeFault(); rc != SQLITE_OK) return {rc & 0xff, sqlite3_errstr(rc)};
  }
  int rc = Exec(db_, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK) {
    rc = writeRows();
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(touch_);
      sqlite3_reset(touch_);
      rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    if (rc == SQLITE_OK) rc = Exec(db_, "COMMIT");
  }
  if (rc != SQLITE_OK) {
    Status status{rc & 0xff, sqlite3_errmsg(db_)};
    if (sqlite3_get_autocommit(db_) == 0) Exec(db_, "ROLLBACK");
    return status;
  }
  commitsSinceCheckpoint_ += static_cast<int>(frames);
  if (options_.checkpointEvery > 0 && commitsSinceCheckpoint_ >= options_.checkpointEvery) {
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

}  // namespace sp
