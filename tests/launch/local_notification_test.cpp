/*
 * Checks two kinds of reminder through the notification service they share: a daily one, scheduled
 * when the application pauses or resumes, and a one-off, scheduled when its scene starts. The
 * device clock is set by hand, so a test can jump over days and then run a frame to let the
 * service deliver what has fallen due. Both kinds use the same channel id and the same list of
 * pending notifications, so one kind's cancelling also removes the other's; the later tests pin
 * down that interplay.
 */
#include "launch/local_notification.h"

#include <gtest/gtest.h>

#include "launch/launch_fixture.h"
#include "launch/mobilenotify.h"
#include "platform/notify/notification_service.h"
#include "state/game_session.h"

namespace sp::testing {
namespace {

// Two scenes, each with its own reminder objects as the scene author placed them.
class ReminderTest : public ::testing::Test {
 protected:
  ReminderTest() {
    Log::SetEcho(false);
    engine.deviceClock = DeviceClock::Manual(kTenOClock);
    notes.desktopDelivery = false;
    for (int index : {0, 1}) {
      // The builder reads the two flags when a scene is loaded, not here, so a test has to set
      // them before its first load. The scene number in the texts tells which scene's object
      // scheduled a reminder.
      engine.RegisterScene({index, "Scene" + std::to_string(index), [this, index](Engine& e) {
                              if (withDaily) {
                                auto& daily = e.CreateObject("Daily" + std::to_string(index))
                                                  .AddComponent<LOcalNotification>();
                                daily.title = "Title " + std::to_string(index);
                                daily.content = "Content " + std::to_string(index);
                              }
                              if (withOneOff) e.CreateObject("OneOff").AddComponent<mobilenotify>();
                            }});
    }
  }

  void Run(double seconds) {
    // Adding a half rounds to the nearest frame: 0.2 s is 12 frames even when the division comes
    // out just under 12.
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) engine.RunFrameSeconds(kFrame);
  }
  // The clock is set before each change of state, because the daily reminder is timed from the
  // moment of the pause or resume.
  void PauseAndResumeAt(LocalTime pauseAt, LocalTime resumeAt) {
    engine.deviceClock.Set(pauseAt);
    engine.SetApplicationPaused(true);
    engine.deviceClock.Set(resumeAt);
    engine.SetApplicationPaused(false);
  }

  bool withDaily = true;
  bool withOneOff = false;
  Engine engine;
  // Must stay below the engine, from which it is initialised: members are set up in the order they
  // are declared.
  NotificationService& notes = NotificationService::Of(engine);
};

TEST_F(ReminderTest, PauseAndResumeEachLeaveOneDailyReminderFromThatMoment) {
  engine.LoadSceneNow(0);
  Run(kFrame);

  engine.deviceClock.Set(kTenOClock);
  engine.SetApplicationPaused(true);
  ASSERT_EQ(notes.pending().size(), 1u);
  // A copy, not a reference: the resume below replaces the pending entry, and the old id is still
  // needed for comparison.
  const PendingNotification first = notes.pending()[0];
  EXPECT_EQ(first.channelId, "channel_id");
  EXPECT_EQ(first.notification.title, "Title 0");
  EXPECT_EQ(first.notification.text, "Content 0");
  EXPECT_EQ(first.notification.smallIcon, "icon_0");
  EXPECT_EQ(first.notification.largeIcon, "icon_1");
  EXPECT_EQ(first.notification.fireTime, Plus(kTenOClock, kDayMicros)) << "10:00 the next day";
  EXPECT_EQ(first.notification.repeatInterval, std::chrono::hours(24));

  const NotificationChannel* channel = notes.FindChannel("channel_id");
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->name, "Default Channel");
  EXPECT_EQ(channel->description, "Generic notifications");
  EXPECT_EQ(channel->importance, NotificationImportance::High);
  EXPECT_FALSE(channel->canBypassDnd || channel->canShowBadge || channel->enableLights ||
               channel->enableVibration);
  EXPECT_TRUE(channel->vibrationPattern.empty());
  EXPECT_EQ(channel->lockScreenVisibility, LockScreenVisibility::Private);

