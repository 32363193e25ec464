/*
 * Passes fixed ad requests to the live AdsManager, looked up anew on each call, and receives its
 * two callbacks: a completed rewarded video changes the text, and finished initialisation asks for
 * a banner.
 */
#include "services/call_ads.h"

#include "platform/engine/inspector.h"
#include "services/ads_manager.h"

namespace sp {

void CallAds::CallIntAd() {
  if (AdsManager* ads = AdsManager::Get(engine())) ads->SHOW_INTERTITIAL(AdPlacement::MainMenu);
}

void CallAds::CallRewardedAd() {
  // Passes itself as the listener; the service stores it only when a video is available.
  if (AdsManager* ads = AdsManager::Get(engine())) ads->CallRewardedAd(this);
}

void CallAds::CallBannerAd() {
  if (AdsManager* ads = AdsManager::Get(engine())) ads->SHOW_BANNER(AdPlacement::SelectionScene);
}

void CallAds::CallBigBannerAd() {
  if (AdsManager* ads = AdsManager::Get(engine())) ads->SHOW_BANNER(AdPlacement::OnFailure);
}

void CallAds::RewardedVideoComplete() {
  if (Text* t = rewardText.get()) t->text = kRewardGiven;
}

void CallAds::OnAdsInitialise() {
  if (AdsManager* ads = AdsManager::Get(engine())) ads->SHOW_BANNER(AdPlacement::MainMenu);
}

void CallAds::Inspect(FieldVisitor& v) { SP_FIELD(v, rewardText); }

}  // namespace sp
