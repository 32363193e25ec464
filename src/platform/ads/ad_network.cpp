/*
 * Simulates an ad network whose requests change state at once or start a timer on the host clock.
 * A load takes a format's slot from empty through loading to ready, and a show empties the slot
 * and fills the single on-screen record, which blocks both full-screen formats until it ends. Tick
 * settles whatever timers are due and sends the resulting events to subscribers, while Close and
 * HideAllAds end an ad and send its event within the call. Loads are refused until initialisation
 * completes, and a banner asked for earlier waits for it. Requests and their outcomes are logged
 * in a shared history, which is where the reason for a refusal can be read.
 */
#include "platform/ads/ad_network.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine/log.h"

namespace sp {

const char* AdKindName(AdKind kind) {
  switch (kind) {
    case AdKind::Interstitial:
      return "interstitial";
    case AdKind::RewardedVideo:
      return "rewarded";
    case AdKind::Banner:
      return "banner";
  }
  // Reached just for a value outside the enumerators. With no default label, a compiler can warn
  // when a new enumerator lacks its case.
  return "?";
}

const char* BannerTypeName(BannerType type) {
  return type == BannerType::Default ? "default" : "custom";
}

const char* AdEventName(AdEvent event) {
  switch (event) {
    case AdEvent::InterstitialFailedToLoad:
      return "interstitial-failed-to-load";
    case AdEvent::InterstitialClosed:
      return "interstitial-closed";
    case AdEvent::RewardedVideoCompleted:
      return "rewarded-completed";
    case AdEvent::Initialised:
      return "initialised";
    case AdEvent::RewardedVideoFailedToLoad:
      return "rewarded-failed-to-load";
    case AdEvent::RewardedVideoClosed:
      return "rewarded-closed";
  }
  return "?";
}

const char* AdActionName(AdAction action) {
  switch (action) {
    case AdAction::Initialise:
      return "initialise";
    case AdAction::Load:
      return "load";
    case AdAction::Loaded:
      return "loaded";
    case AdAction::LoadFailed:
      return "load-failed";
    case AdAction::Show:
      return "show";
    case AdAction::Refused:
      return "refused";
    case AdAction::Closed:
      return "closed";
    case AdAction::Completed:
      return "completed";
    case AdAction::BannerShown:
      return "banner-shown";
    case AdAction::BannerHidden:
      return "banner-hidden";
    case AdAction::HideAll:
      return "hide-all";
  }
  return "?";
}

namespace {
// Keeps the network's draws apart from other users of the same seed.
constexpr std::uint64_t kAdSeedSalt = 0xad5eed0fULL;
}  // namespace

// The same engine seed repeats the same sequence of fill results. Numbers are drawn under
// Fill::Seeded alone, one for each load that comes due.
AdNetwork::AdNetwork(Engine& engine) : engine_(engine), random_(engine.seed ^ kAdSeedSalt) {}

void AdNetwork::Record(AdAction action, AdKind kind, int placement, std::string note) {
  history_.push_back({TicksToSeconds(Now()), action, kind, placement, std::move(note)});
}

// Builds one line from the parts that apply. An interstitial refused at 61 s for placement 2, with
// placementName unset, reads "61.000 refused interstitial 2 (frequency cap)".
std::string AdNetwork::Describe(const AdHistoryEntry& e) const {
  char time[32];
  std::snprintf(time, sizeof time, "%.3f", e.time);
  std::string out = time;
  out += ' ';
  out += AdActionName(e.action);
  // These two actions concern no single format; the kind stored with them is a filler and stays
  // out of the text.
  if (e.action != AdAction::Initialise && e.action != AdAction::HideAll) {
    out += ' ';
    out += AdKindName(e.kind);
  }
  if (e.placement >= 0) {
    out += ' ';
    out += placementName ? placementName(e.placement) : std::to_string(e.placement);
  }
  if (!e.note.empty()) {
    out += " (";
    out += e.note;
    out += ')';
  }
  return out;
}

// ---- initialisation ----

void AdNetwork::Initialise(bool userConsent) {
  // Tests the request and not its completion, so a second call during the delay is ignored too and
  // the first consent stands.
  if (initRequested_) {
    Record(AdAction::Initialise, AdKind::Banner, -1, "ignored: already initialised");
    return;
  }
  initRequested_ = true;
  consent_ = userConsent;
  // Even with a delay of 0 the network becomes ready in Tick, not here, so a handler subscribed
  // right after this call still hears the event.
  initialisedAt_ = Now() + SecondsToTicks(settings.initialiseDelaySeconds);
  Record(AdAction::Initialise, AdKind::Banner, -1, userConsent ? "consent given" : "no consent");
}

// ---- loading ----

bool AdNetwork::FillSucceeds() {
  switch (settings.fill) {
    case AdNetworkSettings::Fill::Always:
      return true;
    case AdNetworkSettings::Fill::Never:
      return false;
    case AdNetworkSettings::Fill::Seeded: {
      std::uniform_real_distribution<double> draw(0.0, 1.0);
      // The draw lies in [0, 1), so a probability of 0 always fails and 1 always succeeds; at 0.8
      // a draw of 0.79 fills and 0.8 does not.
      return draw(random_) < settings.fillProbability;
    }
  }
  return false;
}

void AdNetwork::RequestLoad(Slot& slot, AdKind kind, int placement) {
  // A refusal sends no event, so a caller waiting for a load-failed event would wait in vain;
  // loads belong after AdEvent::Initialised.
  if (!initialised_) {
    Record(AdAction::Refused, kind, placement, "load before initialisation");
    return;
  }
  // A slot holds one request. A second one, even for another placement, changes nothing, and a
  // later failure event carries the first placement.
  if (slot.state != Slot::Empty) {
    Record(AdAction::Load, kind, placement,
           slot.state == Slot::Ready ? "already loaded" : "already loading");
    return;
  }
  slot.state = Slot::Loading;
  slot.readyAt = Now() + SecondsToTicks(settings.loadDelaySeconds);
  slot.placement = placement;
  // The counter is shared by both slots and the ads on screen, so no two requests or showings get
  // the same number.
  slot.serial = ++serial_;
  Record(AdAction::Load, kind, placement);
}

void AdNetwork::LoadInterstitial(int placement) {
  RequestLoad(interstitial_, AdKind::Interstitial, placement);
}

void AdNetwork::LoadRewardedVideo(int placement) {
  RequestLoad(rewarded_, AdKind::RewardedVideo, placement);
}

double AdNetwork::interstitialCapRemaining() const {
  if (settings.interstitialCapSeconds <= 0) return 0;
  Ticks cap = SecondsToTicks(settings.interstitialCapSeconds);
  // Host time counts from launch. With a cap of 60 and no show yet, 45 s leaves 15 to wait; after
  // a show at 70 s the next is allowed at 130 s.
  Ticks allowedAt = cap;  // never within the cap after launch
  if (lastInterstitialShow_) allowedAt = std::max(allowedAt, *lastInterstitialShow_ + cap);
  return Now() >= allowedAt ? 0 : TicksToSeconds(allowedAt - Now());
}

bool AdNetwork::IsInterstitialAvailable(int /*placement*/) const {
  // Must agree with the three refusals in ShowInterstitial, which tests them one by one to record
  // which of them applied.
  return interstitial_.state == Slot::Ready && !showing_ && interstitialCapRemaining() <= 0;
}

bool AdNetwork::IsRewardedVideoAvailable(int /*placement*/) const {
  return rewarded_.state == Slot::Ready && !showing_;
}

// ---- showing ----

void AdNetwork::ShowInterstitial(int placement) {
  if (showing_) {
    Record(AdAction::Refused, AdKind::Interstitial, placement, "another ad is on screen");
    return;
  }
  if (interstitial_.state != Slot::Ready) {
    Record(AdAction::Refused, AdKind::Interstitial, placement, "none loaded");
    return;
  }
  if (interstitialCapRemaining() > 0) {
    Record(AdAction::Refused, AdKind::Interstitial, placement, "frequency cap");
    return;
  }
  // The slot is free as soon as the ad appears, so the next load may be requested while this one
  // is still on screen.
  interstitial_.state = Slot::Empty;
  // The cap runs from the start of a show, not from its close.
  lastInterstitialShow_ = Now();
  Ticks ends = settings.interstitialAutoCloseSeconds > 0
                   ? Now() + SecondsToTicks(settings.interstitialAutoCloseSeconds)
                   : -1;
  showing_ = Showing{AdKind::Interstitial, placement, ends, ++serial_};
  Record(AdAction::Show, AdKind::Interstitial, placement);
  engine_.SetCovered(true);
}

void AdNetwork::ShowRewardedVideo(int placement) {
  if (showing_) {
    Record(AdAction::Refused, AdKind::RewardedVideo, placement, "another ad is on screen");
    return;
  }
  if (rewarded_.state != Slot::Ready) {
    Record(AdAction::Refused, AdKind::RewardedVideo, placement, "none loaded");
    return;
  }
  // Rewarded videos neither check the interstitial cap nor restart it. They always get an end
  // time, so a length of 0 completes at the next Tick.
  rewarded_.state = Slot::Empty;
  showing_ = Showing{AdKind::RewardedVideo, placement,
                     Now() + SecondsToTicks(settings.rewardedLengthSeconds), ++serial_};
  Record(AdAction::Show, AdKind::RewardedVideo, placement);
  engine_.SetCovered(true);
}

std::optional<AdOnScreen> AdNetwork::onScreen() const {
  if (!showing_) return std::nullopt;
  AdOnScreen s{showing_->kind, showing_->placement, std::nullopt};
  // A timer can be past due until Tick handles it, so the time left is held at 0 or above.
  if (showing_->endsAt >= 0)
    s.timeLeft = TicksToSeconds(std::max<Ticks>(0, showing_->endsAt - Now()));
  return s;
}

// The single way an ad leaves the screen. byTimer separates a rewarded video watched to its end
// from one closed early; an interstitial sends the same event either way. With no ad showing,
// nothing happens and no event goes out.
void AdNetwork::FinishShowing(bool byTimer) {
  if (!showing_) return;
  // The record is copied and cleared before the event goes out, so a handler may show another ad
  // at once instead of being refused. Uncovering comes before the event for the same reason: done
  // afterwards, it would undo the cover set by that new ad.
  Showing done = *showing_;
  showing_.reset();
  // The game runs again before it hears how the ad ended.
  engine_.SetCovered(false);
  if (done.kind == AdKind::Interstitial) {
    Record(AdAction::Closed, done.kind, done.placement);
    Emit(AdEvent::InterstitialClosed, done.placement);
  } else if (byTimer) {
    Record(AdAction::Completed, done.kind, done.placement);
    Emit(AdEvent::RewardedVideoCompleted, done.placement);
  } else {
    Record(AdAction::Closed, done.kind, done.placement, "closed before the end");
    Emit(AdEvent::RewardedVideoClosed, done.placement);
  }
}

void AdNetwork::Close() { FinishShowing(false); }

// ---- banners ----

Rect BannerRect(const ShownBanner& banner, float windowWidth, float windowHeight) {
  // The lower bound of 1 keeps a window of zero size from causing a division by zero.
  const float w = std::max(windowWidth, 1.0f), h = std::max(windowHeight, 1.0f);
  const float scale = std::min(w / 1280, h / 720);
  // The window in reference units (its bottom below 720 when the window is taller).
  const float sh = h / scale, sw = w / scale;
  // A 1280 x 960 window has scale 1 and becomes the rectangle (0, -120, 1280, 960), whose bottom
  // is at 840, so a default banner 66 high starts at y 774.
  return BannerRect(banner, Rect{(1280 - sw) / 2, (720 - sh) / 2, sw, sh});
}

Rect BannerRect(const ShownBanner& banner, const Rect& safeArea) {
  Rect r = kBannerStrip;
  if (banner.view.size) {
    r.w = banner.view.size->x;
    r.h = banner.view.size->y;
    r.x = (1280 - r.w) / 2;
  }
  // Uses the height after any size override, so a taller banner grows upwards from the bottom
  // edge. An explicit position then replaces both coordinates.
  r.y = safeArea.y + safeArea.h - r.h;
  if (banner.view.position) {
    r.x = banner.view.position->x;
    r.y = banner.view.position->y;
  }
  return r;
}

BannerView AdNetwork::NewBannerView() {
  BannerView v;
  // A scrambled serial: distinct within a run, repeatable across runs, never 0.
  std::uint32_t x = static_cast<std::uint32_t>(++bannerSerial_) * 2654435761u;
  x ^= x >> 15;
  // The mask clears the sign bit and the final OR rules out 0. The view's id keeps its default of
  // 0 here, and since HideBanner matches by id, the caller has to set it.
  v.identityHash_ = static_cast<int>(x & 0x7fffffff) | 1;
  return v;
}

void AdNetwork::ShowBanner(int placement, const BannerView& view) {
  if (!initialised_) {
    // One banner can wait: a later request before initialisation replaces the earlier one.
    pendingBanner_ = ShownBanner{view, placement};
    Record(AdAction::Load, AdKind::Banner, placement,
           "id " + std::to_string(view.id) + " waits for initialisation");
    return;
  }
  if (banner_) Record(AdAction::BannerHidden, AdKind::Banner, banner_->placement, "replaced");
  banner_ = ShownBanner{view, placement};
  Record(AdAction::BannerShown, AdKind::Banner, placement, "id " + std::to_string(view.id));
}

void AdNetwork::HideBanner(const BannerView& view) {
  // A waiting banner and a shown one never exist together, because Tick clears the waiting one as
  // initialisation completes. Cancelling it here keeps it from appearing then.
  if (pendingBanner_ && pendingBanner_->view.id == view.id) {
    pendingBanner_.reset();
    Record(AdAction::BannerHidden, AdKind::Banner, -1,
           "id " + std::to_string(view.id) + " before it showed");
    return;
  }
  if (!banner_ || banner_->view.id != view.id) {
    Record(AdAction::Refused, AdKind::Banner, -1,
           "hide of banner " + std::to_string(view.id) + " which is not on screen");
    return;
  }
  // Recorded before the reset, as the entry reads the placement from banner_.
  Record(AdAction::BannerHidden, AdKind::Banner, banner_->placement,
         "id " + std::to_string(view.id));
  banner_.reset();
}

void AdNetwork::HideAllAds() {
  Record(AdAction::HideAll, AdKind::Banner, -1);
  // Banners go before the ad is finished, because the event sent by FinishShowing may lead a
  // handler to show a new banner, which has to survive. Loaded or loading slots are left alone.
  banner_.reset();
  pendingBanner_.reset();
  FinishShowing(false);
}

// ---- events ----

std::vector<AdNetwork::Subscription>& AdNetwork::Subscribers(AdEvent event) {
  // The enumerator's value is the index, so kAdEventCount must grow with AdEvent.
  return subscribers_[static_cast<int>(event)];
}

const std::vector<AdNetwork::Subscription>& AdNetwork::Subscribers(AdEvent event) const {
  return subscribers_[static_cast<int>(event)];
}

void AdNetwork::Subscribe(AdEvent event, AdHandlerId id, AdEventHandler handler) {
  // Calling an empty std::function throws, so an empty handler is stopped here rather than at a
  // later Emit.
  SP_ASSERT(handler != nullptr, "an ad event handler must be callable");
  Subscribers(event).push_back({std::move(id), std::move(handler)});
}

bool AdNetwork::Unsubscribe(AdEvent event, const AdHandlerId& id) {
  auto& subs = Subscribers(event);
  // The latest subscription goes first, as with a stack of delegates.
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    if (it->id == id) {
      // A reverse iterator's base() points one past its element, so the next one's base() is the
      // element itself: for the last of three, index 2.
      subs.erase(std::next(it).base());
      return true;
    }
  }
  return false;
}

