// The window build on a phone-class machine: tools/bench.sh runs this under a virtual display
// with the software rasteriser on two cores. Each case is a fresh process of this program (so
// start-up and peak memory are those of a launch): a scripted drive of the first and of the last
// course, ten seconds on the main menu, and launches timed from the spawn to the first picture.
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/runner/game_host.h"
#include "app/runner/script_runner.h"
#include "bench_goal.h"
#include "content/autopilot.h"
#include "content/catalogue.h"
#include "content/scenes.h"
#include "platform/engine/log.h"
#include "platform/render/game_window.h"
#include "state/progress_store.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// ---- one case, in a process of its own ----

struct Launch {
  std::unique_ptr<sp::render::GameWindow> window;
  std::unique_ptr<sp::GameHost> host;
};

// A case run with "fixed" draws every frame at high quality and full scale: the same picture in
// every run, so two builds' drawing can be compared on a machine whose load changes.
bool gFixedQuality = false;

// The game as a player starts it: the window with sound, a fresh store, the given scene.
Launch Start(int scene) {
  Launch l;
  sp::render::GameWindow::Settings ws;
  ws.vsync = false;  // the figure is the work of a frame, not the display's pace
  ws.requireDisplay = false;
  if (gFixedQuality) {
    ws.quality = sp::render::Quality::High;
    ws.adapt = false;
  }
  std::string error;
  l.window = sp::render::GameWindow::Open(ws, error);
  if (!l.window) {
    std::fprintf(stderr, "window_bench: %s\n", error.c_str());
    std::exit(3);
  }
  sp::RunnerOptions ro;
  ro.scene = scene;
  l.host = sp::GameHost::Create(ro, error);
  if (!l.host) {
    std::fprintf(stderr, "window_bench: %s\n", error.c_str());
    std::exit(2);
  }
  return l;
}

// One frame as the window build runs it, in milliseconds.
double Frame(Launch& l) {
  const auto t0 = Clock::now();
  l.window->PumpEvents(l.host->engine());
  l.host->RunFrame();
  l.window->UpdateSound(l.host->engine());
  l.window->Draw(l.host->engine(), true);
  l.window->Present();
  return Ms(Clock::now() - t0);
}

// Processor time of the whole process (the rasteriser's threads included), in milliseconds: on a
// busy machine it tells two ways of drawing apart where the wall clock cannot.
double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

void Report(const char* what, const Launch& l, const std::vector<double>& frames, double cpuMs) {
  const sp::render::ResolutionScale& r = l.window->resolution();
  std::printf("%s frames %zu median %.4f p99 %.4f cpu %.4f quality %s scale %.2f\n", what,
              frames.size(), Quantile(frames, 0.5), Quantile(frames, 0.99),
              frames.empty() ? 0 : cpuMs / static_cast<double>(frames.size()),
              sp::render::QualityName(r.quality()), r.scale());
}

// The launch is timed to the first picture on screen; the sound opens in the frame after it, so
// the process still runs a frame with sound on (its memory counts in the peak).
int FirstFrameCase() {
  Launch l = Start(0);
  Frame(l);
  std::printf("first-frame\n");
  std::fflush(stdout);
  Frame(l);
  return 0;
}

// What a player passes through before driving, drawn and timed as they see it: the splash with
// its consent question (answered yes), the main menu under the daily rewards, the menu itself. The
// window chooses its quality from these first seconds' 3D frames, as it does for a player, so the
// figures of what follows are those of the quality a player gets; these frames are reported on a
// line of their own.
bool PlayerPath(Launch& l) {
  sp::ScriptRunner runner(*l.host, std::cerr, false);
  std::vector<double> frames;
  const double cpu0 = CpuMs();
  int number = 0;
  for (const char* line : {"wait 2", "tap #Yes", "wait 2.5", "wait 3", "tap #DailyCloseWindow",
                           "wait 1", "tap #TapToStart", "wait 2"}) {
    runner.Execute(++number, line);
    while (runner.Busy() && !runner.Stopped()) {
      frames.push_back(Frame(l));
      runner.FrameRan();
    }
  }
  if (runner.Finish() != sp::RunStatus::Ok || l.host->engine().activeSceneIndex() != sp::kMenuScene)
    return false;
  Report("first-seconds", l, frames, CpuMs() - cpu0);
  return true;
}

