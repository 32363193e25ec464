/*
 * Clears the notifications on display when its scene starts, then schedules a single reminder
 * through the channel helper it shares with the daily one.
 */
#include "launch/mobilenotify.h"

#include "launch/local_notification.h"
#include "platform/engine/engine.h"
#include "platform/notify/notification_service.h"

namespace sp {

void mobilenotify::Start() {
  Engine& engine = gameObject().engine();
  NotificationService& service = NotificationService::Of(engine);
  service.CancelAllDisplayed();

  RegisterReminderChannel(service, kChannelName, kChannelDescription);

  LocalNotification reminder;
  reminder.title = kTitle;
  reminder.text = kText;
  reminder.fireTime = engine.deviceClock.Now();
  reminder.fireTime.unixMicros += 2LL * 60 * 1'000'000;
  int id = service.Schedule(reminder, LOcalNotification::kChannelId);

  // Scheduling it once more leaves exactly this reminder pending (and drops every other one).
  if (service.Status(id) == NotificationStatus::Scheduled) {
    // The cancel has to come before the second Schedule, or it would remove the new reminder too.
    // A pending daily reminder goes as well, until the next pause or resume sets it up again.
    service.CancelAllScheduled();
    service.Schedule(reminder, LOcalNotification::kChannelId);
  }
}

}  // namespace sp
