#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace sp {

// The kinds of ad the mediation layer serves.
enum class AdKind { Interstitial, RewardedVideo, Banner };
const char* AdKindName(AdKind kind);

// The banner types the network knows. Under `Default` the game gives no size or position and the
// network picks both.
enum class BannerType { Default, Custom };
const char* BannerTypeName(BannerType type);

// The record a banner is shown and hidden with. The game keeps it; the network matches a hide
// to the banner on screen by `id`.
struct BannerView {
  int id = 0;
  BannerType type = BannerType::Default;
  std::optional<Vec2> size;      // unset under BannerType::Default
  std::optional<Vec2> position;  // unset under BannerType::Default
  // The record's identity hash: fixed when the network made the record, different for every
  // record of one run, the same across runs with the same history.
  [[nodiscard]] int HashCode() const { return identityHash_; }

 private:
  friend class AdNetwork;
  int identityHash_ = 0;
};

// The events the network sends back to the game.
enum class AdEvent {
  InterstitialFailedToLoad,
  InterstitialClosed,
  RewardedVideoCompleted,
  Initialised,
  RewardedVideoFailedToLoad,
  RewardedVideoClosed,  // closed before its end: no completion follows
};
inline constexpr int kAdEventCount = 6;
const char* AdEventName(AdEvent event);

// Names one subscription: the subscribing object and the handler's name. Subscribing the same key
// twice makes two subscriptions (both are called); removing a key removes one of them.
struct AdHandlerId {
  const void* owner = nullptr;
  std::string name;
  bool operator==(const AdHandlerId&) const = default;
};

// The placement number an event concerns; -1 for the initialisation event.
using AdEventHandler = std::function<void(int placement)>;

struct AdNetworkSettings {
  enum class Fill { Always, Never, Seeded };
  Fill fill = Fill::Always;
  // Under Fill::Seeded, the chance that a load succeeds (drawn from Engine::seed).
  double fillProbability = 0.8;
  // Real seconds from a load request to the ad being ready (or failing).
  double loadDelaySeconds = 1.0;
  // Real seconds from Initialise to the initialisation event.
  double initialiseDelaySeconds = 0.0;
  // An interstitial is available at most once per this many real seconds, and never within this
  // long after launch; 0 switches the cap off. Rewarded videos are never capped.
  double interstitialCapSeconds = 60.0;
  // How long an interstitial stays when nothing closes it (headless runs); 0 keeps it on screen
  // until Close() (the window build closes it on the player's tap).
  double interstitialAutoCloseSeconds = 3.0;
  // A rewarded video completes after this many real seconds unless closed earlier.
  double rewardedLengthSeconds = 5.0;
};

// What the network did, for tools, tests and the window build.
enum class AdAction {
  Initialise,
  Load,
  Loaded,
  LoadFailed,
  Show,
  Refused,
  Closed,
  Completed,
  BannerShown,
  BannerHidden,
  HideAll
};
const char* AdActionName(AdAction action);

struct AdHistoryEntry {
  double time = 0;  // real seconds since the engine started
  AdAction action = AdAction::Load;
  AdKind kind = AdKind::Interstitial;
  int placement = -1;  // -1 when none applies
  std::string note;    // why a request was refused, the banner id ...
};

struct ShownBanner {
  BannerView view;
  int placement = 0;
};

// The strip at the bottom of the screen that a banner takes, in the UI's reference units (1280 x
// 720, fitted into the window by one uniform scale and centred). Screens lay their controls out
// around it, so a banner never covers one.
inline constexpr Rect kBannerStrip{320, 654, 640, 66};

// Where `banner` is on a window of this size, in reference units. A banner of the default type
// sits at the bottom centre of the window, as on a phone's screen edge: on a window taller than
// 16:9 that is below the game's 1280 x 720, never higher than the strip. A size or position the
// game gave places it there instead.
Rect BannerRect(const ShownBanner& banner, float windowWidth = 1280, float windowHeight = 720);
// The same on a screen laid out around a safe area (`Engine::uiSafeArea`): at its bottom centre,
// above a phone's home bar.
Rect BannerRect(const ShownBanner& banner, const Rect& safeArea);

struct AdOnScreen {
  AdKind kind = AdKind::Interstitial;
  int placement = 0;
  // Real seconds until it closes or completes by itself; nullopt when it waits for Close().
  std::optional<double> timeLeft;
};

// The simulated ad mediation SDK: one engine service, reached through AdNetwork::Of(engine).
//
// It serves one interstitial and one rewarded video at a time: a load fills that format's one
// slot (the placement given only names the request), and a show names the placement the ad
// appears for. Timers run on the host's clock, so ads keep going while the game's time stands
// still. A full-screen ad covers the game while it shows (Engine::SetCovered): the game is
// paused, runs no frame and gets no input, as a phone's game under a full-screen ad.
//
// Events are delivered on the main thread at the very start of a frame (the engine's HostTick),
// before the frame's taps and before any Start or Update hook. A handler may call back into the
// network.
class AdNetwork final : public EngineService {
 public:
  explicit AdNetwork(Engine& engine);
  static AdNetwork& Of(Engine& engine) { return engine.GetService<AdNetwork>(); }

