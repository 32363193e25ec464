/*
 * Keeps scheduled local notifications in memory and delivers them once the engine's device clock
 * reaches their fire time. A task in the engine's input queue requeues itself and runs Tick, which
 * takes due entries from pending_, and Deliver records each one, marks it as displayed and may
 * hand it to the desktop. A channel must be registered before anything can be scheduled on it.
 * Started notify-send processes are kept in children_ until ReapChildren collects them, without
 * blocking in Tick and with blocking in the destructor.
 */
#include "platform/notify/notification_service.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/engine/log.h"

extern char** environ;

namespace sp {

const char* NotificationStatusName(NotificationStatus status) {
  switch (status) {
    case NotificationStatus::Unavailable:
      return "unavailable";
    case NotificationStatus::Unknown:
      return "unknown";
    case NotificationStatus::Scheduled:
      return "scheduled";
    case NotificationStatus::Delivered:
      return "delivered";
  }
  // Reached only by a value outside the enumerators, so the caller still gets a printable string.
  return "unknown";
}

std::string FormatLocalTime(LocalTime t) {
  std::int64_t secs = t.unixMicros / 1'000'000;
  // Division truncates toward zero, so times before 1970 need rounding down: -1,500,000
  // microseconds gives -1, then -2 here.
  if (t.unixMicros % 1'000'000 < 0) --secs;
  // The offset is added first and the sum is read as UTC, so the result doesn't depend on the
  // machine's own time zone.
  std::time_t local = static_cast<std::time_t>(secs + std::int64_t{t.utcOffsetMinutes} * 60);
  std::tm tm{};
  gmtime_r(&local, &tm);
  int off = t.utcOffsetMinutes;
  char sign = off < 0 ? '-' : '+';
  // The sign is printed apart, so hours and minutes must both be positive: -90 becomes -01:30.
  if (off < 0) off = -off;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d (%c%02d:%02d)", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, off / 60,
                off % 60);
  return buf;
}

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

