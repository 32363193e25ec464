#pragma once

#include <cstdio>
#include <string>

// Prints a benchmark's verdict in the one format tools/bench.sh collects:
//   goal NAME: FIGURE UNIT (baseline B UNIT, ratio R, goal LIMIT) ok|MISS
inline void PrintGoal(const std::string& name, double figure, const std::string& unit,
                      double baseline, const std::string& goalText, bool ok) {
  double ratio = baseline > 0 ? figure / baseline : 0;
  std::printf("goal %s: %.4g %s (baseline %.4g %s, ratio %.3g, goal %s) %s\n", name.c_str(), figure,
              unit.c_str(), baseline, unit.c_str(), ratio, goalText.c_str(), ok ? "ok" : "MISS");
  std::fflush(stdout);
}