int AdNetwork::SubscriptionCount(AdEvent event, const AdHandlerId& id) const {
  const auto& subs = Subscribers(event);
  return static_cast<int>(
      std::count_if(subs.begin(), subs.end(), [&](const Subscription& s) { return s.id == id; }));
}

void AdNetwork::Emit(AdEvent event, int placement) {
  // A handler may subscribe or unsubscribe: walk a copy.
  std::vector<Subscription> subs = Subscribers(event);
  for (auto& s : subs) s.handler(placement);
}

// ---- timers ----

void AdNetwork::Tick() {
  enum What { Init, Interstitial, Rewarded, Screen };
  struct Due {
    Ticks at;
    What what;
    std::uint64_t serial;
  };
  // Only what is due at the start of the call runs now; requests made by handlers wait for the
  // next frame, so a load that fails at once cannot spin within one frame.
  const Ticks now = Now();
  std::vector<Due> due;
  if (initRequested_ && !initialised_ && initialisedAt_ <= now)
    due.push_back({initialisedAt_, Init, 0});
  if (interstitial_.state == Slot::Loading && interstitial_.readyAt <= now)
    due.push_back({interstitial_.readyAt, Interstitial, interstitial_.serial});
  if (rewarded_.state == Slot::Loading && rewarded_.readyAt <= now)
    due.push_back({rewarded_.readyAt, Rewarded, rewarded_.serial});
  if (showing_ && showing_->endsAt >= 0 && showing_->endsAt <= now)
    due.push_back({showing_->endsAt, Screen, showing_->serial});
  // After a long frame several timers may be due: a load ready at 1 s is settled before an ad
  // ending at 3 s. Equal times keep the order of the checks above.
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });

  for (const Due& d : due) {
    switch (d.what) {
      case Init:
        // Set before the waiting banner is shown, or ShowBanner would put it back to waiting.
        initialised_ = true;
        if (pendingBanner_) {
          // Copied because the reset destroys the stored view, which ShowBanner takes by
          // reference.
          ShownBanner b = *pendingBanner_;
          pendingBanner_.reset();
          ShowBanner(b.placement, b.view);
        }
        Emit(AdEvent::Initialised, -1);
        break;
      case Interstitial:
        // An earlier handler in this loop may have called Tick itself, settling this load and even
        // starting another; state and serial together detect both.
        if (interstitial_.state != Slot::Loading || interstitial_.serial != d.serial) break;
        if (FillSucceeds()) {
          // Success sends no event; the game learns of it by asking IsInterstitialAvailable.
          interstitial_.state = Slot::Ready;
          Record(AdAction::Loaded, AdKind::Interstitial, interstitial_.placement);
        } else {
          // Emptied before the event so that a failure handler can request a new load straight
          // away instead of being told one is already loading.
          interstitial_.state = Slot::Empty;
          Record(AdAction::LoadFailed, AdKind::Interstitial, interstitial_.placement, "no fill");
          Emit(AdEvent::InterstitialFailedToLoad, interstitial_.placement);
        }
        break;
      case Rewarded:
        if (rewarded_.state != Slot::Loading || rewarded_.serial != d.serial) break;
        if (FillSucceeds()) {
          rewarded_.state = Slot::Ready;
          Record(AdAction::Loaded, AdKind::RewardedVideo, rewarded_.placement);
        } else {
          rewarded_.state = Slot::Empty;
          Record(AdAction::LoadFailed, AdKind::RewardedVideo, rewarded_.placement, "no fill");
          Emit(AdEvent::RewardedVideoFailedToLoad, rewarded_.placement);
        }
        break;
      case Screen:
        // An earlier handler may have closed this ad and shown another; the serial keeps the old
        // timer from ending the new one.
        if (showing_ && showing_->serial == d.serial) FinishShowing(true);
        break;
    }
  }
}

}  // namespace sp
