#pragma once

#include "menu/reward.h"
#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"
#include "platform/engine/ui.h"

namespace sp {

// One day's tile of the daily-reward calendar. The panel decides its state; Refresh shows it.
class DailyRewardUI final : public Component {
  SP_COMPONENT(DailyRewardUI)

 public:
  enum class DailyRewardState { UNCLAIMED_AVAILABLE = 0, UNCLAIMED_UNAVAILABLE = 1, CLAIMED = 2 };

  DailyRewardUI() { receivesUpdates_ = false; }

  int day = 0;
  Reward reward;
  Ref<Image> imageRewardBackground;
  DailyRewardState state = DailyRewardState::UNCLAIMED_UNAVAILABLE;
  // Dressing of the tile, set by the scene; no operation reads them.
  bool showRewardName = true;
  Ref<Image> Select_image;

  // The claimable day shows opaque, a later day dimmed; a claimed tile keeps its colour.
  void Refresh();

  void Inspect(FieldVisitor& v) override;
};

}  // namespace sp
