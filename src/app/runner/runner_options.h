#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/device_clock.h"

namespace sp {

// How one run of the headless runner is set up (the command line of `stuntpark-sim`).
struct RunnerOptions {
  std::string scriptPath;                        // empty or "-": commands come from standard input
  std::string dataDir;                           // empty: a fresh temporary folder, removed at exit
  bool playerData = false;                       // use the player's data folder instead
  LocalTime clock{1767268800LL * 1'000'000, 0};  // 2026-01-01T12:00:00+00:00
  int scene = 0;
  bool adsFill = true;
  std::optional<double> adCapSeconds;  // none: the game's default cap
  bool online = true;
  std::uint64_t seed = 1;
  bool json = false;
  std::string junitPath;         // empty: no JUnit report
  bool echoLog = false;          // also copy the game's log lines to stderr as they are written
  std::string verifyReplayPath;  // not empty: check this replay file instead of running a script
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  RunnerOptions options;
  std::string error;  // empty when the command line was understood
};

// Reads the runner's command line (without the program name). Every error is one line that says
// which option is wrong and why.
ParsedOptions ParseRunnerOptions(const std::vector<std::string>& args);

// The usage text printed by --help.
const char* RunnerUsage();

}  // namespace sp