  engine.deviceClock.Set(Plus(kTenOClock, 5 * kMinuteMicros));
  engine.SetApplicationPaused(false);
  ASSERT_EQ(notes.pending().size(), 1u) << "the resume replaces it";
  EXPECT_NE(notes.pending()[0].id, first.id);
  // The first reminder must be cancelled, not left beside the new one, or the player would get two
  // a day. Its successor counts from the resume at 10:05 and so fires at 10:05 the next day.
  EXPECT_EQ(notes.Status(first.id), NotificationStatus::Unknown);
  EXPECT_EQ(notes.pending()[0].notification.fireTime,
            Plus(kTenOClock, kDayMicros + 5 * kMinuteMicros));
}

TEST_F(ReminderTest, DailyReminderArrivesEachDayWhileTheGameRuns) {
  engine.LoadSceneNow(0);
  PauseAndResumeAt(kTenOClock, kTenOClock);
  // Scheduled at 10:00, the reminder is due after 24 h and again after 48 h. The clock first
  // stands one minute short, where nothing may arrive, then at each due moment for one frame.
  engine.deviceClock.Set(Plus(kTenOClock, kDayMicros - kMinuteMicros));
  Run(kFrame);
  EXPECT_TRUE(notes.delivered().empty());
  engine.deviceClock.Set(Plus(kTenOClock, kDayMicros));
  Run(kFrame);
  engine.deviceClock.Set(Plus(kTenOClock, 2 * kDayMicros));
  Run(kFrame);
  ASSERT_EQ(notes.delivered().size(), 2u);
  EXPECT_EQ(notes.delivered()[1].notification.title, "Title 0");
  EXPECT_EQ(notes.pending().size(), 1u) << "and stays scheduled for the day after";
}

TEST_F(ReminderTest, LaterCopyRemovesItselfAndTheFirstKeepsScheduling) {
  engine.LoadSceneNow(0);
  // The session keeps the instance that came first; a later copy finds it there and gives way.
  LOcalNotification* first = GameSession::Of(engine).instanceNotification.get();
  ASSERT_NE(first, nullptr);
  engine.LoadScene(1);
  Run(kFrame);
  ASSERT_EQ(engine.activeSceneIndex(), 1);
  EXPECT_EQ(GameSession::Of(engine).instanceNotification.get(), first) << "it survived the load";
  EXPECT_EQ(engine.FindObjectsOfType<LOcalNotification>(true).size(), 1u);

  PauseAndResumeAt(kTenOClock, kTenOClock);
  ASSERT_EQ(notes.pending().size(), 1u) << "the copy scheduled nothing of its own";
  // Scene 1's object would have scheduled "Title 1", so this title shows that the survivor did the
  // work.
  EXPECT_EQ(notes.pending()[0].notification.title, "Title 0");
}

TEST_F(ReminderTest, OneOffReminderArrivesOnceTwoMinutesAfterItsSceneStarts) {
  withDaily = false;
  withOneOff = true;
  engine.LoadSceneNow(0);
  Run(kFrame);
  const LocalTime started = engine.deviceClock.Now();
  ASSERT_EQ(notes.pending().size(), 1u);
  // A reference is enough here, as nothing is scheduled or cancelled before its last use.
  const PendingNotification& one = notes.pending()[0];
  EXPECT_EQ(one.channelId, "channel_id");
  EXPECT_EQ(one.notification.title, "HAVE YOU PARKED?");
  EXPECT_EQ(one.notification.text, "New exciting levels are available...");
  EXPECT_TRUE(one.notification.smallIcon.empty());
  EXPECT_TRUE(one.notification.largeIcon.empty());
  EXPECT_EQ(one.notification.repeatInterval.count(), 0);
  // Started in the frame's start phase, after the clock moved on by that frame.
  EXPECT_NEAR(static_cast<double>(one.notification.fireTime.unixMicros - started.unixMicros),
              2.0 * kMinuteMicros, 1e6 * kFrame);

  // With the daily object switched off, this channel can come from the one-off alone. It has the
  // daily reminder's id but its own name and description.
  const NotificationChannel* channel = notes.FindChannel("channel_id");
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->name, "Notification Channel");
  EXPECT_EQ(channel->description, "Reminder notifications");
  EXPECT_EQ(channel->importance, NotificationImportance::High);
  EXPECT_EQ(channel->lockScreenVisibility, LockScreenVisibility::Private);

  // Brackets the two minutes: 119.9 s stays just short of them and the next 0.2 s passes them. The
  // ten minutes after that show that nothing repeats.
  Run(119.9);
  EXPECT_TRUE(notes.delivered().empty());
  Run(0.2);
  ASSERT_EQ(notes.delivered().size(), 1u);
  EXPECT_EQ(notes.delivered()[0].notification.title, "HAVE YOU PARKED?");
  Run(600);
  EXPECT_EQ(notes.delivered().size(), 1u);
}

