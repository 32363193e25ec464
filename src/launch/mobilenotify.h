#pragma once

#include "platform/engine/component.h"

namespace sp {

// A one-off reminder two minutes after its scene starts, on the same channel as the daily one.
class mobilenotify final : public Component {
  SP_COMPONENT(mobilenotify)

 public:
  mobilenotify() { receivesUpdates_ = false; }

  static constexpr const char* kChannelName = "Notification Channel";
  static constexpr const char* kChannelDescription = "Reminder notifications";
  static constexpr const char* kTitle = "HAVE YOU PARKED?";
  static constexpr const char* kText = "New exciting levels are available...";

  void Start() override;
};

}  // namespace sp
