#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/device_clock.h"
#include "platform/engine/engine.h"

namespace sp {

enum class NotificationImportance { None, Low, Default, High };
enum class LockScreenVisibility { Public, Private, Secret };
enum class NotificationStatus { Unavailable, Unknown, Scheduled, Delivered };
const char* NotificationStatusName(NotificationStatus status);

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  NotificationImportance importance = NotificationImportance::Default;
  bool canBypassDnd = false;
  bool canShowBadge = false;
  bool enableLights = false;
  bool enableVibration = false;
  std::vector<std::int64_t> vibrationPattern;  // milliseconds, empty for none
  LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Public;
};

struct LocalNotification {
  std::string title;
  std::string text;
  std::string smallIcon;  // empty for none
  std::string largeIcon;
  LocalTime fireTime;
  std::chrono::seconds repeatInterval{0};  // 0 for a one-off
};

struct PendingNotification {
  int id = 0;
  std::string channelId;
  LocalNotification notification;
};

struct DeliveredNotification {
  int id = 0;
  std::string channelId;
  LocalNotification notification;
  LocalTime deliveredAt;
};

// The local notification service: channels, scheduled notifications and the ones delivered.
//
// Scheduled notifications are checked against Engine::deviceClock at the start of every frame
// (a task the service renews in the engine's input queue), so they are delivered while the game
// runs. A repeating one is delivered once and moves on by its interval past the present, however
// far the clock jumped. Each delivery goes to the log and, when `desktopDelivery` is on and a
// desktop session bus is there (DBUS_SESSION_BUS_ADDRESS set, notify-send on the PATH), to the
// desktop's notification service: notify-send is started with an argument vector, never through
// a shell, and reaped without blocking the frame.
class NotificationService final : public EngineService {
 public:
  explicit NotificationService(Engine& engine);
  ~NotificationService() override;
  static NotificationService& Of(Engine& engine) {
    return engine.GetService<NotificationService>();
  }

  // Whether deliveries may also go to the desktop (the headless runner and tests switch it off).
  bool desktopDelivery = true;
  // False models a device where notifications are switched off: statuses read Unavailable and
  // nothing is delivered.
  bool available = true;

  // Registers or replaces the channel with this id.
  void RegisterChannel(NotificationChannel channel);
  [[nodiscard]] const NotificationChannel* FindChannel(const std::string& id) const;
  [[nodiscard]] const std::vector<NotificationChannel>& channels() const { return channels_; }

  // Gives the new notification's id (1, 2, ...); an unknown channel is reported and gives -1.
  int Schedule(LocalNotification notification, const std::string& channelId);
  void CancelAllScheduled();
  // Clears what is shown; the record of deliveries stays.
  void CancelAllDisplayed();
  [[nodiscard]] NotificationStatus Status(int id) const;

  [[nodiscard]] const std::vector<PendingNotification>& pending() const { return pending_; }
  [[nodiscard]] const std::vector<int>& displayed() const { return displayed_; }
  [[nodiscard]] const std::vector<DeliveredNotification>& delivered() const { return delivered_; }
  // Every notification scheduled so far, in order, the cancelled ones included.
  [[nodiscard]] const std::vector<PendingNotification>& scheduled() const { return scheduled_; }

  // Delivers what is due by the device clock now (the frame task calls it; tests may too).
  void Tick();

 private:
  void RenewFrameTask();
  void Deliver(const PendingNotification& p, LocalTime now);
  void SendToDesktop(const LocalNotification& n);
  void ReapChildren(bool wait);

  Engine& engine_;
  std::vector<NotificationChannel> channels_;
  std::vector<PendingNotification> pending_;
  std::vector<int> displayed_;
  std::vector<DeliveredNotification> delivered_;
  std::vector<PendingNotification> scheduled_;
  std::vector<pid_t> children_;
  int nextId_ = 1;
};

// "2026-12-23 10:00 (+01:00)": a local time for log lines and tools.
std::string FormatLocalTime(LocalTime t);

}  // namespace sp