bool DesktopSessionPresent() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus == nullptr || *bus == '\0') return false;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest(path);
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // The last entry has no colon after it; emptying the rest ends the loop.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;
    std::string candidate = std::string(dir) + "/notify-send";
    if (::access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

NotificationService::NotificationService(Engine& engine) : engine_(engine) { RenewFrameTask(); }

// Blocks until every started notify-send has exited, so none is left as a zombie.
NotificationService::~NotificationService() { ReapChildren(true); }

void NotificationService::RenewFrameTask() {
  engine_.QueueInput([this] {
    RenewFrameTask();
    Tick();
  });
}

void NotificationService::RegisterChannel(NotificationChannel channel) {
  for (auto& c : channels_) {
    if (c.id == channel.id) {
      // Replaced in place, so the order of channels stays. Pending notifications hold only the
      // channel's id and are unaffected.
      c = std::move(channel);
      return;
    }
  }
  // Growing the vector can move its elements, so a pointer from FindChannel must not be kept
  // across a registration.
  channels_.push_back(std::move(channel));
}

const NotificationChannel* NotificationService::FindChannel(const std::string& id) const {
  for (const auto& c : channels_)
    if (c.id == id) return &c;
  return nullptr;
}

// A fire time already in the past is accepted and delivered by the next Tick. A refused call uses
// up no id.
int NotificationService::Schedule(LocalNotification notification, const std::string& channelId) {
  if (FindChannel(channelId) == nullptr) {
    Log::Error("notify", "cannot schedule \"" + notification.title + "\": no channel \"" +
                             channelId + "\" is registered");
    return -1;
  }
  if (notification.repeatInterval.count() < 0)
    notification.repeatInterval = std::chrono::seconds(0);
  int id = nextId_++;
  Log::Info("notify", "scheduled #" + std::to_string(id) + " \"" + notification.title + "\" for " +
                          FormatLocalTime(notification.fireTime));
  pending_.push_back({id, channelId, std::move(notification)});
  // The argument was moved into pending_ just above, so the lasting record is copied from there.
  scheduled_.push_back(pending_.back());
  return id;
}

void NotificationService::CancelAllScheduled() { pending_.clear(); }

void NotificationService::CancelAllDisplayed() { displayed_.clear(); }

// Pending is checked first, so a repeating notification reads Scheduled even after deliveries. A
// one-off reads Delivered until the displayed list is cleared, then Unknown.
NotificationStatus NotificationService::Status(int id) const {
  if (!available) return NotificationStatus::Unavailable;
  for (const auto& p : pending_)
    if (p.id == id) return NotificationStatus::Scheduled;
  if (std::find(displayed_.begin(), displayed_.end(), id) != displayed_.end())
    return NotificationStatus::Delivered;
  return NotificationStatus::Unknown;
}

void NotificationService::Tick() {
  // Comes before the availability check so that finished processes are collected even while
  // notifications are off.
  ReapChildren(false);
  if (!available) return;
  const LocalTime now = engine_.deviceClock.Now();
  // Deliveries in fire-time order; a one-off leaves the list, a repeating one moves on.
  for (;;) {
    auto due = pending_.end();
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (it->notification.fireTime.unixMicros > now.unixMicros) continue;
      // The strict comparison lets the earlier entry win a tie, so equal fire times are delivered
      // in the order they were scheduled.
      if (due == pending_.end() ||
          it->notification.fireTime.unixMicros < due->notification.fireTime.unixMicros)
        due = it;
    }
    if (due == pending_.end()) break;
    // Copied because the code below changes or erases the entry, while Deliver needs the original
    // fire time.
    PendingNotification fired = *due;
    const std::int64_t interval = due->notification.repeatInterval.count() * kMicrosPerSecond;
    if (interval > 0) {
      std::int64_t& at = due->notification.fireTime.unixMicros;
      // Counts the intervals needed to land strictly after now, which also lets the loop end. Due
      // at 100 s, every 60 s, now 250 s: 150 / 60 + 1 = 3, so the next is at 280 s.
      std::int64_t missed = (now.unixMicros - at) / interval + 1;
      at += missed * interval;
    } else {
      pending_.erase(due);
    }
    Deliver(fired, now);
  }
}

void NotificationService::Deliver(const PendingNotification& p, LocalTime now) {
  delivered_.push_back({p.id, p.channelId, p.notification, now});
  // A repeating notification adds a record for each delivery but appears once among the displayed
  // ids.
  if (std::find(displayed_.begin(), displayed_.end(), p.id) == displayed_.end())
    displayed_.push_back(p.id);
  Log::Info("notify", "delivered #" + std::to_string(p.id) + " \"" + p.notification.title +
                          "\": " + p.notification.text);
  if (desktopDelivery) SendToDesktop(p.notification);
}

void NotificationService::SendToDesktop(const LocalNotification& n) {
  if (!DesktopSessionPresent()) return;
#if defined(__EMSCRIPTEN__)
  // A page cannot start programs, and the browser's notifications need a permission prompt that
  // the game never asks for: in the browser a due notification is delivered (and logged) but
  // shown nowhere.
  (void)n;
#else
  // The texts go as separate arguments after "--", so nothing in them is read as an option.
  std::string app = "--app-name=stuntpark";
  std::string end = "--";
  // Local copies give argv the writable, null-terminated buffers it needs, and they outlive the
  // spawn call.
  std::string title = n.title;
  std::string body = n.text;
  char* argv[] = {
      const_cast<char*>("notify-send"), app.data(), end.data(), title.data(), body.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "notify-send", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself rather than setting errno.
  if (rc != 0) {
    Log::Error("notify", "could not start notify-send (error " + std::to_string(rc) + ")");
    return;
  }
  children_.push_back(pid);
#endif
}

void NotificationService::ReapChildren(bool wait) {
  std::erase_if(children_, [wait](pid_t pid) {
    int status = 0;
    // With WNOHANG, waitpid gives 0 for a child still running, which keeps it in the list for a
    // later Tick.
    pid_t r = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
    return r != 0;  // reaped, or no longer ours to wait for
  });
}

}  // namespace sp
