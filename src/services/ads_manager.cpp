#include "services/ads_manager.h"

#include <algorithm>
#include <string>

#include "launch/consent_script.h"
#include "platform/ads/toast.h"
#include "platform/analytics/analytics_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"
#include "platform/engine/log.h"
#include "services/analytics_events.h"
#include "state/progress_store.h"

namespace sp {

namespace {

int Number(AdPlacement p) { return static_cast<int>(p); }

GameObject& RootOf(GameObject& o) {
  GameObject* r = &o;
  while (r->parent() != nullptr) r = r->parent();
  return *r;
}

}  // namespace

AdNetwork& AdsManager::network() const { return AdNetwork::Of(gameObject().engine()); }

// ---- lifecycle ----

void AdsManager::Awake() {
  if (AdsManager* live = GameSession::Of(*this).adsManager.get(); live != nullptr && live != this) {
    duplicate_ = true;
    engine().Destroy(&gameObject());
    return;
  }
  GameSession::Of(*this).adsManager = this;
  RootOf(gameObject()).dontDestroyOnLoad = true;
  network().placementName = [](int n) {
    return std::string(AdPlacementName(static_cast<AdPlacement>(n)));
  };
}

void AdsManager::OnEnable() {
  if (duplicate_ || GameSession::Of(*this).adsManager.get() != this) return;
  AdNetwork& net = network();
  // Removed first, so enabling the object again never subscribes twice. The handlers hold a weak
  // reference: once this object is gone they do nothing.
  Ref<AdsManager> self(this);
  auto loadInterstitial = [self](int placement) {
    if (AdsManager* m = self.get()) m->LOAD_INTERSTITIAL(static_cast<AdPlacement>(placement));
  };
  for (AdEvent e : {AdEvent::InterstitialFailedToLoad, AdEvent::InterstitialClosed}) {
    AdHandlerId id{this, "LOAD_INTERSTITIAL"};
    net.Unsubscribe(e, id);
    net.Subscribe(e, id, loadInterstitial);
  }
  // A rewarded video the player used up or closed early is replaced at once; one that failed to
  // load is asked for again later, so the coins video never stays gone for the session.
  AdHandlerId reloadId{this, "LOAD_REWARDED"};
  net.Unsubscribe(AdEvent::RewardedVideoClosed, reloadId);
  net.Subscribe(AdEvent::RewardedVideoClosed, reloadId, [self](int) {
    if (AdsManager* m = self.get()) m->LOAD_REWARDED();
  });
  AdHandlerId retryId{this, "RewardedLoadFailed"};
  net.Unsubscribe(AdEvent::RewardedVideoFailedToLoad, retryId);
  net.Subscribe(AdEvent::RewardedVideoFailedToLoad, retryId, [self](int) {
    if (AdsManager* m = self.get()) m->RewardedLoadFailed();
  });
  AdHandlerId initId{this, "InitialiseAds"};
  net.Unsubscribe(AdEvent::Initialised, initId);
  net.Subscribe(AdEvent::Initialised, initId, [self](int) {
    if (AdsManager* m = self.get()) m->InitialiseAds();
  });
}

void AdsManager::Start() {
  if (duplicate_) return;
  TryInitialiseNetwork();

  // The check's callback runs on the analytics worker thread: it may only bring the service up
  // or write the log line, never touch this object.
  AnalyticsService& analytics = AnalyticsService::Of(gameObject().engine());
  analytics.CheckDependencies([&analytics](DependencyStatus status) {
    if (status == DependencyStatus::Available) {
      analytics.BringUp();
    } else {
      Log::Error(std::string(kAnalyticsUnavailable) + DependencyStatusName(status));
    }
  });
}

void AdsManager::Update() {
  if (duplicate_) return;
  AdNetwork& net = network();
  if (!net.initialiseRequested()) TryInitialiseNetwork();
  if (net.rewardedVideoLoaded()) rewardedRetrySeconds_ = kRewardedRetryFirstSeconds;
  if (rewardedRetryAt_ && gameObject().engine().hostTicks() >= *rewardedRetryAt_) {
    rewardedRetryAt_.reset();
    LOAD_REWARDED();
  }
}

void AdsManager::RewardedLoadFailed() {
  rewardedRetryAt_ = gameObject().engine().hostTicks() + SecondsToTicks(rewardedRetrySeconds_);
  rewardedRetrySeconds_ = std::min(rewardedRetrySeconds_ * 2, kRewardedRetryMostSeconds);
}

void AdsManager::TryInitialiseNetwork() {
  AdNetwork& net = network();
  if (net.initialiseRequested()) return;
  // The network takes its consent flag once and for good, so it waits while a consent question
  // is open or still to be asked, then passes on what the player answered ("setConsent" 1
  // means consent; no answer means none).
  for (ConsentScript* c : gameObject().engine().FindObjectsOfType<ConsentScript>(true))
    if (c->awaitingAnswer()) return;
  net.Initialise(ProgressStore(engine()).ReadInt(keys::kSetConsent, 0) == 1);
}

void AdsManager::OnDestroy() {
  // The session holds the instance weakly: it reads none by itself once this object is gone.
}

void AdsManager::Inspect(FieldVisitor& /*v*/) {
  // No authored fields: the service's state lives in the session or inside the network.
}

// ---- operations ----

void AdsManager::InitialiseAds() {
  LOAD_INTERSTITIAL(AdPlacement::Default);
  LOAD_REWARDED();
  if (Component* c = GameSession::Of(*this).AdsInitialiseCallbackObj.get())
    if (auto* listener = dynamic_cast<IOnAdsInitialise*>(c)) listener->OnAdsInitialise();
}

void AdsManager::LOAD_INTERSTITIAL(AdPlacement /*placement*/) {
  network().LoadInterstitial(Number(AdPlacement::Default));
}

void AdsManager::LOAD_REWARDED() { network().LoadRewardedVideo(Number(AdPlacement::Default)); }

void AdsManager::SHOW_INTERTITIAL(AdPlacement placement) {
  AdNetwork& net = network();
  if (!net.IsInterstitialAvailable(Number(placement))) return;
  net.ShowInterstitial(Number(placement));
}

void AdsManager::SHOW_REWARDED(AdPlacement placement) {
  AdNetwork& net = network();
  if (!net.IsRewardedVideoAvailable(Number(placement))) return;
  net.ShowRewardedVideo(Number(placement));
}

void AdsManager::CallRewardedAd(Component* callingScript) {
  AdNetwork& net = network();
  if (net.IsRewardedVideoAvailable(Number(AdPlacement::onReward))) {
    if (callingScript != nullptr) {
      GameSession::Of(*this).RewardedcallbackObj =
          dynamic_cast<IRewardedVideoListener*>(callingScript) != nullptr
              ? Ref<Component>(callingScript)
              : Ref<Component>();
    }
    AdHandlerId id{this, "internalRewardedComplete"};
    net.Unsubscribe(AdEvent::RewardedVideoCompleted, id);
    Ref<AdsManager> self(this);
    net.Subscribe(AdEvent::RewardedVideoCompleted, id, [self](int placement) {
      if (AdsManager* m = self.get())
        m->internalRewardedComplete(static_cast<AdPlacement>(placement));
    });
    SHOW_REWARDED(AdPlacement::onReward);
  } else {
    LOAD_REWARDED();
    Toast::Of(gameObject().engine()).Show(kNoVideoToast);
  }
}

void AdsManager::internalRewardedComplete(AdPlacement /*placement*/) {
  // The slot is a weak reference: a listener whose object was destroyed reads as none here.
  // The video is used up either way, so the next one is asked for even when no listener is told.
  network().LoadRewardedVideo(Number(AdPlacement::Default));
  Component* c = GameSession::Of(*this).RewardedcallbackObj.get();
  auto* listener = dynamic_cast<IRewardedVideoListener*>(c);
  if (listener == nullptr) return;
  listener->RewardedVideoComplete();
}

void AdsManager::SHOW_BANNER(AdPlacement placement) {
  AdNetwork& net = network();
  if (bannerView) {
    net.HideBanner(*bannerView);
    bannerView.reset();
  }
  BannerView view = net.NewBannerView();
  view.id = view.HashCode();
  view.type = BannerType::Default;
  bannerView = view;
  net.ShowBanner(Number(placement), *bannerView);
}

void AdsManager::HIDE_BANNER() {
  if (bannerView) network().HideBanner(*bannerView);
}

void AdsManager::HIDE_ALL_ADS() { network().HideAllAds(); }

void AdsManager::CallInterstitialAd(AdPlacement placement) { SHOW_INTERTITIAL(placement); }

void AdsManager::CallBannerAd(AdPlacement placement) { SHOW_BANNER(placement); }

void AdsManager::AnalyticsCall() {
  TrackEvent(engine(), events::kTestEvents, events::kTest, events::kT);
}

}  // namespace sp
