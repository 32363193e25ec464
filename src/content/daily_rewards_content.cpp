#include "content/daily_rewards_content.h"

namespace sp {

// Filled in by the calendar's content.
GameObject& BuildDailyRewards(GameObject& menuCanvas) {
  return menuCanvas.CreateChild("DailyRewards");
}

}  // namespace sp
