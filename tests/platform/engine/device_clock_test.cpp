/*
 * Checks that advancing a manual clock stops at the ends of the 64-bit range and leaves the UTC
 * offset as it was.
 */
#include "platform/engine/device_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace sp {
namespace {

TEST(DeviceClock, AManualClockMovedPastItsRangeStopsAtTheEnd) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // Starting 10 below the maximum, a move of 11 would land one past it, so the maximum is
  // expected.
  const struct {
    std::int64_t start, move, end;
  } cases[] = {
      {1000, 500, 1500},       {1000, -1500, -500},    {kMax - 10, 11, kMax},
      {kMax - 10, kMax, kMax}, {kMin + 10, -11, kMin}, {kMin + 10, kMin, kMin},
      {kMax, kMin, -1},  // within range: no clamping
  };
  for (const auto& c : cases) {
    DeviceClock clock = DeviceClock::Manual({c.start, 60});
    clock.Advance(c.move);
    EXPECT_EQ(clock.Now().unixMicros, c.end) << c.start << " + " << c.move;
    EXPECT_EQ(clock.Now().utcOffsetMinutes, 60);
  }
}

}  // namespace
}  // namespace sp