// The course driven by the autopilot from the start to the end of its route, reached from the
// menu; only the frames while the car is on its way are timed.
int DriveCase(int level) {
  Launch l = Start(0);
  if (!PlayerPath(l)) return 2;
  sp::Engine& engine = l.host->engine();
  sp::ProgressStore(engine).WriteInt(sp::keys::kLevelNo, level);
  sp::ProgressStore(engine).WriteInt(sp::keys::kCarControls, 2);
  engine.LoadSceneNow(sp::kGameplayScene);
  Frame(l);
  if (!sp::SetAutopilot(engine, true, l.host->catalogue()->courses)) return 2;
  std::vector<double> frames;
  const double cpu0 = CpuMs();
  for (int i = 0; i < 60 * 40; ++i) {
    const auto* pilot = engine.FindObjectOfType<sp::Autopilot>();
    if (pilot == nullptr || pilot->finished()) break;
    frames.push_back(Frame(l));
  }
  Report("drive", l, frames, CpuMs() - cpu0);
  return 0;
}

// Ten seconds on the main menu once the player has reached it.
int MenuCase() {
  Launch l = Start(0);
  if (!PlayerPath(l)) return 2;
  std::vector<double> frames;
  const double cpu0 = CpuMs();
  for (int i = 0; i < 600; ++i) frames.push_back(Frame(l));
  Report("menu", l, frames, CpuMs() - cpu0);
  return 0;
}

// ---- the parent: runs each case and judges the figures ----

struct Figures {
  int frames = 0;
  double median = 0, p99 = 0;
  double cpu = 0;  // processor ms a frame, the rasteriser's threads included
  char quality[16] = "";
  double scale = 0;
};

struct Result {
  bool ok = false;
  double firstLineMs = 0;  // from the spawn to the case's first line
  Figures timed;           // the frames the case is about
  Figures firstSeconds;    // the way there: splash and menu
  double peakMb = 0;
};

// The machine's load: what the wall-clock figures were measured under.
std::string LoadAverage() {
  char text[64] = "?";
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fgets(text, sizeof text, f) == nullptr) text[0] = '\0';
    std::fclose(f);
  }
  std::string s = text;
  return s.substr(0, s.find(' ', s.find(' ', s.find(' ') + 1) + 1));
}

// Busy and total time of the processors this program may run on, in clock ticks.
std::pair<long long, long long> CoreTicks() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  long long busy = 0, total = 0;
  const auto ticks = TicksByCore();
  for (std::size_t cpu = 0; cpu < ticks.size(); ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    busy += ticks[cpu].first;
    total += ticks[cpu].second;
  }
  return {busy, total};
}

