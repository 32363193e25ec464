// Replays: what the ghost of a best run costs a frame, the size of a 30-second run's file, driven
// on the keys (all-or-nothing inputs) and by the autopilot (an analogue wheel that moves nearly
// every step), and the time to check 1000 such runs by playing them again on one core, in turns
// with the same runs played again with nothing switched off.
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../tests/content/key_driver.h"
#include "app/runner/replay_verify.h"
#include "bench_goal.h"
#include "content/autopilot.h"
#include "content/catalogue.h"
#include "content/replay_check.h"
#include "content/scenes.h"
#include "gameplay/replay_recorder.h"
#include "gameplay/ui_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "state/progress_store.h"
#include "state/scene_ids.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The run of `level`, driven at `pace` times the route's speeds on the keys or by the
// autopilot; empty when it did not finish.
sp::Replay Record(int level, bool keys, float pace) {
  sp::Engine engine;
  sp::RegisterGameScenes(engine, sp::ShippedCataloguePtr());
  sp::ProgressStore(engine).WriteInt(sp::keys::kLevelNo, level);
  sp::ProgressStore(engine).WriteInt(sp::keys::kCarNo, 0);
  engine.LoadSceneNow(sp::kGameplayScene);
  engine.RunFrameSeconds(kFrame);
  const sp::CourseInfo& course = sp::ShippedCatalogue().courses.infos[level - 1];
  std::vector<float> speeds = course.routeSpeed;
  if (speeds.empty()) speeds.assign(course.route.size(), 12.0f);
  for (float& s : speeds) s *= pace;
  sp::test::KeyDriver driver(course.route, speeds);
  if (!keys) {
    sp::SetAutopilot(engine, true, sp::ShippedCatalogue().courses);
    engine.FindObjectOfType<sp::Autopilot>()->routeSpeed = speeds;
  }
  auto* recorder = engine.FindObjectOfType<sp::ReplayRecorder>();
  auto* car = recorder->gameObject().GetComponent<sp::VehicleController>();
  const auto* ui = engine.FindObjectOfType<sp::UIController>();
  for (int i = 0; i < 120 * 60 && !sp::IsActive(ui->levelComplete); ++i) {
    if (keys)
      car->input =
          driver.Keys(car->transform().position(), car->transform().forward(), car->speed());
    engine.RunFrameSeconds(kFrame);
  }
  return recorder->FinishedRun();
}

// A run of `level` of about 30 s: the pace found from a first run at the route's speeds.
sp::Replay ThirtySeconds(int level, bool keys) {
  const sp::Replay quick = Record(level, keys, 1);
  if (quick.inputs.empty()) return quick;
  return Record(level, keys, static_cast<float>(quick.inputs.size()) / (30 * 60.0f));
}

// The ghost's cost in a frame: the same autopilot drive of `level` with the ghost of its best run
// shown and hidden, the median frame of each while the car drives, in the processor time of the
// thread (the clock would count other programs' turns on a busy machine).
double MedianFrameNanos(const std::string& dir, int level, int ghostSwitch) {
  sp::Engine engine;
  engine.dataDirectory = dir;
  sp::RegisterGameScenes(engine, sp::ShippedCataloguePtr());
  sp::ProgressStore(engine).WriteInt(sp::keys::kLevelNo, level);
  sp::ProgressStore(engine).WriteInt(sp::keys::kCarNo, 0);
  sp::ProgressStore(engine).WriteInt(sp::keys::kGhost, ghostSwitch);
  engine.LoadSceneNow(sp::kGameplayScene);
  engine.RunFrameSeconds(kFrame);
  sp::SetAutopilot(engine, true, sp::ShippedCatalogue().courses);
  const auto* ui = engine.FindObjectOfType<sp::UIController>();
  std::vector<double> frames;
  for (int i = 0; i < 60 * 60 && !sp::IsActive(ui->levelComplete); ++i) {
    const double t0 = ThreadCpuNanos();
    engine.RunFrameSeconds(kFrame);
    frames.push_back(ThreadCpuNanos() - t0);
  }
  std::sort(frames.begin(), frames.end());
  return frames.empty() ? 0 : frames[frames.size() / 2];
}

struct Core {
  int number = -1;
  int allowed = 0;        // processors the process was given
  double busyShare = -1;  // how busy the chosen one was just before, 0 to 1; -1 unknown
};

// Keeps this thread, and every thread it starts from now on, on one processor: the least busy
// over a third of a second of those the process may run on, so that under taskset the figure is
// still one core's, and on a machine with other work the core is the one they leave most alone.
Core PinToQuietestCore() {
  Core core;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return core;
  core.allowed = CPU_COUNT(&allowed);
  const auto before = TicksByCore();
  std::this_thread::sleep_for(std::chrono::milliseconds(330));
  const auto after = TicksByCore();
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    double busy = -1;
    if (static_cast<std::size_t>(cpu) < std::min(before.size(), after.size())) {
      const long long total = after[cpu].second - before[cpu].second;
      if (total > 0) busy = static_cast<double>(after[cpu].first - before[cpu].first) / total;
    }
    if (core.number < 0 || (busy >= 0 && (core.busyShare < 0 || busy < core.busyShare))) {
      core.number = cpu;
      core.busyShare = busy;
    }
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core.number, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) core.number = -1;
  return core;
}

