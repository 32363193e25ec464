/*
 * Shows a calendar tile's state through the colour of its background image. Setting state alone
 * changes nothing on screen; Refresh has to be called afterwards.
 */
#include "menu/daily_reward_ui.h"

namespace sp {

void DailyRewardUI::Refresh() {
  Image* background = imageRewardBackground.get();
  if (background == nullptr) return;
  switch (state) {
    case DailyRewardState::UNCLAIMED_AVAILABLE:
      background->color = Color::Bytes(255, 255, 255, 255);
      break;
    case DailyRewardState::UNCLAIMED_UNAVAILABLE:
      // Still white, but with alpha 144 of 255, about 56 percent opaque.
      background->color = Color::Bytes(255, 255, 255, 144);
      break;
    case DailyRewardState::CLAIMED:
      break;
  }
}

void DailyRewardUI::Inspect(FieldVisitor& v) {
  SP_FIELD(v, day);
  v.Field("reward.unit", reward.unit);
  v.Field("reward.reward", reward.reward);
  v.Field("reward.sprite", reward.sprite);
  SP_FIELD(v, imageRewardBackground);
  SP_FIELD(v, state);
  SP_FIELD(v, showRewardName);
  SP_FIELD(v, Select_image);
}

}  // namespace sp
