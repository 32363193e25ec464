/*
 * Checks how run times are formatted, how simulation steps become milliseconds, and which run is
 * kept as a level's best. The first two are plain number conversions; the record test works
 * through one engine's store, so its calls depend on their order.
 */
#include "state/best_time.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/engine/engine.h"
#include "state/progress_store.h"

namespace sp {
namespace {

TEST(BestTime, TimesAndDifferencesReadAsMinutesSecondsAndMilliseconds) {
  const std::pair<std::int32_t, const char*> times[] = {{0, "0:00.000"},     {9001, "0:09.001"},
                                                        {59999, "0:59.999"}, {60000, "1:00.000"},
                                                        {83456, "1:23.456"}, {-3, "0:00.000"}};
  for (const auto& [ms, text] : times) EXPECT_EQ(FormatRunTime(ms), text) << ms;
  // Differences keep their sign and do not carry into minutes: -61001 reads "-61.001 s", and zero
  // takes a plus.
  const std::pair<std::int32_t, const char*> differences[] = {
      {0, "+0.000 s"}, {1250, "+1.250 s"}, {-20, "-0.020 s"}, {-61001, "-61.001 s"}};
  for (const auto& [ms, text] : differences) EXPECT_EQ(FormatTimeDifference(ms), text) << ms;
}

TEST(BestTime, StepsBecomeMillisecondsAtSixtyStepsASecond) {
  EXPECT_EQ(StepsToMillis(0), 0);
  // One step is 1000 / 60 = 16.67 ms, which rounds up to 17.
  EXPECT_EQ(StepsToMillis(1), 17);
  EXPECT_EQ(StepsToMillis(1800), 30000);
  // A step count too large for the result stops at the largest value.
  EXPECT_EQ(StepsToMillis(std::numeric_limits<std::uint64_t>::max()),
            std::numeric_limits<std::int32_t>::max());
}

TEST(BestTime, OnlyABetterTimeReplacesTheStoredOne) {
  Engine engine;
  EXPECT_FALSE(ReadBestTime(engine, 4));
  BestTimeResult first = RecordBestTime(engine, 4, 30000);
  EXPECT_TRUE(first.newBest);
  EXPECT_FALSE(first.previous);
  BestTimeResult slower = RecordBestTime(engine, 4, 30001);
  EXPECT_FALSE(slower.newBest);
  EXPECT_EQ(slower.previous, 30000);
  BestTimeResult faster = RecordBestTime(engine, 4, 29000);
  EXPECT_TRUE(faster.newBest);
  EXPECT_EQ(ProgressStore(engine).ReadInt(keys::BestTimeLevel(4), 0), 29000);
  EXPECT_FALSE(ProgressStore(engine).HasEntry(keys::BestTimeLevel(5)));
}

}  // namespace
}  // namespace sp
