// A phone's tilt as the browser reports it, turned into the tilt steering input.
#include "platform/render/page_device.h"

#include <gtest/gtest.h>

namespace sp::render {
namespace {

TEST(PageDevice, TheRollFollowsTheWayTheScreenIsTurned) {
  struct Case {
    const char* how;
    float beta, gamma;
    int angle;
    float roll;
  };
  const Case cases[] = {
      {"upright: the right edge down", 10, 15, 0, 15},
      {"sideways, top to the left: the top edge up", 20, -5, 90, 20},
      {"sideways, top to the right: the top edge up", 20, -5, 270, -20},
      {"sideways, top to the right, told as -90", 20, -5, -90, -20},
      {"upside down: the right edge down", 10, 15, 180, -15},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(RollToTheRight(c.beta, c.gamma, c.angle), c.roll) << c.how;
}

TEST(PageDevice, ASmallRollIsStraightAheadAndFullLockComesAtTwentyFiveDegrees) {
  struct Case {
    float degrees, steer;
  };
  const Case cases[] = {{0, 0},  {1.5f, 0}, {-2, 0}, {13.5f, 0.5f}, {-13.5f, -0.5f},
                        {25, 1}, {-25, -1}, {60, 1}, {-170, -1}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(TiltSteering(c.degrees), c.steer) << c.degrees << " degrees";
}

TEST(PageDevice, ADesktopHasNoNotchAndNoTilt) {
  EXPECT_EQ(SafeAreaInsets(), Engine::Insets{});
  EXPECT_FALSE(DeviceTilt().has_value());
}

}  // namespace
}  // namespace sp::render
