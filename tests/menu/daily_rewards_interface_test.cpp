// The calendar's window: its content, its buttons, the testing controls and its life across
// scene loads.
#include "menu/daily_rewards_interface.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "daily_rewards_fixture.h"
#include "scoped_env.h"

namespace sp::daily_testing {
namespace {

// Turns the calendar's testing controls on for one test.
class DebugCalendar : public sp::testing::ScopedEnv {
 public:
  // The object has to live for the whole test: a Relaunch builds the menu again, and the testing
  // controls must be there the second time too.
  DebugCalendar() : ScopedEnv("STUNTPARK_DEBUG_CALENDAR", "1") {}
};

TEST_F(DailyRewardsTest, TheShippedWeekRisesDayByDayOnSevenTiles) {
  Launch();
  const std::vector<Reward>& rewards = timer().rewards;
  ASSERT_EQ(rewards.size(), 7u);
  std::set<std::string> pictures;
  for (std::size_t i = 0; i < rewards.size(); ++i) {
    EXPECT_EQ(rewards[i].unit, "Coins");
    if (i > 0) {
      EXPECT_GT(rewards[i].reward, rewards[i - 1].reward) << "day " << i + 1;
    }
    pictures.insert(rewards[i].sprite);
  }
  // The set drops duplicates, so a size of 7 means that no two days share a picture.
  EXPECT_EQ(pictures.size(), 7u) << "each day has its own picture";

  ASSERT_EQ(window().dailyRewardsUI.size(), 7u);
  for (int d = 1; d <= 7; ++d) {
    const DailyRewardUI& tile = *window().dailyRewardsUI[d - 1];
    EXPECT_EQ(tile.day, d);
    EXPECT_EQ(tile.reward.reward, rewards[d - 1].reward);
  }
  // The template tile is filled for each day in turn and ends on the last one.
  const auto* templateTile = window().dailyRewardGo->GetComponent<DailyRewardUI>();
  ASSERT_NE(templateTile, nullptr);
  EXPECT_EQ(templateTile->day, 7);
  EXPECT_EQ(templateTile->reward.reward, rewards[6].reward);

  EXPECT_EQ(window().tick.size(), 7u);
  EXPECT_EQ(window().redImg.size(), 7u);
  EXPECT_EQ(Markers(), "0000000");
  EXPECT_FALSE(IsActive(window().panelReward));
  EXPECT_EQ(window().Coinstext->text, "0");
  EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(DailyRewardsTest, TheTilesShowTheClaimableDayOpaqueAndLaterDaysDimmed) {
  // 30 hours is past the 24 a claim needs and short of the 48 that restart the cycle, so day 3
  // follows day 2.
  Launch(ClaimedBefore(2, 30));
  ASSERT_EQ(Tiles(), "CCAUUUU");
  // Days count from 1 and the tiles from 0, hence the day - 1.
  auto alpha = [&](int day) {
    return window().dailyRewardsUI[day - 1]->imageRewardBackground->color.a;
  };
  EXPECT_FLOAT_EQ(alpha(3), 1.0f);
  // Later days are drawn at alpha 144 of 255, about 0.565.
  EXPECT_NEAR(alpha(4), 144.0f / 255.0f, 1e-3);
  EXPECT_NEAR(alpha(7), 144.0f / 255.0f, 1e-3);

  window().buttonClaim->Click();
  // A claimed tile keeps the look it had.
  EXPECT_EQ(Tiles(), "CCCUUUU");
  EXPECT_FLOAT_EQ(alpha(3), 1.0f);
}

TEST_F(DailyRewardsTest, TheClaimPanelAndTheWindowClose) {
  Launch();
  window().buttonClaim->Click();
  Frames(1);
  ASSERT_TRUE(IsActive(window().panelReward));
  window().buttonCloseReward->Click();
  EXPECT_FALSE(IsActive(window().panelReward));

  ASSERT_TRUE(Shown(window().buttonClose));
  window().buttonClose->Click();
  // The tween reports closed at once, but the canvas stays active while the animation plays; the
  // 30 frames below give it half a second.
  EXPECT_FALSE(Tween().isOpen());
  Frames(30);
  EXPECT_FALSE(WindowOpen()) << "the canvas goes once the close animation is over";

  // The menu's calendar button brings it back with the countdown.
  window().OpenWindow();
  Frames(1);
  EXPECT_TRUE(WindowOpen());
  EXPECT_TRUE(Tween().isOpen());
  // rfind with position 0 matches only at the start of the text. The seconds are left open because
  // the frames run since the claim have already used up part of the 24 hours.
  EXPECT_EQ(TimeDue().rfind("Come back in 23:59:", 0), 0u) << TimeDue();
  window().buttonCloseWindow->Click();
  Frames(30);
  EXPECT_FALSE(WindowOpen());
}

TEST_F(DailyRewardsTest, TheShippedCalendarHasNoTestingControls) {
  // Overrides the variable for this test, so a value set in the shell that runs the tests does not
  // decide the result.
  const sp::testing::ScopedEnv shipped("STUNTPARK_DEBUG_CALENDAR", nullptr);
  Launch();
  EXPECT_FALSE(window().isDebug);
  EXPECT_FALSE(window().panelDebug);
  EXPECT_FALSE(window().buttonAdvanceDay);
  EXPECT_FALSE(window().buttonAdvanceHour);
  EXPECT_FALSE(window().buttonReset);
  EXPECT_FALSE(window().buttonReloadScene);
  EXPECT_EQ(engine().FindByName("#DailyDebug"), nullptr);
}

TEST_F(DailyRewardsTest, TestingControlsMoveTheCalendarsTimeAndForgetTheClaims) {
  DebugCalendar debug;
  Launch();
  ASSERT_TRUE(window().panelDebug);
  EXPECT_TRUE(IsActive(window().panelDebug));
  window().buttonClaim->Click();
  Frames(1);

  window().buttonAdvanceHour->Click();
  Frames(1);
  EXPECT_EQ(timer().availableReward, 0);
  // One hour and two frames have passed since the claim. 24 h less that is just under 23 h, and
  // the countdown cuts fractions of a second, which gives 22:59:59.
  EXPECT_EQ(TimeDue(), "Come back in 22:59:59 for your next reward");

  window().buttonAdvanceDay->Click();
  EXPECT_EQ(timer().availableReward, 2) << "25 hours on the calendar's clock";
  EXPECT_TRUE(Shown(window().buttonClaim));
  // Taken before the click, while the calendar still stands at the moment of the claim. The stored
  // time includes the testing offset, so it lies about 25 hours after kLaunch.
  const std::string claimTime = FormatRoundTrip(timer().NowWithDebugTime());
  window().buttonClaim->Click();
  Frames(1);
  EXPECT_EQ(CommittedInt(keys::kDebugTime), 25);
  EXPECT_EQ(CommittedText(keys::kLastRewardTime), claimTime);

  // The stored offset is read again at the next start: an hour later nothing is due.
  Relaunch(HoursFrom(kLaunch, 1));
  // The claim was stored at about kLaunch + 25 h. The device clock at 1 h plus the offset of 25 h
  // reads 26 h, so one hour has passed. Without the offset the claim would lie about 24 hours in
  // the future.
  EXPECT_EQ(timer().debugTime, TimeSpan::FromHours(25));
  EXPECT_EQ(timer().availableReward, 0);

  window().OpenWindow();
  window().buttonReset->Click();
  Frames(1);
  // The reset removes the three entries instead of writing zeros, so the lookups have to come back
  // empty.
  EXPECT_FALSE(CommittedInt(keys::kLastReward).has_value());
  EXPECT_FALSE(CommittedText(keys::kLastRewardTime).has_value());
  EXPECT_FALSE(CommittedInt(keys::kDebugTime).has_value());
  EXPECT_EQ(CommittedInt(keys::Day(2)), 1) << "the day markers stay";
  EXPECT_EQ(timer().debugTime, TimeSpan{});
  EXPECT_EQ(timer().availableReward, 1) << "after the reset day 1 comes due at once";
  EXPECT_TRUE(Shown(window().buttonClaim));
  // The tiles follow the last claim, which is gone, and not the day markers, which are still
  // stored.
  EXPECT_EQ(Tiles(), "AUUUUUU");

  DailyRewards* before = &timer();
  window().buttonReloadScene->Click();
  Frames(2);
  EXPECT_EQ(engine().activeSceneName(), "MainMenu");
  EXPECT_EQ(&timer(), before) << "the calendar outlives the reload";
  // Loading the menu builds another calendar beside the surviving one, so a count of 1 shows that
  // the new copy is gone.
  EXPECT_EQ(engine().FindObjectsOfType<DailyRewards>().size(), 1u);
}

TEST_F(DailyRewardsTest, TheCalendarOutlivesTheLevelAndWaitsForTheDailyButtonBackInTheMenu) {
  Launch();
  DailyRewards* calendar = &timer();
  window().buttonClaim->Click();
  Frames(1);
  EXPECT_EQ(menu().TotalCoins, 100);

  engine().LoadScene(2);
  Frames(2);
  EXPECT_EQ(&timer(), calendar);
  EXPECT_FALSE(WindowOpen()) << "never over a level";

  engine().LoadScene(1);
  Frames(2);
  EXPECT_EQ(engine().FindObjectsOfType<DailyRewards>().size(), 1u) << "the new copy removed itself";
  EXPECT_EQ(&timer(), calendar);
  EXPECT_FALSE(WindowOpen()) << "nothing waits";
  EXPECT_EQ(window().Coinstext->text, "100");

  // A reward comes due during a level: back in the menu the calendar waits for the daily
  // button (it opens by itself on the first menu entry of a launch only), and shows the reward.
  engine().LoadScene(2);
  Frames(2);
  AwayFor(24);
  // The claim was made at kLaunch, so the 24 hours away plus the frames already run put it just
  // past the limit, and day 2 is due while the level is still loaded.
  Frames(1);
  EXPECT_FALSE(WindowOpen());
  engine().LoadScene(1);
  Frames(2);
  EXPECT_FALSE(WindowOpen());
  window().OpenWindow();
  Frames(1);
  EXPECT_TRUE(WindowOpen());
  EXPECT_TRUE(Tween().isOpen());
  EXPECT_EQ(Tiles(), "CAUUUUU");
  EXPECT_EQ(Markers(), "1000000");
  window().buttonClaim->Click();
  Frames(1);
  // The 100 coins of day 1 plus the 200 of day 2.
  EXPECT_EQ(CommittedInt(keys::kCoins), 300);
  // Each menu load builds a new controller and points menu() at it, so this reads the text of the
  // latest menu, not of the one the first claim updated.
  EXPECT_EQ(menu().coinText[0]->text, "300") << "the new menu's coin text follows";
  EXPECT_EQ(ErrorLines(), 0);
}

}  // namespace
}  // namespace sp::daily_testing
