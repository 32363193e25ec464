#pragma once

#include "platform/engine/game_object.h"

namespace sp {

// Adds the daily-reward calendar for the menu's UI canvas: a root object of its own (so that the
// calendar can outlive the menu scene, see DailyRewards) drawn over the menu, carrying the
// DailyRewards timer and the DailyRewardsInterface window, with its canvas, seven tiles, claim
// panel and, when STUNTPARK_DEBUG_CALENDAR=1, the testing controls. Call it inside a scene build,
// so the components wake once everything is wired.
//
// Gives the object that carries the calendar's components: the calendar that survived an earlier
// load of the menu when there is one (the copy built here then removes itself when it wakes), so
// a button bound to the returned object keeps working on every menu load.
GameObject& BuildDailyRewards(GameObject& menuCanvas);

}  // namespace sp
