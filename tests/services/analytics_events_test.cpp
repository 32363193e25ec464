/*
 * Plays levels in the gameplay fixture, then sends events on a bare engine, and reads back what
 * was logged each time. The level test compares the newest start and completion events with the
 * number shown on the HUD. The operations test checks that plain and custom events land in the
 * logs of two separate services.
 */
#include "services/analytics_events.h"

#include <gtest/gtest.h>

#include <string>

#include "gameplay/gameplay_fixture.h"
#include "platform/analytics/custom_analytics_service.h"

namespace sp::testing {
namespace {

using LevelEventsTest = GameplayTest;

struct LevelCase {
  int shown;  // the level number on the HUD, "LevelNo"
  const char* value;
};

// The HUD counts levels from 1; every analytics level value counts from 0.
TEST_F(LevelEventsTest, StartAndCompletionReportTheLevelCountedFromZero) {
  const LevelCase cases[] = {{1, "Level0"}, {3, "Level2"}, {18, "Level17"}};
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.shown);
    StartLevel(c.shown);
    ASSERT_NE(ui()._txtLevelNo.get(), nullptr);
    EXPECT_NE(ui()._txtLevelNo->text.find(std::to_string(c.shown)), std::string::npos)
        << ui()._txtLevelNo->text;
    gm().LevelComplete();
    Seconds(4.5);
    for (const char* param : {"Started", "Complete"}) {
      const auto events = Events(param);
      ASSERT_FALSE(events.empty()) << param;
      // Only the newest event for the parameter is compared, so entries left by an earlier row
      // cannot satisfy this one: HUD level 3 must give "Level2".
      EXPECT_EQ(events.back().name, "LevelProgression") << param;
      EXPECT_EQ(events.back().value.value_or(""), c.value) << param;
    }
  }
}

TEST(AnalyticsOperations, EachGoesToItsOwnServiceAndNeedsNoCheckFirst) {
  Log::SetEcho(false);
  Engine engine;
  TrackEvent(engine, events::kMainMenuEvents, events::kButtonClick, events::kPlay);
  TrackCustomEvent(engine, events::StarsValue(3));
  const auto& first = AnalyticsService::Of(engine).log().events();
  const auto& second = CustomAnalyticsService::Of(engine).log().events();
  // Still false after both sends, so logging neither waits for this flag nor sets it.
  EXPECT_FALSE(AnalyticsService::Of(engine).checkStarted());
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].name, "MainMenuEvents");
  EXPECT_EQ(first[0].param.value_or(""), "ButtonClick");
  EXPECT_EQ(first[0].value.value_or(""), "Play");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].name, "rated stars = 4") << "the fourth star, index 3";
  EXPECT_FALSE(second[0].param);
}

}  // namespace
}  // namespace sp::testing