// One state of the service and the titles expected to be pending, in the order in which they were
// scheduled.
struct InterplayCase {
  const char* what;
  bool serviceAvailable;
  std::vector<std::string> pendingAfterStart;
};

// A one-off start that finds its reminder scheduled cancels everything and schedules it again,
// so the pending daily reminder goes; a service that cannot say leaves both.
TEST(ReminderInterplay, OneOffStartReplacesWhatIsPendingOnlyWhenItSeesItsReminderScheduled) {
  Log::SetEcho(false);
  const InterplayCase cases[] = {
      {"scheduled", true, {"HAVE YOU PARKED?"}},
      {"unavailable", false, {"Title 0", "HAVE YOU PARKED?"}},
  };
  for (const InterplayCase& c : cases) {
    SCOPED_TRACE(c.what);
    Engine e;
    e.deviceClock = DeviceClock::Manual(kTenOClock);
    NotificationService& service = NotificationService::Of(e);
    service.desktopDelivery = false;
    // Set before anything is scheduled. The unavailable service still accepts notifications, as
    // its row expects two pending; what it cannot do is confirm that one is scheduled.
    service.available = c.serviceAvailable;
    auto& daily = e.CreateObject("Daily").AddComponent<LOcalNotification>();
    daily.title = "Title 0";
    // The pause and resume leave one daily reminder pending before the one-off exists, which gives
    // the one-off's start something to remove.
    e.SetApplicationPaused(true);
    e.SetApplicationPaused(false);
    e.CreateObject("OneOff").AddComponent<mobilenotify>();
    e.RunFrameSeconds(kFrame);
    std::vector<std::string> titles;
    for (const auto& p : service.pending()) titles.push_back(p.notification.title);
    EXPECT_EQ(titles, c.pendingAfterStart);
  }
}

TEST_F(ReminderTest, PauseSoonAfterTheOneOffStartRemovesItAndItsStartClearsTheShownOnes) {
  withOneOff = true;
  engine.LoadSceneNow(0);
  Run(kFrame);
  EXPECT_EQ(notes.pending().size(), 1u);
  // Pausing one minute in, with the one-off still a minute from due, cancels it and leaves the
  // daily reminder alone in the list.
  PauseAndResumeAt(Plus(kTenOClock, kMinuteMicros), Plus(kTenOClock, kMinuteMicros));
  ASSERT_EQ(notes.pending().size(), 1u);
  EXPECT_EQ(notes.pending()[0].notification.title, "Title 0");
  // Five minutes run well past the time the one-off was due, while the daily reminder is still
  // almost a day away, so a delivery here could only be the cancelled one.
  Run(300);
  EXPECT_TRUE(notes.delivered().empty()) << "the one-off was cancelled";

  // A delivered reminder on show is cleared when the next one-off scene starts.
  engine.deviceClock.Set(Plus(kTenOClock, 2 * kDayMicros));
  // The daily reminder was due at 10:01 on the next day, so with the clock two days on this frame
  // delivers it and puts it on show.
  Run(kFrame);
  ASSERT_FALSE(notes.displayed().empty());
  engine.LoadScene(1);
  Run(kFrame * 2);
  EXPECT_TRUE(notes.displayed().empty());
}

}  // namespace
}  // namespace sp::testing
