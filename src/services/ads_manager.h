#pragma once

#include <optional>

#include "platform/ads/ad_network.h"
#include "platform/engine/component.h"
#include "services/ad_placement.h"
#include "state/game_session.h"

namespace sp {

// The one facade through which the game asks for ads. A single instance that survives every
// scene load; a later copy destroys its own object. The session keeps the instance (`Instance`)
// and the rewarded-video listener slot (`RewardedcallbackObj`); callers test the instance before
// each call (AdsManager::Get(engine()) gives the live one or nullptr).
class AdsManager final : public Component {
  SP_COMPONENT(AdsManager)

 public:
  static AdsManager* Get(Engine& engine) { return GameSession::Of(engine).adsManager.get(); }

  void InitialiseAds();
  void LOAD_INTERSTITIAL(AdPlacement placement);
  void LOAD_REWARDED();
  void SHOW_INTERTITIAL(AdPlacement placement);
  void SHOW_REWARDED(AdPlacement placement);
  void CallRewardedAd(Component* callingScript);
  void internalRewardedComplete(AdPlacement placement);
  void SHOW_BANNER(AdPlacement placement);
  void HIDE_BANNER();
  void HIDE_ALL_ADS();
  void CallInterstitialAd(AdPlacement placement);
  void CallBannerAd(AdPlacement placement);
  void AnalyticsCall();
  // Whether the ad SDK has a rewarded video ready for `onReward` (the menu asks before it offers
  // the coins video).
  [[nodiscard]] bool IsRewardedReady() const {
    return network().IsRewardedVideoAvailable(static_cast<int>(AdPlacement::onReward));
  }

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  // Until the network is initialised: initialises it once no consent question is open.
  void Update() override;
  void OnDestroy() override;
  void Inspect(FieldVisitor& v) override;

  // The banner record most recently requested (kept by HIDE_BANNER), or none.
  [[nodiscard]] const std::optional<BannerView>& bannerViewRecord() const { return bannerView; }
  // The analytics check's error line, shared with tests and tools.
  static constexpr const char* kAnalyticsUnavailable =
      "Could not resolve all analytics dependencies: ";
  static constexpr const char* kNoVideoToast = "No Video is Availble, Please Try Later.";

 private:
  // Initialises the network with the recorded answer when no consent question is open.
  void TryInitialiseNetwork();
  // A rewarded video that failed to load is asked for again after 30 s of real time, then 60,
  // 120 ..., at most 5 minutes apart, until one loads.
  void RewardedLoadFailed();

 public:
  static constexpr double kRewardedRetryFirstSeconds = 30;
  static constexpr double kRewardedRetryMostSeconds = 300;

 private:
  AdNetwork& network() const;

  std::optional<BannerView> bannerView;
  bool duplicate_ = false;
  double rewardedRetrySeconds_ = kRewardedRetryFirstSeconds;
  std::optional<Ticks> rewardedRetryAt_;  // on the host's clock
};

}  // namespace sp
