// The calendar's timer and claim bookkeeping, through the shipped calendar on a test menu.
#include "menu/daily_rewards.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "daily_rewards_fixture.h"

namespace sp::daily_testing {
namespace {

TEST_F(DailyRewardsTest, EmptyStoreOffersDayOneAtOnceAndTheClaimStoresIt) {
  Launch();
  EXPECT_EQ(timer().availableReward, 1);
  EXPECT_TRUE(WindowOpen()) << "a waiting reward opens the calendar by itself";
  EXPECT_TRUE(Tween().isOpen());
  EXPECT_TRUE(Shown(window().buttonClaim));
  EXPECT_FALSE(Shown(window().buttonClose));
  EXPECT_EQ(TimeDue(), "You can claim your reward!");
  EXPECT_EQ(Tiles(), "AUUUUUU");

  ASSERT_TRUE(window().buttonClaim->Click());
  // The claim time is exactly kLaunch: Launch sets the device clock one frame early, its first
  // frame brings it to kLaunch, and the click comes before another frame runs.
  const std::string claimTime = FormatRoundTrip(kLaunch);
  Frames(1);

  EXPECT_EQ(CommittedInt(keys::kLastReward), 1);
  EXPECT_EQ(CommittedText(keys::kLastRewardTime), claimTime);
  // A claim writes the testing offset along with its time, even when that offset is zero.
  EXPECT_EQ(CommittedInt(keys::kDebugTime), 0);
  EXPECT_EQ(CommittedInt(keys::Day(1)), 1);
  EXPECT_EQ(CommittedInt(keys::kCoins), 100);
  EXPECT_TRUE(Logged(" Reward [100 Coins] Claimed!"));

  EXPECT_TRUE(IsActive(window().panelReward));
  EXPECT_EQ(window().textReward->text, "You got 100 Coins!");
  EXPECT_EQ(window().imageReward->sprite, "coins1");
  EXPECT_EQ(window().Coinstext->text, "100");
  EXPECT_EQ(menu().coinText[0]->text, "100") << "the menu's coin texts follow";
  EXPECT_EQ(menu().TotalCoins, 100) << "and so does its cached balance";
  EXPECT_EQ(Markers(), "1000000");
  EXPECT_EQ(Tiles(), "CUUUUUU");
  EXPECT_FALSE(Shown(window().buttonClaim));
  EXPECT_TRUE(Shown(window().buttonClose));
  // One frame has passed since the claim, so 24 h less 1/60 s is left, and cutting the fraction
  // gives 23:59:59.
  EXPECT_EQ(TimeDue(), "Come back in 23:59:59 for your next reward");
}

TEST_F(DailyRewardsTest, AClaimReachesTheStoreInOneCommitWithItsCoins) {
  Launch();
  // Counted after Launch, so that commits made while the menu started are not taken for the
  // claim's.
  const int commits = backend().commitCount();
  window().buttonClaim->Click();
  // Nothing is durable halfway through the frame ...
  EXPECT_FALSE(CommittedInt(keys::kCoins).has_value());
  EXPECT_FALSE(CommittedInt(keys::kLastReward).has_value());
  Frames(1);
  // ... and at its end the coins, the claim and the day's marker arrive together.
  EXPECT_EQ(backend().commitCount(), commits + 1);
  EXPECT_EQ(CommittedInt(keys::kCoins), 100);
  EXPECT_EQ(CommittedInt(keys::kLastReward), 1);
  EXPECT_TRUE(CommittedText(keys::kLastRewardTime).has_value());
  EXPECT_EQ(CommittedInt(keys::Day(1)), 1);
}

TEST_F(DailyRewardsTest, ASecondClaimTheSameDayIsRefusedAndChangesNothing) {
  Launch();
  ASSERT_TRUE(window().buttonClaim->Click());
  EXPECT_FALSE(window().buttonClaim->Click()) << "a second tap finds the button gone";
  Frames(1);
  EXPECT_EQ(CommittedInt(keys::kCoins), 100);
  const PrefsMap before = backend().committed();
  Log::Clear();

  // Calls the claim directly, since the hidden button no longer passes a click on. This reaches
  // the calendar's own check for a claim with nothing available.
  timer().ClaimPrize();
  // Writes become durable at the end of a frame. Without this frame the comparison below would
  // pass even if the refused claim had changed the store.
  Frames(1);
  EXPECT_TRUE(Logged("Error! The player is trying to claim the same reward twice."));
  EXPECT_EQ(backend().committed(), before);
  EXPECT_EQ(timer().availableReward, 0);
  EXPECT_EQ(menu().TotalCoins, 100);
}

// One stored claim and what the calendar makes of it at the start. Less than 24 hours after the
// claim nothing is due, from 24 up to 48 hours the next day is, and from 48 hours on the cycle
// restarts at day 1.
struct WaitCase {
  const char* name;
  int lastDay;          // day of the last claim
  double hoursAgo;      // negative: the device clock was set back to before the claim
  int available;        // the day claimable at the menu's start, 0 for none
  const char* tiles;    // A available, U unavailable, C claimed
  const char* logLine;  // one of the calendar's lines about it
  const char* timeDue;  // the window's text
};

// GoogleTest finds this overload by argument type and prints the case's name in messages, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class DailyRewardsWaitTest : public DailyRewardsTest,
                             public ::testing::WithParamInterface<WaitCase> {};

TEST_P(DailyRewardsWaitTest, TheTimeSinceTheLastClaimDecidesTheDay) {
  const WaitCase& c = GetParam();
  // ClaimedBefore also stores a zero testing offset and a marker for each day up to lastDay, as a
  // player who claimed them in turn would have.
  Launch(ClaimedBefore(c.lastDay, c.hoursAgo));
  EXPECT_EQ(timer().availableReward, c.available);
  EXPECT_EQ(Tiles(), c.tiles);
  EXPECT_TRUE(Logged(c.logLine)) << c.logLine;
  EXPECT_EQ(TimeDue(), c.timeDue);
  // The claim and close buttons exclude each other: a waiting reward shows the first and hides the
  // second, so the window offers no plain close until the reward is claimed.
  const bool waiting = c.available > 0;
  EXPECT_EQ(WindowOpen(), waiting) << "the calendar opens by itself only when a reward waits";
  EXPECT_EQ(Tween().isOpen(), waiting);
  EXPECT_EQ(Shown(window().buttonClaim), waiting);
  EXPECT_EQ(Shown(window().buttonClose), !waiting);
}

constexpr const char* kReady = "You can claim your reward!";

// The rows sit on both sides of the 24 and 48 hour limits. With 23.5 hours gone, 0.5 are left, so
// the countdown reads 00:30:00 while the log line cuts the elapsed time to 23. After day 7 the
// next day is 1, which is logged as an ordinary claim and not as a reset, though the tiles look
// the same in both cases. The last argument turns each row's name into its test name, so names
// must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Waits, DailyRewardsWaitTest,
    ::testing::Values(
        WaitCase{"OneHourAfter", 1, 1, 0, "CUUUUUU", " Last claim was 1 hours ago.",
                 "Come back in 23:00:00 for your next reward"},
        WaitCase{"TwentyThreeHoursAfter", 1, 23, 0, "CUUUUUU", " Last claim was 23 hours ago.",
                 "Come back in 01:00:00 for your next reward"},
        WaitCase{"HalfAnHourToGo", 2, 23.5, 0, "CCUUUUU", " Last claim was 23 hours ago.",
                 "Come back in 00:30:00 for your next reward"},
        WaitCase{"ADayAfterDayThree", 3, 24, 4, "CCCAUUU", " Player can claim prize 4", kReady},
        WaitCase{"FortySevenHoursAfterDayThree", 3, 47, 4, "CCCAUUU", " Player can claim prize 4",
                 kReady},
        WaitCase{"FortyEightHoursAfterDayThree", 3, 48, 1, "AUUUUUU", " Prize reset ", kReady},
        WaitCase{"AWeekAway", 5, 170, 1, "AUUUUUU", " Prize reset ", kReady},
        WaitCase{"DaySevenWrapsToDayOne", 7, 24, 1, "AUUUUUU", " Player can claim prize 1", kReady},
        WaitCase{"DaySevenWrapsAfterThirtyHours", 7, 30, 1, "AUUUUUU", " Player can claim prize 1",
                 kReady},
        // A clock set back counts the hours as if they had passed.
        WaitCase{"ClockSetBackMoreThanADay", 2, -30, 3, "CCAUUUU", " Last claim was -30 hours ago.",
                 kReady},
        WaitCase{"ClockSetBackTwoDays", 2, -50, 1, "AUUUUUU", " Prize reset ", kReady},
        // Set back less than a day: nothing yet, and the countdown shows the hours of the day
        // only (47 h left read as 23).
        WaitCase{"ClockSetBackLessThanADay", 2, -23, 0, "CCUUUUU", " Last claim was -23 hours ago.",
                 "Come back in 23:00:00 for your next reward"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DailyRewardsTest, ARewardComingDueShowsItsClaimButtonInTheOpenWindow) {
  Launch(ClaimedBefore(1, 24 - 2.0 / 3600));  // due in two seconds
  // Nothing is due yet, so the calendar has not opened by itself.
  window().OpenWindow();
  Frames(1);
  // One frame has run since the launch: 2 s less 1/60 s is about 1.98 s, cut to 1.
  EXPECT_EQ(TimeDue(), "Come back in 00:00:01 for your next reward");
  EXPECT_FALSE(Shown(window().buttonClaim));

  // The calendar's clock runs on real time: a time scale of 0 does not hold it. Due after 120
  // frames of 1/60 s.
  engine().timeScale = 0;
  // With the frame above this makes 119 of the 120. About 17 ms are left, which the countdown
  // already shows as zero although the reward cannot be claimed yet.
  Frames(118);
  EXPECT_FALSE(Shown(window().buttonClaim)) << "one frame short of due";
  EXPECT_EQ(TimeDue(), "Come back in 00:00:00 for your next reward");
  Frames(1);
  EXPECT_TRUE(Shown(window().buttonClaim));
  EXPECT_FALSE(Shown(window().buttonClose));
  EXPECT_EQ(TimeDue(), "You can claim your reward!");
  EXPECT_EQ(timer().availableReward, 2);
  EXPECT_EQ(Tiles(), "CAUUUUU");

  window().buttonClaim->Click();
  Frames(1);
  EXPECT_EQ(CommittedInt(keys::kLastReward), 2);
  // The store began without a coin entry, so the balance is day 2's amount alone.
  EXPECT_EQ(CommittedInt(keys::kCoins), 200);
}

TEST_F(DailyRewardsTest, ResumingReadsTheDeviceClockAgain) {
  Launch(ClaimedBefore(1, 22));
  ASSERT_EQ(timer().availableReward, 0);

  // While the game runs, only frame time moves the calendar's clock: a jump of the device clock
  // is not seen ...
  engine().deviceClock.Set(HoursFrom(engine().deviceClock.Now(), 5));
  // With the jump the device clock stands 27 hours after the claim. Had the calendar read it, day
  // 2 would be available after the next frame.
  const LocalTime before = timer().now;
  Frames(1);
  // A frame of 1/60 s is 16,666.67 microseconds, of which the whole ones count.
  EXPECT_EQ(timer().now.unixMicros - before.unixMicros, 16'666);
  EXPECT_EQ(timer().availableReward, 0);

  // ... until the game comes back from the background.
  AwayFor(0.5);
  // The resume takes over the device clock with the earlier jump in it: 22 + 5 + 0.5 hours, so
  // 27.5 since the claim.
  EXPECT_EQ(timer().now, engine().deviceClock.Now());
  EXPECT_EQ(timer().availableReward, 2);
  EXPECT_TRUE(Shown(window().buttonClaim)) << "shown without waiting for a frame";

  // A clock set back while away takes the reward away again.
  AwayFor(-5);
  // 27.5 less 5 leaves 22.5 hours since the claim, which is under 24 again. Availability is worked
  // out afresh on resume and not kept once granted.
  EXPECT_EQ(timer().availableReward, 0);
  EXPECT_FALSE(Shown(window().buttonClaim));
  Frames(1);
  // 24 less 22.5 hours would be 01:30:00, and the two frames run since the launch take it just
  // below that.
  EXPECT_EQ(TimeDue(), "Come back in 01:29:59 for your next reward");
}

// A reward amount put in place of day 1's, with the panel text and the balance it should lead to.
struct AmountCase {
  const char* name;
  int amount;
  const char* text;
  int coinsAfter;  // from 50
};

void PrintTo(const AmountCase& c, std::ostream* os) { *os << c.name; }

class DailyRewardsAmountTest : public DailyRewardsTest,
                               public ::testing::WithParamInterface<AmountCase> {};

TEST_P(DailyRewardsAmountTest, OnlyAnAmountOfOneOrMoreIsGranted) {
  const AmountCase& c = GetParam();
  PrefsMap stored;
  stored.emplace(std::string(keys::kCoins), 50);
  Launch(stored);
  // Replaced after the launch and before the click, so the claim has to read the list at the
  // moment it is made. Index 0 is day 1, the day an empty claim history offers.
  timer().rewards[0] = {"Gift", c.amount, "gift"};
  window().buttonClaim->Click();
  Frames(1);
  EXPECT_EQ(window().textReward->text, c.text);
  EXPECT_EQ(window().imageReward->sprite, "gift");
  // Zero and negative amounts leave the 50 coins alone, and the panel text then drops the number.
  // The amount goes to the coin balance although the unit here is not Coins.
  EXPECT_EQ(CommittedInt(keys::kCoins), c.coinsAfter);
  EXPECT_EQ(CommittedInt(keys::kLastReward), 1) << "the claim itself counts";
  EXPECT_EQ(CommittedInt(keys::Day(1)), 1);
}

INSTANTIATE_TEST_SUITE_P(Amounts, DailyRewardsAmountTest,
                         ::testing::Values(AmountCase{"Zero", 0, "You got Gift!", 50},
                                           AmountCase{"Negative", -5, "You got Gift!", 50},
                                           AmountCase{"One", 1, "You got 1 Gift!", 51}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DailyRewardsTest, CoinsAddToTheBalanceAndSaturateAtTheTop) {
  // 25 hours after day 6 makes day 7 due, the day worth 2000 coins.
  PrefsMap stored = ClaimedBefore(6, 25);
  stored.emplace(std::string(keys::kCoins), 2'147'483'000);
  Launch(stored);
  ASSERT_EQ(timer().availableReward, 7);
  window().buttonClaim->Click();
  Frames(1);
  // 2,147,483,000 + 2000 would pass the largest 32-bit value by 1353, so only 647 of the coins are
  // added.
  EXPECT_EQ(CommittedInt(keys::kCoins), 2'147'483'647) << "2000 more never wraps negative";
}

TEST_F(DailyRewardsTest, DayMarkersOutliveARestartedCycle) {
  // 50 hours is past the 48 hour limit, so the cycle restarts while the markers of days 1 to 5
  // stay in the store.
  Launch(ClaimedBefore(5, 50));
  EXPECT_EQ(Markers(), "1111100") << "the markers show the stored days, whatever the cycle";
  EXPECT_EQ(timer().availableReward, 1);
  EXPECT_EQ(Tiles(), "AUUUUUU");
  window().buttonClaim->Click();

  Relaunch(HoursFrom(kLaunch, 25));
  EXPECT_EQ(Markers(), "1111100");
  EXPECT_EQ(timer().availableReward, 2);
  // The new cycle's claim stored day 1 as the last one, so only the first tile is claimed, whereas
  // the markers still show five days.
  EXPECT_EQ(Tiles(), "CAUUUUU");
}

TEST_F(DailyRewardsTest, TheFirstWeekClaimedDailyEndsBackAtDayOne) {
  Launch();
  int coins = 0;
  for (int day = 1; day <= 7; ++day) {
    ASSERT_EQ(timer().availableReward, day);
    ASSERT_EQ(timer().rewards.size(), 7u);
    // Each claim adds that day's own amount from the calendar's week.
    coins += timer().rewards[static_cast<std::size_t>(day - 1)].reward;
    window().buttonClaim->Click();
    // Day n is claimed at kLaunch + 30 * (n - 1) hours and the game starts again 30 hours later,
    // between the 24 and 48 hour limits, so the cycle moves on by one day each time. Relaunch
    // first runs a frame, which commits the claim just made.
    Relaunch(HoursFrom(kLaunch, 30.0 * day));
    EXPECT_EQ(CommittedInt(keys::kCoins), coins) << "after day " << day;
  }
  // The seventh claim is 30 hours old here, so day 1 is offered through the wrap after day 7, not
  // through a reset.
  EXPECT_EQ(timer().availableReward, 1);
  EXPECT_EQ(Markers(), "1111111");
}

// The parameter is the text stored in place of a readable claim time.
class DamagedTimeTest : public DailyRewardsTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedTimeTest, AnUnreadableClaimTimeCountsAsNoClaimUntilTheNextOne) {
  // With a readable time a claim 3 hours ago would leave nothing due, so the offer of day 1 below
  // can only come from the damaged text.
  PrefsMap stored = ClaimedBefore(4, 3);
  stored[std::string(keys::kLastRewardTime)] = std::string(GetParam());
  Launch(stored);
  EXPECT_EQ(timer().availableReward, 1);
  EXPECT_TRUE(WindowOpen());
  Frames(30);
  window().UpdateUI();
  EXPECT_EQ(ErrorLines(), 1) << "one error line, not one per check";

  // More than 30 frames have run since the launch, so the expected time comes from the calendar's
  // clock and not from kLaunch.
  const std::string claimTime = FormatRoundTrip(timer().now);
  window().buttonClaim->Click();
  Frames(1);
  EXPECT_EQ(CommittedInt(keys::kLastReward), 1);
  EXPECT_EQ(CommittedText(keys::kLastRewardTime), claimTime) << "the damaged text is replaced";
  // A launch does not empty the log, so the error line counted above would show up again below.
  Log::Clear();
  Relaunch(HoursFrom(kLaunch, 1));
  EXPECT_EQ(ErrorLines(), 0);
  EXPECT_EQ(timer().availableReward, 0);
}

// In turn: no date at all, the right form with a day February does not have, a valid time followed
// by more text, and a date in another form. The third fails if the parser stops at the end of a
// valid time.
INSTANTIATE_TEST_SUITE_P(Texts, DamagedTimeTest,
                         ::testing::Values("not a time", "2026-02-30T10:00:00.0000000+01:00",
                                           "2026-12-23T10:00:00.0000000+01:00trailing",
                                           "12/23/2026 10:00:00"));

struct FormattedCase {
  std::int64_t micros;
  const char* text;
};

TEST(DailyRewardsFormat, TheCountdownShowsHoursOfTheDayMinutesAndSeconds) {
  constexpr std::int64_t s = TimeSpan::kMicrosPerSecond;
  // Fractions are cut, not rounded: one microsecond short of a second still shows 00:00:00. Whole
  // days drop out, so 25 h shows as 01 and 48 h as 00.
  const FormattedCase cases[] = {
      {0, "00:00:00"},
      {s - 1, "00:00:00"},
      {3600 * s, "01:00:00"},
      {(23 * 3600 + 59 * 60 + 59) * s + s - 1, "23:59:59"},
      {(25 * 3600 + 2 * 60 + 3) * s, "01:02:03"},  // a day and more: the remainder hours
      {48 * 3600 * s, "00:00:00"},
  };
  for (const FormattedCase& c : cases)
    EXPECT_EQ(DailyRewards::GetFormattedTime(TimeSpan::FromMicros(c.micros)), c.text) << c.micros;
}

TEST_F(DailyRewardsTest, ADayOutsideTheCalendarHasAnEmptyRewardAndAnErrorLine) {
  Launch();
  // The values next to the valid range of 1 to 7, and a negative one. Clearing the log in each
  // round ties the single error line to that day.
  for (int day : {0, -1, 8}) {
    Log::Clear();
    const Reward r = timer().GetReward(day);
    EXPECT_EQ(r.reward, 0) << day;
    EXPECT_TRUE(r.unit.empty()) << day;
    EXPECT_EQ(ErrorLines(), 1) << day;
  }
  // The last valid day still resolves, which guards the upper bound against being one too low.
  EXPECT_EQ(timer().GetReward(7).reward, 2000);
}

}  // namespace
}  // namespace sp::daily_testing
