#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ui.h"
#include "services/ad_placement.h"

namespace sp {

// A few fixed ad requests for buttons, and a listener for both service callbacks. Each request
// needs the ad service; without it the button does nothing.
class CallAds final : public Component, public IRewardedVideoListener, public IOnAdsInitialise {
  SP_COMPONENT(CallAds)

 public:
  CallAds() { receivesUpdates_ = false; }

  static constexpr const char* kRewardGiven = "Reward Given via Listener";

  Ref<Text> rewardText;

  void CallIntAd();
  void CallRewardedAd();
  void CallBannerAd();
  void CallBigBannerAd();
  void RewardedVideoComplete() override;
  void OnAdsInitialise() override;
  void Inspect(FieldVisitor& v) override;
};

}  // namespace sp
