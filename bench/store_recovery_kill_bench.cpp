// A crash loop over a damaged store: each launch finds prefs.db damaged, recovers it from the
// backups and is killed at a random moment within its first 30 ms, as a player's crashing
// launches would be; a clean launch after each kill must find the backup's progress. Ends with
// one goal line that scripts can grep.
//
//   store_recovery_kill_bench [launches=500] [window_us=30000]

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "bench_goal.h"
#include "platform/engine/log.h"
#include "platform/engine/sqlite_prefs_backend.h"

namespace {

namespace fs = std::filesystem;

void Damage(const fs::path& db, std::mt19937& random) {
  std::ofstream out(db, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < 4096; ++i) out.put(static_cast<char>(random() & 0xff));
}

}  // namespace

int main(int argc, char** argv) {
  const int launches = argc > 1 ? std::atoi(argv[1]) : 500;
  const int windowUs = argc > 2 ? std::atoi(argv[2]) : 30000;
  sp::Log::SetEcho(false);
  std::string pattern = (fs::temp_directory_path() / "store-recovery-kill-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 2;
  const fs::path dir = fs::path(pattern) / "data";
  const sp::PrefsMap progress = {{"Coins", 6000}, {"StarLevel6", 3}, {"UnlockLevels", 5}};
  {
    sp::SqlitePrefsBackend store(dir);
    store.Commit({{"Coins", 6000}, {"StarLevel6", 3}, {"UnlockLevels", 5}});
    store.BackupPoint();
  }
  std::mt19937 random(19);
  int killedMidway = 0;
  int empty = 0;
  int wrong = 0;
  for (int n = 0; n < launches; ++n) {
    Damage(dir / "prefs.db", random);
    const pid_t child = ::fork();
    if (child == 0) {
      {
        sp::SqlitePrefsBackend store(dir);
        store.BackupPoint();
        store.Flush();
      }
      ::_exit(0);
    }
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, windowUs)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    killedMidway += WIFSIGNALED(status) ? 1 : 0;
    sp::SqlitePrefsBackend check(dir);
    const sp::PrefsMap found = check.Load();
    empty += found.empty() ? 1 : 0;
    wrong += !found.empty() && found != progress ? 1 : 0;
  }
  fs::remove_all(pattern);
  std::printf(
      "%d launches on a damaged store, %d killed before they ended (within %d us): %d came "
      "back empty, %d with other progress\n",
      launches, killedMidway, windowUs, empty, wrong);
  PrintGoal("store-recovery-kill-keeps-progress", launches - empty - wrong, "launches", launches,
            "every launch after a kill finds the backup's progress", empty == 0 && wrong == 0);
  return empty == 0 && wrong == 0 ? 0 : 1;
}
