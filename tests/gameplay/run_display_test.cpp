#include "gameplay/run_display.h"

#include <gtest/gtest.h>

#include <string>

namespace sp {
namespace {

// The bound shown is the last moment the car may enter the finish for that star: the result is
// read 4 s after the finish, so a finish at 0:26 is read at 0:30, still three stars.
TEST(RunTimeText, ShowsTheRunsTimeAndTheNextStarStillToBeHad) {
  struct Case {
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "0:00 / ★★★ 0:26"},    {18.4, "0:18 / ★★★ 0:26"}, {26.0, "0:26 / ★★★ 0:26"},
      {26.05, "0:26 / ★★ 0:46"}, {46.0, "0:46 / ★★ 0:46"},  {46.5, "0:46 / ★"},
      {75, "1:15 / ★"},          {-1, "0:00 / ★★★ 0:26"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunTimeText(c.seconds), c.text) << c.seconds << " s";
  EXPECT_DOUBLE_EQ(26.0 + kFinishToResultSeconds, kThreeStarSeconds);
  EXPECT_DOUBLE_EQ(46.0 + kFinishToResultSeconds, kTwoStarSeconds);
}

}  // namespace
}  // namespace sp
