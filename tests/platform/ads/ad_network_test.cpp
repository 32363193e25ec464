/*
 * Drives the ad network frame by frame at 60 frames a second and checks what it loads, shows,
 * refuses and reports. A full-screen ad is loaded, which takes the load delay, then shown, then
 * ended by its countdown, Close or HideAllAds; showing uses it up, so the next show needs a new
 * load. Results are read from events, from state such as onScreen and from the history. Tests that
 * compare the exact list of events call Listen after StartNetwork when the initialised event must
 * stay out of it.
 */
#include "platform/ads/ad_network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace sp {
namespace {

constexpr int kPlacement = 27;
constexpr double kFrame = 1.0 / 60;

class AdNetworkTest : public ::testing::Test {
 protected:
  AdNetworkTest() {
    Log::SetEcho(false);
    net.settings.loadDelaySeconds = 1.0;
  }

  void Run(double seconds) {
    // The small margin keeps rounding in the sum from adding a frame: Run(1.1) is 66 frames and
    // Run(kFrame) exactly one.
    for (double t = 0; t < seconds - 1e-9; t += kFrame) engine.RunFrameSeconds(kFrame);
  }

  // Records every event the network sends, as "name placement".
  void Listen() {
    for (AdEvent e : {AdEvent::InterstitialFailedToLoad, AdEvent::InterstitialClosed,
                      AdEvent::RewardedVideoCompleted, AdEvent::Initialised}) {
      // Subscribe does not replace an earlier handler with the same id, so calling Listen twice
      // would record each event twice. The loop variable is captured by value because it is gone
      // when the handler runs.
      net.Subscribe(e, {this, "probe"}, [this, e](int placement) {
        events.push_back(std::string(AdEventName(e)) + " " + std::to_string(placement));
      });
    }
  }

  // The start needs one frame to take effect. A failed ASSERT in here leaves only this helper; the
  // calling test goes on.
  void StartNetwork() {
    net.Initialise(true);
    Run(kFrame);
    ASSERT_TRUE(net.initialised());
  }

  Engine engine;
  // Must be declared after engine, since members are initialised in the order of their declaration
  // and this one is obtained from it.
  AdNetwork& net = AdNetwork::Of(engine);
  std::vector<std::string> events;
};

// Notes the frame in which it saw the initialisation, from its Update.
class FrameProbe final : public Component {
  SP_COMPONENT(FrameProbe)

