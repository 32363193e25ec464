#pragma once

#include <string>

namespace sp {

// One day of the daily-reward calendar (authoring data).
struct Reward {
  std::string unit;    // the label shown with the amount ("Coins")
  int reward = 0;      // 1 or more is added to the coin balance when claimed; 0 or less is none
  std::string sprite;  // picture shown in the claim panel
};

}  // namespace sp
