#pragma once

#include "platform/engine/game_object.h"

namespace sp {

// Adds the daily-reward calendar (its canvas, seven tiles, claim panel and the two components)
// under the menu's UI canvas, and gives the object that carries the calendar's components.
GameObject& BuildDailyRewards(GameObject& menuCanvas);

}  // namespace sp
