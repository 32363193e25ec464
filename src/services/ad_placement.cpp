/*
 * Turns an ad placement into its text. AdsManager::Awake hands this function to the ad network as
 * its placementName hook, casting a plain number to the enum first. The views point at string
 * literals, so they stay valid for the whole run.
 */
#include "services/ad_placement.h"

namespace sp {

std::string_view AdPlacementName(AdPlacement p) {
  switch (p) {
    case AdPlacement::Default:
      return "Default";
    case AdPlacement::MainMenu:
      return "MainMenu";
    case AdPlacement::SelectionScene:
      return "SelectionScene";
    case AdPlacement::FinalScene:
      return "FinalScene";
    case AdPlacement::OnSuccess:
      return "OnSuccess";
    case AdPlacement::OnFailure:
      return "OnFailure";
    case AdPlacement::OnPause:
      return "OnPause";
    case AdPlacement::StoreScene:
      return "StoreScene";
    case AdPlacement::Gameplay:
      return "Gameplay";
    case AdPlacement::MidScene1:
      return "MidScene1";
    case AdPlacement::MidScene2:
      return "MidScene2";
    case AdPlacement::MidScene3:
      return "MidScene3";
    case AdPlacement::AppExit:
      return "AppExit";
    case AdPlacement::LoadingScene1:
      return "LoadingScene1";
    case AdPlacement::LoadingScene2:
      return "LoadingScene2";
    case AdPlacement::onReward:
      return "onReward";
  }
  // A cast number need not match a case: 0 or 16 ends up here.
  return "?";
}

}  // namespace sp
