#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

// Prints a benchmark's verdict in the one format tools/bench.sh collects:
//   goal NAME: FIGURE UNIT (baseline B UNIT, ratio R, goal LIMIT) ok|MISS
inline void PrintGoal(const std::string& name, double figure, const std::string& unit,
                      double baseline, const std::string& goalText, bool ok) {
  double ratio = baseline > 0 ? figure / baseline : 0;
  std::printf("goal %s: %.4g %s (baseline %.4g %s, ratio %.3g, goal %s) %s\n", name.c_str(), figure,
              unit.c_str(), baseline, unit.c_str(), ratio, goalText.c_str(), ok ? "ok" : "MISS");
  std::fflush(stdout);
}

// The median time of `repeats` calls of `f`, in nanoseconds.
template <class F>
double MedianNanos(int repeats, F&& f) {
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(repeats));
  for (int i = 0; i < repeats; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    samples.push_back(
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// This thread's processor time so far, in nanoseconds.
inline double ThreadCpuNanos() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The median processor time of this thread over `repeats` calls of `ours` and of `plain`, in
// nanoseconds: the work itself, without the time the thread waited for a core while other
// programs had it. The calls take turns, so the two see the same machine even while its load
// changes.
template <class F, class G>
std::pair<double, double> MedianCpuNanosInTurn(int repeats, F&& ours, G&& plain) {
  std::vector<double> a, b;
  for (int i = 0; i < repeats; ++i) {
    double t0 = ThreadCpuNanos();
    ours();
    a.push_back(ThreadCpuNanos() - t0);
    t0 = ThreadCpuNanos();
    plain();
    b.push_back(ThreadCpuNanos() - t0);
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return {a[a.size() / 2], b[b.size() / 2]};
}

// Busy and total clock ticks of each processor so far, by processor number, from /proc/stat.
inline std::vector<std::pair<long long, long long>> TicksByCore() {
  std::vector<std::pair<long long, long long>> ticks;
  if (FILE* f = std::fopen("/proc/stat", "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      int cpu = -1;
      long long v[8] = {};
      if (std::sscanf(line, "cpu%d %lld %lld %lld %lld %lld %lld %lld %lld", &cpu, &v[0], &v[1],
                      &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) != 9 ||
          cpu < 0)
        continue;
      if (static_cast<std::size_t>(cpu) >= ticks.size()) ticks.resize(cpu + 1);
      for (long long t : v) ticks[cpu].second += t;
      ticks[cpu].first = v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
    }
    std::fclose(f);
  }
  return ticks;
}
