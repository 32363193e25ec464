/*
 * Converts fixed-step counts to milliseconds, formats them as text and keeps the lowest time per
 * level in the progress store. RecordBestTime reads through ReadBestTime, so both agree on which
 * stored values count as a time.
 */
#include "state/best_time.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/engine/engine.h"
#include "state/progress_store.h"

namespace sp {

std::string keys::BestTimeLevel(int levelNumber) {
  return "BestTimeLevel" + std::to_string(levelNumber);
}

std::int32_t StepsToMillis(std::uint64_t steps) {
  const double ms = std::round(static_cast<double>(steps) * 1000.0 * Engine::fixedDeltaTime());
  constexpr auto kMax = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  // Capped before the cast, because converting a double outside the int32 range is undefined
  // behaviour.
  return ms >= kMax ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(ms);
}

std::int32_t RunClockMillis(const Engine& engine) {
  return StepsToMillis(engine.fixedStepsSinceLevelLoad());
}

std::string FormatRunTime(std::int32_t millis) {
  const std::int64_t ms = std::max<std::int64_t>(millis, 0);
  char text[32];
  // Minutes are not wrapped into hours: 83517 gives "1:23.517" and 3600000 gives "60:00.000".
  std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return text;
}

std::string FormatTimeDifference(std::int32_t millis) {
  // Widened first, since the lowest int32 has no positive counterpart in 32 bits. The sign is
  // printed separately, and zero gets '+'.
  const std::int64_t ms = std::llabs(static_cast<long long>(millis));
  char text[32];
  std::snprintf(text, sizeof text, "%c%lld.%03lld s", millis < 0 ? '-' : '+',
                static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
  return text;
}

std::optional<std::int32_t> ReadBestTime(Engine& engine, int levelNumber) {
  const std::int32_t stored = ProgressStore(engine).ReadInt(keys::BestTimeLevel(levelNumber), 0);
  if (stored <= 0) return std::nullopt;
  return stored;
}

BestTimeResult RecordBestTime(Engine& engine, int levelNumber, std::int32_t millis) {
  BestTimeResult result;
  result.previous = ReadBestTime(engine, levelNumber);
  // A tie keeps the old entry and is no new best. Zero is refused because ReadBestTime would take
  // it as none.
  if (millis > 0 && (!result.previous || millis < *result.previous)) {
    ProgressStore(engine).WriteInt(keys::BestTimeLevel(levelNumber), millis);
    result.newBest = true;
  }
  return result;
}

}  // namespace sp
