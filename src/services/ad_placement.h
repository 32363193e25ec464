#pragma once

#include <string_view>

namespace sp {

// The placement name passed with each ad request, with the number each carries.
enum class AdPlacement {
  Default = 27,
  MainMenu = 1,
  SelectionScene = 2,
  FinalScene = 3,
  OnSuccess = 4,
  OnFailure = 5,
  OnPause = 6,
  StoreScene = 7,
  Gameplay = 8,
  MidScene1 = 9,
  MidScene2 = 10,
  MidScene3 = 11,
  AppExit = 12,
  LoadingScene1 = 13,
  LoadingScene2 = 14,
  onReward = 15,
};

// "MainMenu" for AdPlacement::MainMenu; "?" for a value outside the list.
std::string_view AdPlacementName(AdPlacement p);

// The callback of a rewarded video.
class IRewardedVideoListener {
 public:
  virtual ~IRewardedVideoListener() = default;
  virtual void RewardedVideoComplete() = 0;
};

// Told once the ad SDK reports a successful initialisation.
class IOnAdsInitialise {
 public:
  virtual ~IOnAdsInitialise() = default;
  virtual void OnAdsInitialise() = 0;
};

}  // namespace sp
