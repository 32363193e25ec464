/*
 * Keeps one daily reminder scheduled, counted from the latest pause or resume. Awake settles which
 * instance lives on through the session's instanceNotification, and OnApplicationPause then
 * rebuilds the schedule from that instance's title and content.
 */
#include "launch/local_notification.h"

#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"
#include "platform/notify/notification_service.h"
#include "state/game_session.h"

namespace sp {

void RegisterReminderChannel(NotificationService& service, const char* name,
                             const char* description) {
  NotificationChannel channel;
  channel.id = LOcalNotification::kChannelId;
  channel.name = name;
  channel.description = description;
  channel.importance = NotificationImportance::High;
  channel.lockScreenVisibility = LockScreenVisibility::Private;
  service.RegisterChannel(channel);
}

namespace {
// 86,400,000,000 microseconds, too large for 32 bits, hence the LL on the first factor.
constexpr std::int64_t kMicrosPerDay = 24LL * 60 * 60 * 1'000'000;
}

void LOcalNotification::Awake() {
  if (LOcalNotification* live = GameSession::Of(*this).instanceNotification.get();
      live != nullptr && live != this) {
    gameObject().engine().Destroy(this);
    return;
  }
  GameSession::Of(*this).instanceNotification = this;
  // The keep-alive flag goes on the topmost ancestor, so it is set there even when this component
  // sits deep in a hierarchy.
  GameObject* root = &gameObject();
  while (root->parent() != nullptr) root = root->parent();
  root->dontDestroyOnLoad = true;
}

void LOcalNotification::OnApplicationPause(bool /*paused*/) {
  Engine& engine = gameObject().engine();
  NotificationService& service = NotificationService::Of(engine);
  // Cancelling first keeps repeated pauses from piling up reminders. It also drops a two-minute
  // reminder from mobilenotify that has not fired yet.
  service.CancelAllScheduled();

  RegisterReminderChannel(service, kChannelName, kChannelDescription);

  LocalNotification reminder;
  reminder.title = title;
  reminder.text = content;
  reminder.smallIcon = kSmallIcon;
  reminder.largeIcon = kLargeIcon;
  reminder.fireTime = engine.deviceClock.Now();
  reminder.fireTime.unixMicros += kMicrosPerDay;
  reminder.repeatInterval = std::chrono::hours(24);
  service.Schedule(reminder, kChannelId);
}

void LOcalNotification::Inspect(FieldVisitor& v) {
  SP_FIELD(v, title);
  SP_FIELD(v, content);
}

}  // namespace sp