  AdNetworkSettings settings;
  // Turns placement numbers into names in Describe(); numbers are printed when unset.
  std::function<std::string(int)> placementName;

  // Starts the network once with the player's consent; later calls are ignored (and recorded).
  void Initialise(bool userConsent);
  [[nodiscard]] bool initialised() const { return initialised_; }
  [[nodiscard]] bool initialiseRequested() const { return initRequested_; }
  [[nodiscard]] bool userConsent() const { return consent_; }

  void LoadInterstitial(int placement);
  // Loaded, not on screen, and not held back by the frequency cap.
  [[nodiscard]] bool IsInterstitialAvailable(int placement) const;
  void ShowInterstitial(int placement);

  void LoadRewardedVideo(int placement);
  [[nodiscard]] bool IsRewardedVideoAvailable(int placement) const;
  void ShowRewardedVideo(int placement);

  // A fresh banner record with its own identity hash.
  BannerView NewBannerView();
  // Shows a banner for `placement`, replacing one that is on screen. Asked for before the
  // network is initialised, it shows once initialisation completes.
  void ShowBanner(int placement, const BannerView& view);
  // Hides the banner shown with `view`; any other record changes nothing.
  void HideBanner(const BannerView& view);
  // Hides the banner and closes the ad on screen (a rewarded video closed so does not complete).
  void HideAllAds();

  // The player closes the ad on screen: an interstitial sends its closed event, a rewarded video
  // closed before its end completes nothing.
  void Close();

  void Subscribe(AdEvent event, AdHandlerId id, AdEventHandler handler);
  // Removes one subscription of `id`; gives false (and changes nothing) when there is none.
  bool Unsubscribe(AdEvent event, const AdHandlerId& id);
  [[nodiscard]] int SubscriptionCount(AdEvent event, const AdHandlerId& id) const;

  // ---- observable state ----
  [[nodiscard]] const std::optional<ShownBanner>& banner() const { return banner_; }
  [[nodiscard]] std::optional<AdOnScreen> onScreen() const;
  [[nodiscard]] const std::vector<AdHistoryEntry>& history() const { return history_; }
  [[nodiscard]] bool interstitialLoaded() const { return interstitial_.state == Slot::Ready; }
  [[nodiscard]] bool rewardedVideoLoaded() const { return rewarded_.state == Slot::Ready; }
  // Seconds until the cap lets the next interstitial through (0 when it does now).
  [[nodiscard]] double interstitialCapRemaining() const;
  // "12.5 show interstitial OnPause" and the like.
  [[nodiscard]] std::string Describe(const AdHistoryEntry& entry) const;

  // Runs due timers and delivers their events now (the engine calls it at the start of every
  // frame; tests may too).
  void Tick();
  void HostTick() override { Tick(); }

 private:
  struct Slot {
    enum State { Empty, Loading, Ready } state = Empty;
    Ticks readyAt = 0;
    int placement = 0;
    std::uint64_t serial = 0;  // tells a request apart from a later one
  };
  struct Subscription {
    AdHandlerId id;
    AdEventHandler handler;
  };
  struct Showing {
    AdKind kind;
    int placement;
    Ticks endsAt;  // -1 waits for Close()
    std::uint64_t serial;
  };

  void Record(AdAction action, AdKind kind, int placement, std::string note = {});
  void RequestLoad(Slot& slot, AdKind kind, int placement);
  bool FillSucceeds();
  void Emit(AdEvent event, int placement);
  void FinishShowing(bool byTimer);
  [[nodiscard]] Ticks Now() const { return engine_.hostTicks(); }
  std::vector<Subscription>& Subscribers(AdEvent event);
  [[nodiscard]] const std::vector<Subscription>& Subscribers(AdEvent event) const;

  Engine& engine_;
  std::mt19937_64 random_;
  bool initRequested_ = false;
  bool initialised_ = false;
  bool consent_ = false;
  Ticks initialisedAt_ = 0;
  Slot interstitial_;
  Slot rewarded_;
  std::optional<Showing> showing_;
  std::optional<Ticks> lastInterstitialShow_;
  std::optional<ShownBanner> banner_;
  std::optional<ShownBanner> pendingBanner_;  // asked for before initialisation
  int bannerSerial_ = 0;
  std::uint64_t serial_ = 0;
  std::vector<Subscription> subscribers_[kAdEventCount];
  std::vector<AdHistoryEntry> history_;
};

}  // namespace sp
