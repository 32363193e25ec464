// What the preferences store costs the frame that commits to it, judged against the same batches
// handed plainly to another thread in turns with it; a bare SQLite write of them done on the
// game's thread is printed beside. Ends with one goal line that scripts can grep.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "bench_goal.h"
#include "platform/engine/log.h"
#include "platform/engine/sqlite_prefs_backend.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 3000;
constexpr int kWritesPerFrame = 10;
constexpr int kKeys = 200;
// Longer than one synchronous=FULL commit on a typical disk, so most frames overlap a commit
// in progress on the writer thread without the queue growing without bound.
constexpr auto kFramePeriod = std::chrono::milliseconds(4);
// A scene load, and with it a backup point, every this many frames.
constexpr int kFramesPerScene = 300;

struct FrameStats {
  double maxUs = 0;
  double totalUs = 0;
  long frames = 0;
  std::vector<double> samples;
  void Add(double us) {
    maxUs = std::max(maxUs, us);
    totalUs += us;
    ++frames;
    samples.push_back(us);
  }
  void Merge(const FrameStats& o) {
    maxUs = std::max(maxUs, o.maxUs);
    totalUs += o.totalUs;
    frames += o.frames;
    samples.insert(samples.end(), o.samples.begin(), o.samples.end());
  }
  [[nodiscard]] double MeanUs() const { return frames > 0 ? totalUs / frames : 0; }
  [[nodiscard]] double P99Us() const {
    if (samples.empty()) return 0;
    std::vector<double> v = samples;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(0.99 * static_cast<double>(v.size() - 1))];
  }
};

FrameStats gStore;
FrameStats gBaseline;
FrameStats gHandOff;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "store-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string KeyFor(int frame, int write) {
  return "level" + std::to_string((frame * kWritesPerFrame + write) % kKeys) + ".best";
}

// A level result's worth of writes: mostly integers, some texts.
std::vector<sp::PrefsChange> FrameBatch(int frame) {
  std::vector<sp::PrefsChange> batch;
  batch.reserve(kWritesPerFrame);
  for (int write = 0; write < kWritesPerFrame; ++write) {
    if (write % 4 == 3) {
      batch.push_back({KeyFor(frame, write), "car" + std::to_string(frame % 6)});
    } else {
      batch.push_back({KeyFor(frame, write), frame * 7 + write});
    }
  }
  return batch;
}

double MicrosSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The store's frames and the least a frame can pay to get its writes off the game's thread,
// taking turns: the batch handed to a waiting thread that drops it, no disk at all, half a frame
// after each of the store's frames and at the same pace. A frame's tail on a shared machine (the
// scheduler, page faults) shows in both, and a burst of other work meets both, so the store's
// tail is judged against the hand-off's measured beside it.
void BM_StoreCommitAndPlainHandOffInTurns(benchmark::State& state) {
  TempDir dir;
  std::chrono::system_clock::time_point fakeNow = std::chrono::system_clock::now();
  sp::SqlitePrefsOptions options;
  options.clock = [&fakeNow] { return fakeNow; };
  auto store = std::make_unique<sp::SqlitePrefsBackend>(dir.path() / "data", options);
  benchmark::DoNotOptimize(store->Load());

  std::mutex mutex;
  std::condition_variable wake;
  std::vector<std::vector<sp::PrefsChange>> queue;
  bool done = false;
  std::thread worker([&] {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return done || !queue.empty(); });
      queue.clear();
      if (done) return;
    }
  });

  FrameStats stats, handOff;
  int frame = 0;
  Clock::time_point nextFrame = Clock::now();
  for (auto _ : state) {
    std::vector<sp::PrefsChange> batch = FrameBatch(frame);
    const bool sceneLoad = frame % kFramesPerScene == 0;
    if (sceneLoad) fakeNow += std::chrono::minutes(1);
    Clock::time_point start = Clock::now();
    store->Commit(std::move(batch));
    if (sceneLoad) store->BackupPoint();
    const double us = MicrosSince(start);
    state.SetIterationTime(us / 1e6);
    stats.Add(us);

    std::this_thread::sleep_until(nextFrame + kFramePeriod / 2);
    batch = FrameBatch(frame);
    start = Clock::now();
    {
      std::lock_guard lock(mutex);
      queue.push_back(std::move(batch));
    }
    wake.notify_one();
    handOff.Add(MicrosSince(start));

    ++frame;
    nextFrame += kFramePeriod;
    std::this_thread::sleep_until(nextFrame);
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  wake.notify_one();
  worker.join();
  store->Flush();
  store.reset();
  state.counters["max_us"] = stats.maxUs;
  state.counters["mean_us"] = stats.MeanUs();
  state.counters["p99_us"] = stats.P99Us();
  state.counters["hand_off_p99_us"] = handOff.P99Us();
  gStore.Merge(stats);
  gHandOff.Merge(handOff);
}
BENCHMARK(BM_StoreCommitAndPlainHandOffInTurns)
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The same frames written the obvious way: one transaction per frame on the game's thread,
// WAL with synchronous=NORMAL and SQLite's automatic checkpoints.
void BM_RawSqliteUpsertSameThread(benchmark::State& state) {
  TempDir dir;
  const std::string path = (dir.path() / "raw.db").string();
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  bool ready = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
               sqlite3_exec(db,
                            "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                            "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL,"
                            " ivalue INTEGER, tvalue TEXT);",
                            nullptr, nullptr, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(db,
                                  "INSERT INTO prefs VALUES(?1, ?2, ?3, ?4) ON CONFLICT(key) DO"
                                  " UPDATE SET kind = excluded.kind, ivalue = excluded.ivalue,"
                                  " tvalue = excluded.tvalue",
                                  -1, &upsert, nullptr) == SQLITE_OK;
  if (!ready) {
    state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
    return;
  }
  FrameStats stats;
  int frame = 0;
  for (auto _ : state) {
    std::vector<sp::PrefsChange> batch = FrameBatch(frame);
    const Clock::time_point start = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const sp::PrefsChange& change : batch) {
      sqlite3_bind_text(upsert, 1, change.key.c_str(), -1, SQLITE_STATIC);
      if (const auto* number = std::get_if<std::int32_t>(&*change.value)) {
        sqlite3_bind_int(upsert, 2, 0);
        sqlite3_bind_int(upsert, 3, *number);
        sqlite3_bind_null(upsert, 4);
      } else {
        const auto& text = std::get<std::string>(*change.value);
        sqlite3_bind_int(upsert, 2, 1);
        sqlite3_bind_null(upsert, 3);
        sqlite3_bind_text(upsert, 4, text.c_str(), -1, SQLITE_STATIC);
      }
      sqlite3_step(upsert);
      sqlite3_reset(upsert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double us = MicrosSince(start);
    state.SetIterationTime(us / 1e6);
    stats.Add(us);
    ++frame;
  }
  sqlite3_finalize(upsert);
  sqlite3_close(db);
  state.counters["max_us"] = stats.maxUs;
  state.counters["mean_us"] = stats.MeanUs();
  gBaseline.Merge(stats);
}
BENCHMARK(BM_RawSqliteUpsertSameThread)
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  sp::Log::SetEcho(true);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const bool measured = gStore.frames > 0 && gHandOff.frames > 0;
  std::printf(
      "store: frame max %.1f us, p99 %.1f us; same-thread SQLite max %.1f us, p99 %.1f us;"
      " plain hand-off max %.1f us, p99 %.1f us\n",
      gStore.maxUs, gStore.P99Us(), gBaseline.maxUs, gBaseline.P99Us(), gHandOff.maxUs,
      gHandOff.P99Us());
  // The slowest frames, judged by their 99th percentile against the hand-off's in this run.
  const double p99 = gStore.P99Us(), reference = gHandOff.P99Us();
  PrintGoal("store-frame-p99", p99, "us", reference, "2x baseline",
            measured && p99 <= 2 * reference);
  return 0;
}
