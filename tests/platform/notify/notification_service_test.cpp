/*
 * Checks scheduling, delivery, repeating and cancelling of local notifications on a hand-set
 * device clock, so no result depends on the machine's time. Each fixture test gets its own engine,
 * set to a fixed start time, with one channel registered and desktop delivery off. Notifications
 * are placed relative to that start, frames are run to pass time, and the pending list, delivery
 * record and status by id are then compared.
 */
#include "platform/notify/notification_service.h"

#include <gtest/gtest.h>

#include "platform/engine/log.h"

namespace sp {
namespace {

constexpr std::int64_t kMinute = 60LL * 1'000'000;
constexpr std::int64_t kDay = 24 * 60 * kMinute;
// 2026-06-01 10:00 local time, two hours east of UTC.
constexpr LocalTime kTen{1780300800LL * 1'000'000, 120};

class NotificationTest : public ::testing::Test {
 protected:
  NotificationTest() {
    Log::SetEcho(false);
    engine.deviceClock = DeviceClock::Manual(kTen);
    service.desktopDelivery = false;
    service.RegisterChannel({.id = "channel_id", .name = "Default Channel"});
  }

  LocalNotification At(std::int64_t offsetMicros, std::string title = "t") {
    LocalNotification n;
    n.title = std::move(title);
    n.text = "x";
    n.fireTime = kTen;
    n.fireTime.unixMicros += offsetMicros;
    return n;
  }

  // Steps whole frames of 1/60 s. The added 0.5 rounds to the nearest count, so Run(1.0 / 60) is
  // one frame even if the product lands just under 1.
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) engine.RunFrameSeconds(1.0 / 60);
  }

  // Must stay declared before the service, whose initializer uses it.
  Engine engine;
  NotificationService& service = NotificationService::Of(engine);
};

TEST_F(NotificationTest, DeliversAtItsFireTimeWhileTheGameRuns) {
  int id = service.Schedule(At(2 * kMinute, "HAVE YOU PARKED?"), "channel_id");
  EXPECT_EQ(service.Status(id), NotificationStatus::Scheduled);
  // Stops one second short of the 120 s fire time; the next two seconds carry the clock past it to
  // 121 s.
  Run(119);
  EXPECT_TRUE(service.delivered().empty());
  Run(2);
  ASSERT_EQ(service.delivered().size(), 1u);
  EXPECT_EQ(service.delivered()[0].notification.title, "HAVE YOU PARKED?");
  EXPECT_EQ(service.Status(id), NotificationStatus::Delivered);
  EXPECT_TRUE(service.pending().empty());
  Run(300);
  EXPECT_EQ(service.delivered().size(), 1u);

  service.CancelAllDisplayed();
  EXPECT_EQ(service.Status(id), NotificationStatus::Unknown);
  EXPECT_EQ(service.delivered().size(), 1u) << "the record of deliveries stays";
}

TEST_F(NotificationTest, RepeatingOneIsDeliveredOnceAndMovesOnPastAClockJump) {
  LocalNotification n = At(kDay);
  n.repeatInterval = std::chrono::hours(24);
  int id = service.Schedule(n, "channel_id");
  // Passes the fire times of days 1, 2 and 3 in one jump. They yield a single delivery, and the
  // next fire time is day 4, under the same id.
  engine.deviceClock.Advance(3 * kDay + 5 * kMinute);  // the device slept for three days
  Run(1.0 / 60);
  ASSERT_EQ(service.delivered().size(), 1u);
  ASSERT_EQ(service.pending().size(), 1u);
  EXPECT_EQ(service.pending()[0].id, id);
  EXPECT_EQ(service.pending()[0].notification.fireTime.unixMicros, kTen.unixMicros + 4 * kDay);
  EXPECT_EQ(service.Status(id), NotificationStatus::Scheduled);
}

TEST_F(NotificationTest, CancelAllScheduledDropsEveryPendingOne) {
  int a = service.Schedule(At(kMinute), "channel_id");
  int b = service.Schedule(At(kDay), "channel_id");
  EXPECT_NE(a, b);
  service.CancelAllScheduled();
  EXPECT_EQ(service.Status(a), NotificationStatus::Unknown);
  Run(120);
  EXPECT_TRUE(service.delivered().empty());
}

TEST_F(NotificationTest, UnknownChannelIsReportedAndNothingIsScheduled) {
  // Leaves the log empty, so the last line read below comes from the rejected call.
  Log::Clear();
  EXPECT_EQ(service.Schedule(At(kMinute), "nope"), -1);
  EXPECT_TRUE(service.pending().empty());
  ASSERT_FALSE(Log::Lines().empty());
  EXPECT_EQ(Log::Lines().back().level, LogLevel::Error);
}

TEST_F(NotificationTest, ChannelsAreReplacedById) {
  // The fixture has already registered this id, so a count of one shows replacement.
  service.RegisterChannel({.id = "channel_id", .name = "Notification Channel"});
  ASSERT_EQ(service.channels().size(), 1u);
  EXPECT_EQ(service.FindChannel("channel_id")->name, "Notification Channel");
}

TEST_F(NotificationTest, SwitchedOffServiceReadsUnavailableAndDeliversNothing) {
  int id = service.Schedule(At(kMinute), "channel_id");
  service.available = false;
  EXPECT_EQ(service.Status(id), NotificationStatus::Unavailable);
  Run(120);
  EXPECT_TRUE(service.delivered().empty());
}

TEST(LocalTimeFormat, ShowsTheLocalWallClock) {
  // The instant is 08:00 UTC; the 120-minute offset makes it 10:00.
  EXPECT_EQ(FormatLocalTime(kTen), "2026-06-01 10:00:00 (+02:00)");
}

}  // namespace
}  // namespace sp
