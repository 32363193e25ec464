#pragma once

#include <string>

#include "platform/engine/component.h"

namespace sp {

class NotificationService;

// Registers "channel_id" with the settings both reminder components give it (high importance,
// private on the lock screen) under their own name and description.
void RegisterReminderChannel(NotificationService& service, const char* name,
                             const char* description);

// The daily reminder. Every pause and every resume replaces whatever is scheduled by one
// reminder due a day later, repeating every 24 hours. A single instance kept across scene loads;
// a later copy removes itself (the component, not its object).
class LOcalNotification final : public Component {
  SP_COMPONENT(LOcalNotification)

 public:
  LOcalNotification() { receivesUpdates_ = false; }

  // The channel both reminder components register; each registration carries its own name
  // and description, the later one replacing the earlier.
  static constexpr const char* kChannelId = "channel_id";
  static constexpr const char* kChannelName = "Default Channel";
  static constexpr const char* kChannelDescription = "Generic notifications";
  static constexpr const char* kSmallIcon = "icon_0";
  static constexpr const char* kLargeIcon = "icon_1";

  std::string title = "notification title";
  std::string content = "notification content";

  void Awake() override;
  // The same for pause and resume: the flag is not looked at.
  void OnApplicationPause(bool paused) override;
  void Inspect(FieldVisitor& v) override;
};

}  // namespace sp
