// A phone's tilt as the browser reports it, turned into the tilt steering input.
#include "platform/render/page_device.h"

#include <gtest/gtest.h>

#include "scoped_env.h"

namespace sp::render {
namespace {

// The screen's angle picks the axis and its sign: gamma at 0, beta at 90, minus gamma at 180,
// minus beta at 270 or -90. Beta and gamma differ in size in each case, so reading the wrong one
// shows.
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

// Up to 2 degrees either way gives 0, then steering grows evenly from there to 1 at 25, without a
// jump at the edge: 13.5 gives (13.5 - 2) / (25 - 2) = 0.5. Beyond 25 it stays at full lock.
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
  // A value already set where the tests run would otherwise be read as this desktop's insets.
  const sp::testing::ScopedEnv none("STUNTPARK_SAFE_AREA", nullptr);
  EXPECT_EQ(SafeAreaInsets(), Engine::Insets{});
  EXPECT_FALSE(DeviceTilt().has_value());
}

// A window on a desk can be given a phone's insets, to see its layout.
TEST(PageDevice, ADesktopWindowTakesTheInsetsItIsGiven) {
#if defined(__EMSCRIPTEN__)
  GTEST_SKIP() << "the page gives the insets";
#endif
  {
    const sp::testing::ScopedEnv notch("STUNTPARK_SAFE_AREA", "47,0,47.5,21");
    EXPECT_EQ(SafeAreaInsets(), (Engine::Insets{47, 0, 47.5f, 21}));
  }
  // The 47 that can be read is not kept: the insets are taken whole or not at all.
  const sp::testing::ScopedEnv wrong("STUNTPARK_SAFE_AREA", "47,0");
  EXPECT_EQ(SafeAreaInsets(), Engine::Insets{}) << "a wrong text gives none";
}

TEST(PageDevice, InsetsAreReadFromFourNumbers) {
  struct Case {
    const char* text;
    // An empty optional means the text was refused, which differs from "0,0,0,0", a valid text for
    // no insets.
    std::optional<Engine::Insets> insets;
  };
  // Accepted are exactly four finite numbers, none negative, parted by commas with nothing after
  // the last. "inf" needs its own case because the standard number parsers accept it.
  const Case cases[] = {
      {"141,0,141,63", Engine::Insets{141, 0, 141, 63}},
      {"0,0,0,0", Engine::Insets{}},
      {"1.5,2,3,4", Engine::Insets{1.5f, 2, 3, 4}},
      {"", std::nullopt},
      {"141,0,141", std::nullopt},
      {"141,0,141,63,5", std::nullopt},
      {"141;0;141;63", std::nullopt},
      {"141,-1,141,63", std::nullopt},
      {"141,0,141,63px", std::nullopt},
      {"a,b,c,d", std::nullopt},
      {"141,,141,63", std::nullopt},
      {"inf,0,0,0", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(InsetsFromText(c.text), c.insets) << '"' << c.text << '"';
  EXPECT_EQ(InsetsFromText(nullptr), std::nullopt);
}

}  // namespace
}  // namespace sp::render
