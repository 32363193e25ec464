// What a kill costs when the frames outpace the disk: the store's sync is slowed to a set time,
// a child process commits one frame every few milliseconds, and the parent kills it at a random
// moment and counts the ended frames the store no longer holds. Also times the exit of a run
// that wrote every one of 100,000 frames. Ends with one goal line that scripts can grep.
//
//   store_crash_bench [kills=20] [sync_ms=30] [frame_ms=2]

#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_goal.h"
#include "platform/engine/log.h"
#include "platform/engine/sqlite_prefs_backend.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path MakeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "store-crash-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// Stands in for a slow fsync: every transaction takes this long before it is durable.
sp::SqlitePrefsOptions SlowSync(int syncMs) {
  sp::SqlitePrefsOptions options;
  options.writeFault = [syncMs] {
    std::this_thread::sleep_for(std::chrono::milliseconds(syncMs));
    return 0;
  };
  return options;
}

struct Shared {
  std::atomic<int> ended{-1};
  std::atomic<long> longestWriteUs{0};  // from one transaction's start to the next one's
};

struct Kill {
  int lostFrames = 0;
  double longestWriteMs = 0;
};

// One kill: gives the ended frames lost and the longest write cycle seen before it.
Kill KillOnce(int syncMs, int frameMs, int killAfterMs) {
  const fs::path dir = MakeTempDir();
  auto* shared = static_cast<Shared*>(
      ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  new (shared) Shared();
  const pid_t child = ::fork();
  if (child == 0) {
    sp::SqlitePrefsOptions options;
    options.writeFault = [syncMs, shared, last = Clock::time_point()]() mutable {
      const auto now = Clock::now();
      if (last != Clock::time_point()) {
        const long us = std::chrono::duration_cast<std::chrono::microseconds>(now - last).count();
        if (us > shared->longestWriteUs.load()) shared->longestWriteUs.store(us);
      }
      last = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(syncMs));
      return 0;
    };
    sp::SqlitePrefsBackend store(dir, options);
    auto next = Clock::now();
    for (int frame = 0;; ++frame) {
      store.Commit({{"frame", frame}, {"f" + std::to_string(frame % 50), frame}});
      shared->ended.store(frame);
      next += std::chrono::milliseconds(frameMs);
      std::this_thread::sleep_until(next);
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
  ::kill(child, SIGKILL);
  const int lastEnded = shared->ended.load();
  const double longestMs = static_cast<double>(shared->longestWriteUs.load()) / 1000.0;
  ::waitpid(child, nullptr, 0);
  ::munmap(shared, sizeof(Shared));
  int durable = -1;
  {
    sp::SqlitePrefsBackend store(dir);
    const sp::PrefsMap entries = store.Load();
    if (auto it = entries.find("frame"); it != entries.end()) durable = std::get<int>(it->second);
  }
  fs::remove_all(dir);
  return {lastEnded - durable, longestMs};
}

}  // namespace

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::atoi(argv[1]) : 20;
  const int syncMs = argc > 2 ? std::atoi(argv[2]) : 30;
  const int frameMs = argc > 3 ? std::atoi(argv[3]) : 2;
  sp::Log::SetEcho(false);
  std::mt19937 random(1);
  std::vector<int> lost;
  double longestWriteMs = 0;
  int withinBound = 0;
  for (int k = 0; k < kills; ++k) {
    const Kill kill =
        KillOnce(syncMs, frameMs, std::uniform_int_distribution<int>(300, 700)(random));
    lost.push_back(kill.lostFrames);
    longestWriteMs = std::max(longestWriteMs, kill.longestWriteMs);
    // Only the frames ended during the last two write cycles may be lost.
    withinBound += kill.lostFrames * frameMs <= 2 * kill.longestWriteMs + frameMs ? 1 : 0;
  }
  std::sort(lost.begin(), lost.end());
  const int worst = lost.back();
  std::printf(
      "%d kills, sync %d ms, a frame every %d ms: ended frames lost median %d, worst %d "
      "(%d ms of play); longest write cycle seen %.0f ms\n",
      kills, syncMs, frameMs, lost[lost.size() / 2], worst, worst * frameMs, longestWriteMs);

  // A run that writes every frame as fast as it can, then exits (the flush at quit).
  const fs::path dir = MakeTempDir();
  double exitMs = 0;
  {
    sp::SqlitePrefsBackend store(dir, SlowSync(syncMs));
    for (int frame = 0; frame < 100000; ++frame) store.Commit({{"frame", frame}});
    const auto start = Clock::now();
    store.Flush();
    exitMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  fs::remove_all(dir);
  std::printf("100000 frames written as fast as possible: the flush at exit took %.0f ms\n",
              exitMs);
  // The bound the architecture promises: the frames of the last two write cycles (each one sync
  // when the machine is not starved) plus the one in progress.
  PrintGoal("store-kill-loses-two-writes-at-most", withinBound, "kills", kills,
            "every kill within two write cycles and a frame", withinBound == kills);
  return withinBound == kills ? 0 : 1;
}