Result Run(const std::string& self, const std::string& which, bool fixed = false) {
  Result r;
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipeFd[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&fa, pipeFd[0]);
  // What the case says on stderr (the sound library looking for a device) is shown only when
  // the case fails.
  char errPath[] = "/tmp/window_bench_XXXXXX";
  const int errFd = mkstemp(errPath);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&fa, errFd, STDERR_FILENO);
  std::string exe = self, arg = which, how = fixed ? "fixed" : "adaptive";
  char* argv[] = {exe.data(), arg.data(), how.data(), nullptr};
  const auto t0 = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  close(pipeFd[1]);
  if (spawned != 0) {
    close(pipeFd[0]);
    if (errFd >= 0) {
      close(errFd);
      unlink(errPath);
    }
    return r;
  }
  FILE* in = fdopen(pipeFd[0], "r");
  char line[256];
  bool first = true;
  while (std::fgets(line, sizeof line, in) != nullptr) {
    if (first) r.firstLineMs = Ms(Clock::now() - t0);
    first = false;
    char what[32] = "";
    Figures f;
    if (std::sscanf(line, "%31s frames %d median %lf p99 %lf cpu %lf quality %15s scale %lf", what,
                    &f.frames, &f.median, &f.p99, &f.cpu, f.quality, &f.scale) == 7)
      (std::string(what) == "first-seconds" ? r.firstSeconds : r.timed) = f;
  }
  std::fclose(in);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !first;
  if (!r.ok) {
    std::fprintf(stderr, "window_bench: the case %s failed:\n", which.c_str());
    if (FILE* err = errFd >= 0 ? std::fopen(errPath, "r") : nullptr) {
      while (std::fgets(line, sizeof line, err) != nullptr) std::fputs(line, stderr);
      std::fclose(err);
    }
  }
  if (errFd >= 0) {
    close(errFd);
    unlink(errPath);
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  sp::Log::SetEcho(false);
  if (argc > 1) {
    gFixedQuality = argc > 2 && std::string(argv[2]) == "fixed";
    const std::string which = argv[1];
    if (which == "first-frame") return FirstFrameCase();
    if (which == "menu") return MenuCase();
    if (which == "drive-1") return DriveCase(1);
    if (which == "drive-18") return DriveCase(18);
    std::fprintf(stderr, "window_bench: unknown case %s\n", which.c_str());
    return 2;
  }
  const std::string self = "/proc/self/exe";
  double peak = 0;
  bool allOk = true;
  const std::string loadBefore = LoadAverage();
  const auto ticksBefore = CoreTicks();

  // Launches: the median of five, after one that warms the disk cache.
  std::vector<double> starts;
  for (int i = 0; i < 6; ++i) {
    Result r = Run(self, "first-frame");
    allOk = allOk && r.ok;
    peak = std::max(peak, r.peakMb);
    if (i > 0) starts.push_back(r.firstLineMs);
  }

  // The splash and the menu on the way to each case: where the quality is chosen.
  auto printFirstSeconds = [](const std::string& what, const Figures& f) {
    std::printf(
        "window: %s, first seconds (splash and menu on the way), %d frames, median %.2f ms, p99 "
        "%.2f ms, processor %.2f ms a frame, quality %s at scale %.2f\n",
        what.c_str(), f.frames, f.median, f.p99, f.cpu, f.quality, f.scale);
  };
  std::vector<double> playMedian, playP99;
  for (int level : {1, 18}) {
    Result r = Run(self, "drive-" + std::to_string(level));
    allOk = allOk && r.ok && r.timed.frames > 0;
    peak = std::max(peak, r.peakMb);
    printFirstSeconds("level " + std::to_string(level), r.firstSeconds);
    std::printf(
        "window: level %d, %d driving frames, median %.2f ms, p99 %.2f ms, processor %.2f ms a "
        "frame, quality %s at scale %.2f\n",
        level, r.timed.frames, r.timed.median, r.timed.p99, r.timed.cpu, r.timed.quality,
        r.timed.scale);
    playMedian.push_back(r.timed.median);
    playP99.push_back(r.timed.p99);
    // The same drive with every frame at full quality: the drawing's own cost, comparable
    // between runs whatever quality the load made the window choose above.
    Result f = Run(self, "drive-" + std::to_string(level), true);
    allOk = allOk && f.ok && f.timed.frames > 0;
    std::printf(
        "window: level %d at high quality, median %.2f ms, p99 %.2f ms, processor %.2f ms "
        "a frame\n",
        level, f.timed.median, f.timed.p99, f.timed.cpu);
  }
  Result menu = Run(self, "menu");
  allOk = allOk && menu.ok;
  peak = std::max(peak, menu.peakMb);
  printFirstSeconds("menu", menu.firstSeconds);
  std::printf(
      "window: menu, median %.2f ms, p99 %.2f ms, processor %.2f ms a frame, quality %s at "
      "scale %.2f\n",
      menu.timed.median, menu.timed.p99, menu.timed.cpu, menu.timed.quality, menu.timed.scale);
  const auto ticksAfter = CoreTicks();
  const long long span = ticksAfter.second - ticksBefore.second;
  // The wall clock figures are only as good as the quiet of the cores they ran on: say how busy
  // they were (this benchmark's own work included) and what the machine's load was.
  std::printf(
      "window: measured with load average %s before and %s after; its processors were "
      "%.0f %% busy over the run, this benchmark included\n",
      loadBefore.c_str(), LoadAverage().c_str(),
      span > 0 ? 100.0 * static_cast<double>(ticksAfter.first - ticksBefore.first) /
                     static_cast<double>(span)
               : 0.0);

  // The baselines are the figures of the renderer before it was made to fit this budget, measured
  // with this benchmark on the same shared machine (its two cores busy with other work).
  const double worstMedian = *std::max_element(playMedian.begin(), playMedian.end());
  const double worstP99 = *std::max_element(playP99.begin(), playP99.end());
  PrintGoal("window-play-frame-median", worstMedian, "ms", 36.9, "11 ms",
            allOk && worstMedian <= 11);
  PrintGoal("window-play-frame-p99", worstP99, "ms", 58.9, "16.7 ms", allOk && worstP99 <= 16.7);
  PrintGoal("window-menu-frame-median", menu.timed.median, "ms", 42.5, "8 ms",
            allOk && menu.timed.median <= 8);
  const double start = Quantile(starts, 0.5);
  PrintGoal("window-first-frame", start, "ms", 661, "200 ms", allOk && start <= 200);
  PrintGoal("window-peak-memory", peak, "MB", 125.3, "120 MB", allOk && peak <= 120);
  return 0;
}