void GhostCost(int level) {
  std::string dir = (std::filesystem::temp_directory_path() / "replay-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return;
  MedianFrameNanos(dir, level, 0);  // keeps the best run: the next runs show its ghost
  double with = 0, without = 0;
  for (int i = 0; i < 3; ++i) {
    with += MedianFrameNanos(dir, level, 1) / 3;
    without += MedianFrameNanos(dir, level, 0) / 3;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  const double cost = (with - without) / 1e6;
  std::printf("ghost: level %d, median frame %.1f us with the ghost, %.1f us without\n", level,
              with / 1000, without / 1000);
  // The ghost costs about 4 us of work a frame (one fixed step of the replayed game): the goal is
  // within twice that, far below the 0.05 ms a frame could give it.
  PrintGoal("ghost-frame-cost-level" + std::to_string(level), cost, "ms", without / 1e6,
            "<= 0.01 ms", cost <= 0.01);
}

}  // namespace

int main() {
  sp::Log::SetEcho(false);
  // The runs drive the shipped courses: without them there is nothing to time.
  if (const std::string missing = sp::MissingDataError(); !missing.empty()) {
    std::fprintf(stderr, "replay_bench: %s\n", missing.c_str());
    return 2;
  }
  const Core core = PinToQuietestCore();
  if (core.number < 0) {
    std::printf("replay: could not keep to one core; the figures below are the scheduler's\n");
  } else {
    std::printf("replay: on core %d alone, the least busy of the %d given (%.0f %% busy before)\n",
                core.number, core.allowed, core.busyShare * 100);
  }
  GhostCost(12);
  const int level = 12;
  sp::Replay keyRun = ThirtySeconds(level, true);
  sp::Replay pilotRun = ThirtySeconds(level, false);
  bool sizesOk = true;
  for (const auto& [name, run] : {std::pair{"keys", &keyRun}, std::pair{"autopilot", &pilotRun}}) {
    const std::size_t bytes = sp::EncodeReplay(*run).size();
    const double seconds = static_cast<double>(run->inputs.size()) / 60;
    std::printf("replay: level %d on the %s: %.1f s, %zu bytes\n", level, name, seconds, bytes);
    const double per30 = seconds > 0 ? bytes * 30 / seconds : 0;
    PrintGoal(std::string("replay-bytes-30s-") + name, per30, "bytes", 2048, "<= 2048 bytes",
              seconds > 0 && per30 <= 2048);
    sizesOk = sizesOk && seconds > 0;
  }
  if (!sizesOk) return 1;

  // Checking: half the runs of each kind, every one played from its first step. The baseline
  // plays the same runs again as a player's run goes, cameras, HUD, sound and effects on. A check
  // and a plain replay of the same run take turns, so a burst of other work meets both.
  const auto catalogue = sp::ShippedCataloguePtr();
  const int count = 1000;
  struct Pass {
    double seconds = 0, cpuSeconds = 0, steps = 0;
    int reproduced = 0;
  };
  // The processor time of this thread beside the clock: on a core shared with other work the
  // clock also counts their turns, the thread's processor time does not.
  auto timed = [](Pass& p, const sp::Replay& run, auto&& play) {
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = ThreadCpuNanos();
    p.reproduced += play(run) ? 1 : 0;
    p.cpuSeconds += (ThreadCpuNanos() - cpu0) / 1e9;
    p.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    p.steps += static_cast<double>(run.inputs.size());
  };
  Pass check, plain;
  for (int i = 0; i < count; ++i) {
    const sp::Replay& run = i % 2 == 0 ? keyRun : pilotRun;
    timed(check, run, [&](const sp::Replay& r) {
      return sp::CheckReplay(r, catalogue).verdict == sp::ReplayVerdict::kReproduced;
    });
    timed(plain, run, [&](const sp::Replay& r) {
      sp::ReplaySimulation sim(r, catalogue, sp::ReplayView::kAll);
      while (sim.Step()) {
      }
      return sim.finished() && sim.finishStep() == r.inputs.size();
    });
  }
  for (const auto& [name, p] : {std::pair{"checks", &check}, std::pair{"plain replays", &plain}})
    std::printf(
        "replay: %d of %d %s reproduced, %.0f steps, %.2f s of processor time (%.2f us a step), "
        "%.2f s on the clock\n",
        p->reproduced, count, name, p->steps, p->cpuSeconds, p->cpuSeconds * 1e6 / p->steps,
        p->seconds);
  const double share = check.seconds > 0 ? check.cpuSeconds / check.seconds : 0;
  std::printf(
      "replay: the checks had their core %.0f %% of the time they took%s\n", share * 100,
      share < 0.9 ? "; other work shared it, so the clock's figure counts its turns too" : "");
  // Judged by the checks' own processor time: what one core of their own would take.
  PrintGoal("replay-check-1000-runs-of-30s", check.cpuSeconds, "s", plain.cpuSeconds,
            "< 10 s on one core", check.reproduced == count && check.cpuSeconds < 10);
  return 0;
}
