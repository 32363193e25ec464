// The game killed at any moment loses nothing it had made durable and never leaves a store that
// its own steps could not have written. A child process plays levels and daily claims on one
// data folder and reports each step once it is on disk; the parent kills it with SIGKILL after a
// random delay, then opens the store and checks it.
//
// STUNTPARK_KILLS sets the number of kills. The suite's default keeps it near a minute on a busy
// two-core machine (lower in the sanitizer build, where every run is several times slower);
// tools/kill_test.sh runs a thousand.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/engine/log.h"
#include "reliability/reliability_fixture.h"
#include "support/under_node.h"

namespace sp::test {
namespace {

namespace fs = std::filesystem;

int KillsWanted() {
  const char* text = std::getenv("STUNTPARK_KILLS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : STUNTPARK_DEFAULT_KILLS;
}

// The child: play steps until killed (or until the run is done), telling the parent after each
// step that it is durable.
[[noreturn]] void PlayUntilKilled(const fs::path& dir, const std::vector<std::int32_t>& amounts,
                                  int reportFd) {
  Log::SetEcho(false);
  for (;;) {
    std::string why;
    auto progress = CheckConsistent(ReadStoreOnDisk(dir), amounts, why);
    if (!progress) _exit(3);
    auto step = NextStep(*progress);
    if (!step) {
      const char done = 'd';
      (void)!write(reportFd, &done, 1);
      _exit(0);
    }
    if (!PlayStep(dir, *step, *progress).empty()) _exit(4);
    const char stepDone = 's';
    (void)!write(reportFd, &stepDone, 1);
  }
}

TEST(KillAtAnyMoment, StoreStaysConsistentAndKeepsEveryDurableStep) {
  SP_SKIP_UNDER_NODE("it forks the game and kills it");
  const std::vector<std::int32_t> amounts = CalendarAmounts();
  ASSERT_EQ(amounts.size(), 7u) << "the shipped calendar has a week of rewards";
  const fs::path base = fs::temp_directory_path() / ("stuntpark-kill-" + std::to_string(getpid()));
  fs::remove_all(base);
  std::mt19937 random(20261223);
  const int kills = KillsWanted();
  int killed = 0, runsFinished = 0, folder = 0;
  fs::path dir = base / std::to_string(folder);
  PlayProgress known;  // what the parent has been told is durable

  // The first run plays to its end unkilled: its length sets the range of the kill delays, so
  // kills spread over a whole run on a fast machine and a slow (sanitizer) build alike.
  std::chrono::microseconds runLength{0};
  bool measuring = true;
  while (killed < kills) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      PlayUntilKilled(dir, amounts, pipeFds[1]);
    }
    close(pipeFds[1]);
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    if (measuring) {
      waitpid(child, &status, 0);
      runLength = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - started);
      measuring = false;
    } else {
      // Lives from nothing to a whole run: kills land in opening the store, in the middle of a
      // step and between steps alike.
      std::uniform_int_distribution<std::int64_t> delayMicros(0, runLength.count());
      std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    int stepsReported = 0;
    bool finished = false;
    char c;
    while (read(pipeFds[0], &c, 1) == 1) {
      if (c == 's') ++stepsReported;
      if (c == 'd') finished = true;
    }
    close(pipeFds[0]);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << "the child found a bad store or failed a step";
    } else {
      ++killed;
    }

    // A kill before the first store was made leaves no file; any file left must be sound.
    if (fs::exists(dir / "prefs.db")) {
      ASSERT_EQ(IntegrityCheck(dir), "ok") << "after kill " << killed;
    }
    std::string why;
    auto progress = CheckConsistent(ReadStoreOnDisk(dir), amounts, why);
    ASSERT_TRUE(progress) << "after kill " << killed << ": " << why;
    // Every reported step is on disk; an unreported one may or may not have landed.
    const int reached = progress->levels + progress->claims;
    const int durable = known.levels + known.claims + stepsReported;
    ASSERT_GE(reached, durable) << "after kill " << killed << " a durable step was lost";
    ASSERT_LE(reached, durable + 1) << "after kill " << killed;
    known = *progress;
    if (finished) {
      ++runsFinished;
      dir = base / std::to_string(++folder);
      known = {};
    }
  }
  RecordProperty("kills", killed);
  RecordProperty("runsFinished", runsFinished);
  std::printf(
      "%d kills survived; %d full runs of 18 levels and 7 claims finished; a run takes %lld ms\n",
      killed, runsFinished, static_cast<long long>(runLength.count() / 1000));
  fs::remove_all(base);
}

}  // namespace
}  // namespace sp::test
