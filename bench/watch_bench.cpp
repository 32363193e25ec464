// Watching a replay: what a jump on the timeline costs. A jump back plays the run again from its
// start, so the dearest jump is from the end to just before it; measured on autopilot runs of
// level 12 driven at three paces (the route's speeds have floors, so the slowest takes about 75 s,
// not the 2 minutes asked).
#include <cstdio>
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

}  // namespace

int main() {
  sp::Log::SetEcho(false);
  const auto catalogue = sp::ShippedCataloguePtr();
  const sp::Replay quick = Drive(1);
  if (quick.inputs.empty()) return 1;
  const struct {
    const char* name;
    double seconds;
  } runs[] = {{"30s", 30}, {"60s", 60}, {"120s", 120}};
  for (const auto& [runName, seconds] : runs) {
    const sp::Replay run = RunOf(seconds, quick);
    if (run.inputs.empty()) return 1;
    sp::ReplayWatch watch(run, catalogue);
    const std::uint64_t end = watch.length();
    watch.JumpTo(end);
    // From the end to just before it and back: the first plays the whole run again, the second
    // one step.
    const double back = MedianNanos(9,
                                    [&] {
                                      watch.JumpTo(end - 1);
                                      watch.JumpTo(end);
                                    }) /
                        1e6;
    const double start = MedianNanos(9,
                                     [&] {
                                       watch.JumpTo(0);
                                       watch.JumpTo(end);
                                     }) /
                         1e6;
    std::printf(
        "watch: level %d, %.1f s run (%llu steps): end to one step before %.1f ms, to the start "
        "and to the end again %.1f ms\n",
        kLevel, static_cast<double>(run.inputs.size()) / 60, static_cast<unsigned long long>(end),
        back, start);
    const std::string name = std::string("watch-jump-back-asked-") + runName + "-run";
    PrintGoal(name, back, "ms", 100, "< 100 ms", back < 100);
  }
  return 0;
}
