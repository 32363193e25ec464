// Watching a replay: what a jump on the timeline costs. A jump back starts from the nearest
// checkpoint before its moment, or from the start, so the dearest jump is from the end to just
// before it; measured on autopilot runs of level 12 driven at three paces (the route's speeds have
// floors, so the slowest takes about 75 s, not the 2 minutes asked) and on ten minutes of a car
// standing still.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "content/autopilot.h"
#include "content/catalogue.h"
#include "content/replay_watch.h"
#include "content/scenes.h"
#include "gameplay/replay_recorder.h"
#include "gameplay/ui_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "state/progress_store.h"
#include "state/scene_ids.h"

namespace {

constexpr int kLevel = 12;

// The autopilot's run of the level at `pace` times its route's speeds; empty when it did not
// finish.
sp::Replay Drive(float pace) {
  sp::Engine engine;
  sp::RegisterGameScenes(engine, sp::ShippedCataloguePtr());
  sp::ProgressStore(engine).WriteInt(sp::keys::kLevelNo, kLevel);
  sp::ProgressStore(engine).WriteInt(sp::keys::kCarNo, 0);
  engine.LoadSceneNow(sp::kGameplayScene);
  engine.RunFrameSeconds(1.0 / 60);
  const sp::CourseInfo& course = sp::ShippedCatalogue().courses.infos[kLevel - 1];
  std::vector<float> speeds = course.routeSpeed;
  if (speeds.empty()) speeds.assign(course.route.size(), 12.0f);
  for (float& s : speeds) s *= pace;
  sp::SetAutopilot(engine, true, sp::ShippedCatalogue().courses);
  engine.FindObjectOfType<sp::Autopilot>()->routeSpeed = speeds;
  const auto* ui = engine.FindObjectOfType<sp::UIController>();
  for (int i = 0; i < 10 * 60 * 60 && !sp::IsActive(ui->levelComplete); ++i)
    engine.RunFrameSeconds(1.0 / 60);
  return engine.FindObjectOfType<sp::ReplayRecorder>()->FinishedRun();
}

// A run of about `seconds`: the pace found from a first run at the route's speeds.
sp::Replay RunOf(double seconds, const sp::Replay& quick) {
  return Drive(static_cast<float>(static_cast<double>(quick.inputs.size()) / (seconds * 60)));
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The process's resident memory in megabytes (0 where it cannot be read).
double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// The median time of a jump from the end of `run` to one step before it: with no checkpoint
// ready (the run played again from its start), with every checkpoint ready, and right after
// such a jump used up the nearest checkpoint (before it is made again).
void Jumps(const char* name, const sp::Replay& run,
           const std::shared_ptr<const sp::Catalogue>& catalogue, double goalMs) {
  sp::ReplayWatch watch(run, catalogue);
  watch.SetPaused(true);
  // Inputs that do not finish end where they end: the first run there finds out.
  watch.JumpTo(watch.length());
  const std::uint64_t end = watch.length();
  // In the processor time of the thread: on a busy machine the clock also counts the turns of
  // other programs, which are not the jump's.
  auto jumpBack = [&] {
    const double t0 = ThreadCpuNanos();
    watch.JumpTo(end - 1);
    return (ThreadCpuNanos() - t0) / 1e6;
  };
  std::vector<double> none, ready, after;
  for (int i = 0; i < 7; ++i) {
    watch.JumpTo(end);
    none.push_back(jumpBack());
  }
  const double before = ResidentMb();
  const auto t0 = std::chrono::steady_clock::now();
  watch.BuildCheckpoints(~std::uint64_t{0});
  const double build = Ms(std::chrono::steady_clock::now() - t0);
  const std::size_t waiting = watch.readyCheckpoints();
  const double eachMb = waiting > 0 ? (ResidentMb() - before) / static_cast<double>(waiting) : 0;
  for (int i = 0; i < 7; ++i) {
    watch.BuildCheckpoints(~std::uint64_t{0});
    watch.JumpTo(end);
    ready.push_back(jumpBack());
    watch.JumpTo(end);
    after.push_back(jumpBack());
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf(
      "watch: level %d, %.1f s run (%llu steps, checkpoints every %llu steps, made in %.0f ms, "
      "%zu waiting runs of about %.1f MB each): a jump back %.1f ms from the start, %.1f ms from "
      "a checkpoint, %.1f ms right after another\n",
      run.levelNumber, static_cast<double>(run.inputs.size()) / 60,
      static_cast<unsigned long long>(end),
      static_cast<unsigned long long>(watch.checkpointSpacing()), build, waiting, eachMb,
      median(none), median(ready), median(after));
  const double worst = std::max(median(ready), median(after));
  char goal[32];
  std::snprintf(goal, sizeof goal, "< %g ms", goalMs);
  PrintGoal(std::string("watch-jump-back-") + name, worst, "ms", median(none), goal,
            worst < goalMs);
}

}  // namespace

int main() {
  sp::Log::SetEcho(false);
  // The runs drive the shipped courses: without them there is nothing to time.
  if (const std::string missing = sp::MissingDataError(); !missing.empty()) {
    std::fprintf(stderr, "watch_bench: %s\n", missing.c_str());
    return 2;
  }
  const auto catalogue = sp::ShippedCataloguePtr();
  const sp::Replay quick = Drive(1);
  if (quick.inputs.empty()) return 1;
  const struct {
    const char* name;
    double seconds;
  } runs[] = {{"asked-30s-run", 30}, {"asked-60s-run", 60}, {"asked-120s-run", 120}};
  // A jump back from a checkpoint plays at most the steps between two of them: about 6 ms of
  // work with them 600 steps apart and 9 ms at 1204 steps on ten minutes, on a machine busy with
  // other work (4 and 8 ms on a quiet one). The goals are within twice that, so a slower jump
  // shows; the 100 ms a player would notice is far above both.
  for (const auto& [runName, seconds] : runs) {
    const sp::Replay run = RunOf(seconds, quick);
    if (run.inputs.empty()) return 1;
    Jumps(runName, run, catalogue, 12);
  }
  // Ten minutes of a car standing at the start: the checkpoints are farther apart.
  sp::Replay still = quick;
  still.inputs.assign(10 * 60 * 60, sp::ReplayInput{});
  still.events.clear();
  Jumps("10min-run", still, catalogue, 20);
  return 0;
}
