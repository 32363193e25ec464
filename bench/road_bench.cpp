// How fast the headless runner plays the road of a typical play (the journey script, from the
// launch to the completion of level 2) against the processor time it takes, with the clock's
// figure beside it, and the peak memory of the process. Ends with two goal lines that scripts
// can grep.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/runner/game_host.h"
#include "app/runner/script_runner.h"
#include "bench_goal.h"
#include "platform/engine/log.h"
#include "platform/engine/routine.h"

namespace {

using Clock = std::chrono::steady_clock;

// The road plays about 1500 times faster than real time on its processor time and peaks at about
// 15 MB: the goals sit within twice that, so that a real slowdown or growth shows. The clock's
// figure also counts the turns of other programs on a busy machine, so it is only printed.
constexpr double kGoalSpeed = 800;  // game seconds a second of processor time
constexpr double kGoalPeakMb = 30;

const char* RoadScriptPath() { return STUNTPARK_SOURCE_DIR "/tests/journeys/typical_play.sim"; }

std::string ReadRoadScript() {
  std::ifstream in(RoadScriptPath());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

double gGameSeconds = 0;
double gWallSeconds = 0;
double gCpuSeconds = 0;
bool gAllPassed = true;

struct Played {
  double gameSeconds = 0;
  bool ok = false;
};

// The processor time of the whole process so far (every thread the game starts counts).
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One launch of the game playing the whole script, as stuntpark-sim --ad-cap 0 does.
Played PlayRoad(const std::string& script) {
  sp::RunnerOptions options;
  options.adCapSeconds = 0;
  std::string error;
  std::unique_ptr<sp::GameHost> host = sp::GameHost::Create(options, error);
  if (!host) return {};
  std::ostringstream out;
  sp::ScriptRunner runner(*host, out, false);
  std::istringstream lines(script);
  int number = 0;
  for (std::string text; !runner.Stopped() && std::getline(lines, text);) {
    runner.Execute(++number, text);
    runner.RunOwedFrames();
  }
  Played p;
  p.gameSeconds = sp::TicksToSeconds(host->engine().realTicks());
  p.ok = runner.Finish() == sp::RunStatus::Ok;
  return p;
}

void BM_RoadOfATypicalPlay(benchmark::State& state) {
  const std::string script = ReadRoadScript();
  if (script.empty()) {
    state.SkipWithError("cannot read the road journey script");
    return;
  }
  double gameSeconds = 0, wallSeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpu0 = ProcessCpuSeconds();
    Played p = PlayRoad(script);
    gCpuSeconds += ProcessCpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    gAllPassed = gAllPassed && p.ok;
    gameSeconds += p.gameSeconds;
    wallSeconds += wall;
  }
  gGameSeconds += gameSeconds;
  gWallSeconds += wallSeconds;
  state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
  state.counters["x_real_time"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
}
BENCHMARK(BM_RoadOfATypicalPlay)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double PeakResidentMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
  sp::Log::SetEcho(false);  // the game's log lines would drown the figures
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const double peak = PeakResidentMb();
  const double speed = gWallSeconds > 0 ? gGameSeconds / gWallSeconds : 0;
  const double cpuSpeed = gCpuSeconds > 0 ? gGameSeconds / gCpuSeconds : 0;
  std::printf("road: %.0f x real time on the clock, %.0f x on the processor time it took\n", speed,
              cpuSpeed);
  const bool measured = cpuSpeed > 0 && gAllPassed;
  PrintGoal("road-speed", cpuSpeed, "x processor time", kGoalSpeed, ">= 800 x processor time",
            measured && cpuSpeed >= kGoalSpeed);
  PrintGoal("road-peak-memory", peak, "MB", kGoalPeakMb, "< 30 MB", measured && peak < kGoalPeakMb);
  return 0;
}
