#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sp {

class Engine;

namespace keys {
// "BestTimeLevel7" for level 7: the best finish time of that level in milliseconds.
std::string BestTimeLevel(int levelNumber);
}  // namespace keys

// The run clock in milliseconds: the fixed steps run since the gameplay scene loaded. Scaled game
// time, so paused time does not count; counted in steps so that the same drive gives the same
// time at any frame rate, and a replay of it can prove it.
std::int32_t RunClockMillis(const Engine& engine);
std::int32_t StepsToMillis(std::uint64_t steps);

// "0:23.517" (minutes, seconds, milliseconds); "+1.250 s" / "-0.020 s" for a difference.
std::string FormatRunTime(std::int32_t millis);
std::string FormatTimeDifference(std::int32_t millis);

struct BestTimeResult {
  bool newBest = false;
  std::optional<std::int32_t> previous;  // the best before this run, when there was one
};

// Keeps `millis` as the level's best when there is none yet or it is lower. A stored value that
// is not a time (zero or below) counts as none.
BestTimeResult RecordBestTime(Engine& engine, int levelNumber, std::int32_t millis);
// The level's best, when one is stored.
std::optional<std::int32_t> ReadBestTime(Engine& engine, int levelNumber);

}  // namespace sp