 public:
  void Update() override {
    // Zero means not seen yet, so later frames do not overwrite the first one.
    if (AdNetwork::Of(gameObject().engine()).initialised() && seenInFrame == 0)
      seenInFrame = gameObject().engine().frameCount();
  }
  std::uint64_t seenInFrame = 0;
};

TEST_F(AdNetworkTest, InitialisesOnceWithTheFirstConsentAndTellsAtTheStartOfAFrame) {
  Listen();
  std::uint64_t deliveredIn = 0;
  net.Subscribe(AdEvent::Initialised, {this, "frame"},
                [&](int) { deliveredIn = engine.frameCount(); });
  auto& probe = engine.CreateObject("probe").AddComponent<FrameProbe>();

  net.Initialise(false);
  net.Initialise(true);
  EXPECT_TRUE(events.empty()) << "events wait for the next frame";
  Run(kFrame);

  EXPECT_EQ(events, std::vector<std::string>{"initialised -1"});
  EXPECT_FALSE(net.userConsent()) << "a later Initialise is ignored";
  // Equal numbers show that an Update hook already finds the network initialised in the very frame
  // that delivers the event.
  EXPECT_EQ(deliveredIn, probe.seenInFrame) << "handlers run before the frame's Update hooks";
  Run(1);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(AdNetworkTest, InterstitialIsCappedAfterLaunchAndBetweenShows) {
  StartNetwork();
  // Loaded for placement 27 but shown for 4 below: a loaded ad is not tied to the placement that
  // asked for it.
  net.LoadInterstitial(kPlacement);
  Run(1.1);
  EXPECT_TRUE(net.interstitialLoaded());
  EXPECT_FALSE(net.IsInterstitialAvailable(4)) << "never within the first minute";
  // About 1.12 s have run, which leaves roughly 58.9 s of the minute.
  EXPECT_GT(net.interstitialCapRemaining(), 58.0);

  Run(59);
  EXPECT_TRUE(net.IsInterstitialAvailable(4));
  net.ShowInterstitial(4);
  ASSERT_TRUE(net.onScreen());
  EXPECT_EQ(net.onScreen()->kind, AdKind::Interstitial);
  EXPECT_EQ(net.onScreen()->placement, 4);

  Run(4);  // closes itself after 3 s
  EXPECT_FALSE(net.onScreen());
  net.LoadInterstitial(kPlacement);
  Run(1.1);
  EXPECT_TRUE(net.interstitialLoaded());
  EXPECT_FALSE(net.IsInterstitialAvailable(4)) << "a minute must pass since the last show";
  // The minute counts from the show, not from the close: 4 + 1.1 + 55 makes 60.1 s since the show,
  // but only about 57.1 s since the ad closed itself.
  Run(55);
  EXPECT_TRUE(net.IsInterstitialAvailable(4));
}

TEST_F(AdNetworkTest, CapOfZeroAndRewardedVideosAreNeverHeldBack) {
  net.settings.interstitialCapSeconds = 0;
  StartNetwork();
  net.LoadInterstitial(kPlacement);
  net.LoadRewardedVideo(kPlacement);
  Run(1.1);
  EXPECT_TRUE(net.IsInterstitialAvailable(1));
  EXPECT_TRUE(net.IsRewardedVideoAvailable(15));
}

TEST_F(AdNetworkTest, CappedShowIsRefusedAndKeepsTheAd) {
  StartNetwork();
  net.LoadInterstitial(kPlacement);
  Run(1.1);
  // A refused show leaves its reason in the history and does not spend the ad.
  net.ShowInterstitial(4);
  EXPECT_FALSE(net.onScreen());
  EXPECT_TRUE(net.interstitialLoaded());
  ASSERT_FALSE(net.history().empty());
  EXPECT_EQ(net.history().back().action, AdAction::Refused);
  EXPECT_EQ(net.history().back().note, "frequency cap");
}

TEST_F(AdNetworkTest, InterstitialClosesAfterItsTimeOrWhenClosed) {
  net.settings.interstitialCapSeconds = 0;
  StartNetwork();
  Listen();
  net.LoadInterstitial(kPlacement);
  Run(1.1);
  net.ShowInterstitial(5);
  EXPECT_FALSE(net.IsInterstitialAvailable(5)) << "the shown ad is used up";
  Run(2.9);
  EXPECT_TRUE(net.onScreen());
  Run(0.2);
  EXPECT_EQ(events, std::vector<std::string>{"interstitial-closed 5"});

  // Zero turns the countdown off: timeLeft stays empty and the ad remains until Close.
  net.settings.interstitialAutoCloseSeconds = 0;
  net.LoadInterstitial(kPlacement);
  Run(1.1);
  net.ShowInterstitial(6);
  Run(30);
  ASSERT_TRUE(net.onScreen());
  EXPECT_FALSE(net.onScreen()->timeLeft) << "waits for the player";
  net.Close();
  // Close sends its event at once, with no frame in between, unlike the initialised event.
  EXPECT_EQ(events.back(), "interstitial-closed 6");
}

TEST_F(AdNetworkTest, RewardedVideoCompletesAfterItsLengthUnlessClosedEarly) {
  StartNetwork();
  Listen();
  net.LoadRewardedVideo(kPlacement);
  Run(1.1);
  // This is about 1.1 s after the start, well inside the interstitial cap, which does not apply to
  // rewarded videos.
  net.ShowRewardedVideo(15);
  Run(2);
  ASSERT_TRUE(net.onScreen());
  // The video lasts 5 s, so 3 s are left after 2; the tolerance allows for a few frames.
  EXPECT_NEAR(*net.onScreen()->timeLeft, 3.0, 0.05);
  Run(3.1);
  EXPECT_EQ(events, std::vector<std::string>{"rewarded-completed 15"});

  net.LoadRewardedVideo(kPlacement);
  Run(1.1);
  net.ShowRewardedVideo(15);
  Run(1);
  net.Close();
  Run(10);
  EXPECT_EQ(events.size(), 1u) << "a video closed early completes nothing";
}

TEST_F(AdNetworkTest, ShowWhileAnotherAdIsOnScreenIsRefused) {
  StartNetwork();
  net.LoadRewardedVideo(kPlacement);
  Run(1.1);
  net.ShowRewardedVideo(15);
  net.LoadRewardedVideo(kPlacement);
  // The first video still has about 3.9 s to run when the second load finishes behind it.
  Run(1.1);
  EXPECT_TRUE(net.rewardedVideoLoaded());
  EXPECT_FALSE(net.IsRewardedVideoAvailable(15));
  net.ShowRewardedVideo(15);
  EXPECT_EQ(net.history().back().note, "another ad is on screen");
  EXPECT_TRUE(net.rewardedVideoLoaded());
}

TEST_F(AdNetworkTest, NoFillReportsTheFailureWithoutSpinningWhenTheHandlerReloads) {
  net.settings.fill = AdNetworkSettings::Fill::Never;
  // Without a delay, a failure reported inside the load call would make the reloading handler call
  // itself without end. One attempt per frame gives 1 failure, then 1 + 3 = 4.
  net.settings.loadDelaySeconds = 0;
  StartNetwork();
  int failures = 0;
  net.Subscribe(AdEvent::InterstitialFailedToLoad, {this, "reload"}, [&](int placement) {
    ++failures;
    net.LoadInterstitial(placement);
  });
  net.LoadInterstitial(kPlacement);
  Run(kFrame);
  EXPECT_EQ(failures, 1) << "a reload from the handler waits for the next frame";
  Run(kFrame * 3);
  EXPECT_EQ(failures, 4);
  EXPECT_FALSE(net.IsInterstitialAvailable(kPlacement));
}

TEST_F(AdNetworkTest, LoadsBeforeInitialisationAreRefused) {
  net.LoadRewardedVideo(kPlacement);
  // Longer than the load delay of one second, so an accepted load would have finished by now.
  Run(2);
  EXPECT_FALSE(net.rewardedVideoLoaded());
  EXPECT_EQ(net.history().back().action, AdAction::Refused);
}

// Tells for 32 loads in a row whether each was filled. It builds its own engine, so that each call
// starts afresh from the given seed; with no load delay, one frame settles each load.
std::vector<bool> SeededFills(std::uint64_t seed) {
  Engine engine;
  engine.seed = seed;
  AdNetwork& net = AdNetwork::Of(engine);
  net.settings.fill = AdNetworkSettings::Fill::Seeded;
  net.settings.fillProbability = 0.5;
  net.settings.loadDelaySeconds = 0;
  net.Initialise(true);
  engine.RunFrameSeconds(kFrame);
  std::vector<bool> fills;
  for (int i = 0; i < 32; ++i) {
    net.LoadRewardedVideo(kPlacement);
    engine.RunFrameSeconds(kFrame);
    fills.push_back(net.rewardedVideoLoaded());
    if (net.rewardedVideoLoaded()) {
      // Uses the ad up. Otherwise it would stay loaded and the entries after the first fill would
      // all read true.
      net.ShowRewardedVideo(15);
      net.Close();
    }
  }
  return fills;
}

TEST(AdNetworkSeeded, FillFollowsTheSeed) {
  Log::SetEcho(false);
  std::vector<bool> a = SeededFills(7);
  EXPECT_EQ(a, SeededFills(7));
  EXPECT_NE(a, SeededFills(8));
  // A list of one outcome only would make a poor test of the seed, so both must occur.
  EXPECT_NE(std::count(a.begin(), a.end(), true), 0);
  EXPECT_NE(std::count(a.begin(), a.end(), false), 0);
}

TEST_F(AdNetworkTest, RemovingBeforeAddingKeepsOneSubscription) {
  int calls = 0;
  AdHandlerId id{this, "h"};
  auto handler = [&](int) { ++calls; };
  EXPECT_FALSE(net.Unsubscribe(AdEvent::Initialised, id)) << "nothing to remove";
  for (int i = 0; i < 3; ++i) {
    net.Unsubscribe(AdEvent::Initialised, id);
    net.Subscribe(AdEvent::Initialised, id, handler);
  }
  EXPECT_EQ(net.SubscriptionCount(AdEvent::Initialised, id), 1);

  AdHandlerId other{this, "other"};
  net.Subscribe(AdEvent::Initialised, other, handler);
  net.Subscribe(AdEvent::Initialised, id, handler);  // added twice on purpose
  EXPECT_EQ(net.SubscriptionCount(AdEvent::Initialised, id), 2);
  EXPECT_FALSE(net.Unsubscribe(AdEvent::InterstitialClosed, id)) << "another event's list";
  // The event now has two subscriptions under id and one under other, hence three calls.
  StartNetwork();
  EXPECT_EQ(calls, 3);
}

TEST_F(AdNetworkTest, BannerIsHiddenOnlyByItsOwnRecord) {
  StartNetwork();
  BannerView a = net.NewBannerView();
  a.id = a.HashCode();
  BannerView b = net.NewBannerView();
  b.id = b.HashCode();
  EXPECT_NE(a.id, b.id);

  net.ShowBanner(1, a);
  ASSERT_TRUE(net.banner());
  EXPECT_EQ(net.banner()->placement, 1);
  // Banners are matched by the id the caller put into the view, so b does not match the banner
  // shown with a.
  net.HideBanner(b);
  EXPECT_TRUE(net.banner()) << "another record hides nothing";
  net.HideBanner(a);
  EXPECT_FALSE(net.banner());
}

TEST_F(AdNetworkTest, BannerAskedForBeforeInitialisationShowsOnceReady) {
  BannerView v = net.NewBannerView();
  v.id = v.HashCode();
  // Unlike a load, a banner asked for too early is remembered and appears with the start.
  net.ShowBanner(1, v);
  EXPECT_FALSE(net.banner());
  StartNetwork();
  ASSERT_TRUE(net.banner());
  EXPECT_EQ(net.banner()->view.id, v.id);
}

TEST_F(AdNetworkTest, HideAllTakesDownTheBannerAndTheAdOnScreen) {
  StartNetwork();
  Listen();
  BannerView v = net.NewBannerView();
  v.id = v.HashCode();
  net.ShowBanner(1, v);
  net.LoadRewardedVideo(kPlacement);
  Run(1.1);
  net.ShowRewardedVideo(15);
  net.HideAllAds();
  // Longer than the 5 s video, so a countdown still running would have sent its completion.
  Run(10);
  EXPECT_FALSE(net.banner());
  EXPECT_FALSE(net.onScreen());
  EXPECT_TRUE(events.empty()) << "a hidden video does not complete";
}

TEST_F(AdNetworkTest, HistoryReadsWithPlacementNames) {
  net.placementName = [](int n) { return n == 15 ? std::string("onReward") : std::to_string(n); };
  StartNetwork();
  net.LoadRewardedVideo(15);
  Run(1.1);
  ASSERT_GE(net.history().size(), 2u);
  const std::string line = net.Describe(net.history().back());
  EXPECT_NE(line.find("loaded rewarded onReward"), std::string::npos) << line;
}

}  // namespace
}  // namespace sp
