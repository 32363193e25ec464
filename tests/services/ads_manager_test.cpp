/*
 * Drives the ad service, its CallAds buttons and the consent question against the in-engine ad
 * network, and judges them by what the network recorded. A test sets the network's settings and
 * stored values, creates the service, runs frames of game time, then reads the network's history,
 * banner and on-screen ad. Settings and stored answers must be in place before the first frame,
 * because initialisation can be requested in that frame. Rewarded callbacks travel through a slot
 * in GameSession, which tests fill or inspect directly. Where only later events matter, a test
 * notes the history's length and counts from there.
 */
#include "services/ads_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "launch/consent_script.h"
#include "platform/ads/toast.h"
#include "platform/analytics/analytics_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "services/call_ads.h"
#include "state/progress_store.h"

namespace sp {
namespace {

constexpr double kFrame = 1.0 / 60;
// Placements are compared as plain integers because the network's records keep them in that form.
constexpr int kDefault = static_cast<int>(AdPlacement::Default);

// Counts completions in a counter that outlives the component.
class Listener final : public Component, public IRewardedVideoListener {
  SP_COMPONENT(Listener)

 public:
  explicit Listener(int* calls) : calls_(calls) {}
  void RewardedVideoComplete() override { ++*calls_; }

 private:
  // Points at a local of the test body, while the engine holding this component belongs to the
  // fixture and is torn down after the body has returned. The pointer may be followed only while
  // the body runs, so no video may be completed during teardown.
  int* calls_;
};

// A component without the listener interface. CallRewardedAd accepts it as a caller, which lets
// the tests reach the case where the caller cannot be told about a completion.
class NotAListener final : public Component {
  SP_COMPONENT(NotAListener)
};

// The base setup is a player who has already answered the consent question, so a service made by a
// test initialises without waiting.
class AdsManagerTest : public ::testing::Test {
 protected:
  AdsManagerTest() {
    Log::SetEcho(false);
    Log::Clear();
    // With the cap at zero an interstitial can be shown as soon as it is loaded. The one-second
    // load delay separates two states the tests rely on: after two frames the network is up with
    // nothing loaded, and after 1.2 s both formats are ready.
    net.settings.interstitialCapSeconds = 0;
    net.settings.loadDelaySeconds = 1;
    AnalyticsService::Of(engine).forcedStatus = DependencyStatus::Available;
    // A stored 1 means the question is behind the player; 0 makes the service look for an open
    // question first. The consent tests overwrite this value before they make the service.
    ProgressStore(engine).WriteInt(keys::kShowConsent, 1);
  }

  // Meant for one call per test: a second service in the same engine destroys its own object, so
  // the reference returned for it would be to a destroyed copy.
  AdsManager& MakeService(const char* name = "AdsManager") {
    return engine.CreateObject(name).AddComponent<AdsManager>();
  }

  void Run(double seconds) {
    // The small tolerance keeps rounding in the repeated additions from adding a frame:
    // Run(kFrame) gives exactly one frame and Run(1) gives 60. A length of zero or less runs none.
    for (double t = 0; t < seconds - 1e-9; t += kFrame) engine.RunFrameSeconds(kFrame);
  }

  // The service started, the network initialised and both formats loaded.
  AdsManager& Ready() {
    AdsManager& ads = MakeService();
    Run(1.2);
    EXPECT_TRUE(net.initialised());
    EXPECT_TRUE(net.rewardedVideoLoaded());
    return ads;
  }

  // Counts entries from index `from` onwards. Passing the history size noted earlier leaves out
  // what happened before that moment, such as the loads made at start-up.
  int Count(AdAction action, AdKind kind, std::size_t from = 0) const {
    const auto& h = net.history();
    return static_cast<int>(std::count_if(
        h.begin() + static_cast<long>(from), h.end(),
        [&](const AdHistoryEntry& e) { return e.action == action && e.kind == kind; }));
  }

  // Puts the component on a new object of its own, so destroying one listener's object leaves the
  // other components in the test alone. The arguments go on to the component's constructor.
  template <class T, class... A>
  T& Add(const char* name, A&&... args) {
    return engine.CreateObject(name).AddComponent<T>(std::forward<A>(args)...);
  }

  // Must stay declared before `net`, whose initialiser uses it. Both are ready before the
  // constructor's body runs, which is why the body can already change the network's settings.
  Engine engine;
  AdNetwork& net = AdNetwork::Of(engine);
};

TEST_F(AdsManagerTest, LaterCopyDestroysItsOwnObjectAndTheFirstSurvivesLoads) {
  GameObject& holder = engine.CreateObject("Services");
  AdsManager& first = holder.CreateChild("Ads").AddComponent<AdsManager>();
  EXPECT_EQ(AdsManager::Get(engine), &first);
  EXPECT_TRUE(holder.dontDestroyOnLoad) << "the root of the first service's object";

  GameObject& copy = engine.CreateObject("AdsManager2");
  AdsManager& second = copy.AddComponent<AdsManager>();
  EXPECT_TRUE(copy.destroyed());
  EXPECT_EQ(AdsManager::Get(engine), &first);
  // Subscriptions are told apart by object and method name. The copy's address serves only as such
  // a key here, and this comes before the next frame, after which the destroyed object is no
  // longer found.
  EXPECT_EQ(net.SubscriptionCount(AdEvent::InterstitialClosed, {&second, "LOAD_INTERSTITIAL"}), 0);
  EXPECT_EQ(net.SubscriptionCount(AdEvent::InterstitialClosed, {&first, "LOAD_INTERSTITIAL"}), 1);
  Run(kFrame);
  EXPECT_EQ(engine.FindByName("AdsManager2"), nullptr);
}

// The scene that holds the service is loaded again: its fresh copy removes itself, and the
// first service, kept across the load, goes on serving.
TEST_F(AdsManagerTest, ReloadingTheSceneThatHoldsTheServiceKeepsTheFirst) {
  int builds = 0;
  engine.RegisterScene({0, "Holder", [&builds](Engine& e) {
                          ++builds;
                          e.CreateObject("AdsManager").AddComponent<AdsManager>();
                        }});
  engine.RegisterScene({1, "Other", [](Engine& e) { e.CreateObject("Plain"); }});
  engine.LoadSceneNow(0);
  AdsManager* first = AdsManager::Get(engine);
  ASSERT_NE(first, nullptr);
  // Lets the first service finish initialising before the scene changes, so the single Initialise
  // entry checked at the end belongs to it and a second one could only come from the copy.
  Run(1.2);
  engine.LoadSceneNow(1);
  engine.LoadSceneNow(0);
  Run(kFrame);
  ASSERT_EQ(builds, 2);
  EXPECT_EQ(AdsManager::Get(engine), first);
  EXPECT_EQ(engine.FindObjectsOfType<AdsManager>(true).size(), 1u);
  // Exactly one each: the copy neither left handlers behind nor took the first service's handlers
  // with it when it went.
  for (AdEvent e : {AdEvent::InterstitialFailedToLoad, AdEvent::InterstitialClosed})
    EXPECT_EQ(net.SubscriptionCount(e, {first, "LOAD_INTERSTITIAL"}), 1) << AdEventName(e);

  std::size_t mark = net.history().size();
  first->SHOW_BANNER(AdPlacement::MainMenu);
  EXPECT_EQ(Count(AdAction::BannerShown, AdKind::Banner, mark), 1);
  EXPECT_EQ(Count(AdAction::Initialise, AdKind::Banner), 1) << "the copy initialised nothing";
}

TEST_F(AdsManagerTest, EnablingAgainDoesNotSubscribeTwice) {
  AdsManager& ads = MakeService();
  // Switching the object off and on takes the service through its disable and enable steps. A
  // handler left over from the first round would show up as a count of two, and each closed
  // interstitial would then be loaded twice.
  ads.gameObject().SetActive(false);
  ads.gameObject().SetActive(true);
  for (AdEvent e : {AdEvent::InterstitialFailedToLoad, AdEvent::InterstitialClosed})
    EXPECT_EQ(net.SubscriptionCount(e, {&ads, "LOAD_INTERSTITIAL"}), 1) << AdEventName(e);
  EXPECT_EQ(net.SubscriptionCount(AdEvent::Initialised, {&ads, "InitialiseAds"}), 1);
}

TEST_F(AdsManagerTest, InitialisationLoadsBothFormatsAndTellsTheListener) {
  CallAds& callAds = Add<CallAds>("CallAds");
  // Set before the service starts, because the listener is told at the moment initialisation
  // completes.
  GameSession::Of(engine).AdsInitialiseCallbackObj = &callAds;
  Ready();
  EXPECT_EQ(Count(AdAction::Load, AdKind::Interstitial), 1);
  EXPECT_EQ(Count(AdAction::Load, AdKind::RewardedVideo), 1);
  for (const auto& e : net.history()) {
    // Banners are left out because the one CallAds shows carries the MainMenu placement, while the
    // two preloaded formats use the default one.
    if (e.action == AdAction::Load && e.kind != AdKind::Banner) {
      EXPECT_EQ(e.placement, kDefault);
    }
  }
  ASSERT_TRUE(net.banner()) << "CallAds shows its banner once the network is up";
  EXPECT_EQ(net.banner()->placement, static_cast<int>(AdPlacement::MainMenu));
}

TEST_F(AdsManagerTest, ClosedAndFailedInterstitialsAreLoadedAgain) {
  AdsManager& ads = Ready();
  ads.SHOW_INTERTITIAL(AdPlacement::OnSuccess);
  ASSERT_TRUE(net.onScreen());
  EXPECT_EQ(net.onScreen()->placement, static_cast<int>(AdPlacement::OnSuccess));
  std::size_t mark = net.history().size();
  // Long enough for the interstitial to close by itself. The close event calls LOAD_INTERSTITIAL,
  // so one new load is recorded.
  Run(3.1);
  EXPECT_EQ(Count(AdAction::Load, AdKind::Interstitial, mark), 1) << "after the close";

  // The reload is still pending when the fill changes, so it ends in a failure.
  net.settings.fill = AdNetworkSettings::Fill::Never;
  Run(1.1);  // the reload fails ...
  mark = net.history().size();
  // The failure event calls LOAD_INTERSTITIAL directly, without a growing pause as for rewarded
  // videos. Each attempt takes the one-second load delay, so a window of one second holds one new
  // request.
  Run(1.0);
  EXPECT_EQ(Count(AdAction::Load, AdKind::Interstitial, mark), 1) << "... and is asked for again";
}

TEST_F(AdsManagerTest, InterstitialThatIsNotReadyIsDropped) {
  AdsManager& ads = MakeService();
  // Two frames bring the network up, but the interstitial needs a second to load.
  Run(kFrame * 2);
  ads.SHOW_INTERTITIAL(AdPlacement::OnPause);
  EXPECT_FALSE(net.onScreen());
  // A refusal would be recorded if the service passed the request on. Its absence shows that the
  // service checks readiness itself first.
  EXPECT_EQ(Count(AdAction::Refused, AdKind::Interstitial), 0) << "not even asked";
}

// The network holds interstitials back for its first minute and between shows; the service
// then drops the request as it does any interstitial that is not ready.
TEST_F(AdsManagerTest, InterstitialHeldBackByTheCapIsDropped) {
  net.settings.interstitialCapSeconds = 60;
  AdsManager& ads = Ready();
  // The ad itself is loaded, so the cap alone is what holds it back below.
  ASSERT_TRUE(net.interstitialLoaded());
  std::size_t mark = net.history().size();
  ads.SHOW_INTERTITIAL(AdPlacement::MidScene1);
  EXPECT_FALSE(net.onScreen());
  EXPECT_EQ(net.history().size(), mark) << "neither shown nor loaded again";
  // Starting from 1.2 s, this ends at about 61.2 s, past the 60 s cap.
  Run(60);
  ads.SHOW_INTERTITIAL(AdPlacement::MidScene1);
  ASSERT_TRUE(net.onScreen());
  EXPECT_EQ(net.onScreen()->placement, static_cast<int>(AdPlacement::MidScene1));
}

TEST_F(AdsManagerTest, SecondBannerHidesTheFirst) {
  AdsManager& ads = Ready();
  ads.SHOW_BANNER(AdPlacement::MainMenu);
  // The id is copied out because the next show replaces the record it came from.
  const int firstId = ads.bannerViewRecord()->id;
  std::size_t mark = net.history().size();
  ads.SHOW_BANNER(AdPlacement::OnPause);

  ASSERT_TRUE(ads.bannerViewRecord());
  const BannerView& held = *ads.bannerViewRecord();
  EXPECT_NE(held.id, firstId);
  EXPECT_EQ(held.id, held.HashCode());
  EXPECT_EQ(held.type, BannerType::Default);
  EXPECT_FALSE(held.size);
  EXPECT_FALSE(held.position);
  ASSERT_TRUE(net.banner());
  EXPECT_EQ(net.banner()->view.id, held.id);
  EXPECT_EQ(net.banner()->placement, static_cast<int>(AdPlacement::OnPause));
  ASSERT_GE(net.history().size(), mark + 2);
  // The order matters: the old banner is hidden, by its own id, before the new one is shown.
  EXPECT_EQ(net.history()[mark].action, AdAction::BannerHidden);
  EXPECT_EQ(net.history()[mark].note, "id " + std::to_string(firstId));
  EXPECT_EQ(net.history()[mark + 1].action, AdAction::BannerShown);
}

TEST_F(AdsManagerTest, HideBannerWithNoneShownDoesNothing) {
  AdsManager& ads = Ready();
  std::size_t mark = net.history().size();
  ads.HIDE_BANNER();
  EXPECT_EQ(net.history().size(), mark);
  EXPECT_FALSE(ads.bannerViewRecord());
}

TEST_F(AdsManagerTest, HideBannerKeepsTheRecordForTheNextShow) {
  AdsManager& ads = Ready();
  ads.SHOW_BANNER(AdPlacement::MainMenu);
  ads.HIDE_BANNER();
  EXPECT_FALSE(net.banner());
  // The record outlives the banner, so a held record does not mean that a banner is on screen. The
  // next show has to cope with a record whose banner is already hidden.
  ASSERT_TRUE(ads.bannerViewRecord());
  ads.SHOW_BANNER(AdPlacement::OnFailure);
  ASSERT_TRUE(net.banner());
  EXPECT_EQ(net.banner()->placement, static_cast<int>(AdPlacement::OnFailure));
}

TEST_F(AdsManagerTest, TwoRewardedRequestsBeforeACompletionTellTheListenerOnce) {
  AdsManager& ads = Ready();
  int calls = 0;
  Listener& listener = Add<Listener>("Listener", &calls);
  ads.CallRewardedAd(&listener);
  // Loaded by hand while the first video is still playing, since the service itself asks for the
  // next one only after a completion.
  ads.LOAD_REWARDED();
  Run(1.1);
  ASSERT_TRUE(net.rewardedVideoLoaded()) << "the second request finds a video ready";
  ads.CallRewardedAd(&listener);
  // Together with the 1.1 s above this makes 6.1 s since the first request, past the end of the
  // first video, which takes no more than 5.1 s.
  Run(5);
  EXPECT_EQ(calls, 1);
}

TEST_F(AdsManagerTest, RequestWithoutACallerKeepsTheEarlierListener) {
  AdsManager& ads = Ready();
  int calls = 0;
  Listener& listener = Add<Listener>("Listener", &calls);
  ads.CallRewardedAd(&listener);
  Run(5.1);
  ASSERT_EQ(calls, 1);
  Run(1.1);  // the next video, asked for after the completion
  // A null caller leaves the slot as it was, unlike a component that is no listener, which empties
  // it. The earlier listener is therefore told a second time.
  ads.CallRewardedAd(nullptr);
  Run(5.1);
  EXPECT_EQ(calls, 2);
}

TEST_F(AdsManagerTest, CompletionTellsTheListenerThenAsksForTheNextVideo) {
  AdsManager& ads = Ready();
  int calls = 0;
  Listener& listener = Add<Listener>("Listener", &calls);
  ads.CallRewardedAd(&listener);
  ASSERT_TRUE(net.onScreen());
  EXPECT_EQ(net.onScreen()->placement, static_cast<int>(AdPlacement::onReward));
  // Noted after the show, so the load counted below is the one that follows the completion.
  std::size_t mark = net.history().size();
  Run(5.1);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(Count(AdAction::Load, AdKind::RewardedVideo, mark), 1);
  for (std::size_t i = mark; i < net.history().size(); ++i) {
    if (net.history()[i].action == AdAction::Load) {
      // The video was shown under onReward, yet its replacement is requested under the default
      // placement.
      EXPECT_EQ(net.history()[i].placement, kDefault);
    }
  }
}

// A video closed before its end completes nothing: the listener is not told.
TEST_F(AdsManagerTest, VideoClosedEarlyTellsNobody) {
  AdsManager& ads = Ready();
  int calls = 0;
  ads.CallRewardedAd(&Add<Listener>("Listener", &calls));
  // Two seconds is well short of the video's end. The five seconds after the close would expose a
  // completion that still arrived late.
  Run(2);
  net.Close();
  Run(5);
  EXPECT_EQ(calls, 0);
}

// The service is no listener itself: naming it as the caller empties the slot like any other
// component that is not one.
TEST_F(AdsManagerTest, ServiceNamedAsCallerIsNoListener) {
  AdsManager& ads = Ready();
  int calls = 0;
  // The slot is filled first so that emptying it can be seen; an empty slot would pass the check
  // without the call doing anything.
  GameSession::Of(engine).RewardedcallbackObj = &Add<Listener>("Listener", &calls);
  ads.CallRewardedAd(&ads);
  EXPECT_EQ(GameSession::Of(engine).RewardedcallbackObj.get(), nullptr);
}

TEST_F(AdsManagerTest, NonListenerClearsTheSlotAndTheUsedVideoIsStillReplaced) {
  AdsManager& ads = Ready();
  int calls = 0;
  Listener& listener = Add<Listener>("Listener", &calls);
  GameSession::Of(engine).RewardedcallbackObj = &listener;
  // The video is shown even though nobody can be told. Completion then finds an empty slot, and
  // the next load must not depend on a listener being there.
  ads.CallRewardedAd(&Add<NotAListener>("Plain"));
  EXPECT_EQ(GameSession::Of(engine).RewardedcallbackObj.get(), nullptr);
  std::size_t mark = net.history().size();
  Run(5.1);
  EXPECT_EQ(Count(AdAction::Completed, AdKind::RewardedVideo, mark), 1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Count(AdAction::Load, AdKind::RewardedVideo, mark), 1);
}

TEST_F(AdsManagerTest, DestroyedListenerIsNotCalledAndTheUsedVideoIsReplaced) {
  AdsManager& ads = Ready();
  int calls = 0;
  Listener& listener = Add<Listener>("Listener", &calls);
  ads.CallRewardedAd(&listener);
  // The listener goes away while its video plays. The slot still names it, so the completion has
  // to notice the destroyed component, skip the call and go on to load the next video. The counter
  // is a local, so it can be read after the listener is gone.
  engine.Destroy(&listener.gameObject());
  std::size_t mark = net.history().size();
  Run(5.1);
  EXPECT_EQ(Count(AdAction::Completed, AdKind::RewardedVideo, mark), 1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Count(AdAction::Load, AdKind::RewardedVideo, mark), 1);
}

// The pause doubles from 30 s after each failure: 30, 60, 120, 240. The next doubling would give
// 480 and is held at 300, and the second 300 in the list shows that it stays there.
TEST_F(AdsManagerTest, AFailedRewardedLoadIsTriedAgainLaterAndLaterAtMostFiveMinutesApart) {
  net.settings.fill = AdNetworkSettings::Fill::Never;
  MakeService();
  Run(1.2);
  ASSERT_TRUE(net.initialised());
  ASSERT_EQ(Count(AdAction::LoadFailed, AdKind::RewardedVideo), 1);
  // Each retry comes the given number of seconds after the failure before it, and fails again.
  for (double gap : {30.0, 60.0, 120.0, 240.0, 300.0, 300.0}) {
    // The history is in time order, so the last match is the latest failure, from which the pause
    // is measured.
    double failedAt = 0;
    for (const AdHistoryEntry& e : net.history())
      if (e.action == AdAction::LoadFailed && e.kind == AdKind::RewardedVideo) failedAt = e.time;
    const std::size_t mark = net.history().size();
    // Stops 0.1 s before the retry is due. With a failure at 1.0 s, a gap of 30 s and the clock at
    // 1.2 s, this runs 29.7 s and ends at 30.9 s; the 0.2 s below then crosses 31.0 s. The margin
    // on each side covers about six frames, enough to absorb rounding to whole frames.
    Run(failedAt + gap - 0.1 - TicksToSeconds(engine.hostTicks()));
    EXPECT_EQ(Count(AdAction::Load, AdKind::RewardedVideo, mark), 0) << "too early for " << gap;
    Run(0.2);
    EXPECT_EQ(Count(AdAction::Load, AdKind::RewardedVideo, mark), 1) << "after " << gap << " s";
    Run(1);  // the load takes its second and fails
  }
  // Once the network fills again, the next retry loads one.
  net.settings.fill = AdNetworkSettings::Fill::Always;
  // Covers the longest pause of 300 s and the one-second load, with a second to spare.
  Run(302);
  EXPECT_TRUE(net.rewardedVideoLoaded());
}

TEST_F(AdsManagerTest, NoVideoReadyShowsTheToastAndAsksForOne) {
  AdsManager& ads = MakeService();
  Run(kFrame * 2);  // initialised, nothing loaded yet
  int calls = 0;
  Listener& earlier = Add<Listener>("Earlier", &calls);
  // Filled directly so that a replacement by the later caller would be visible. The slot changes
  // only when a video can be shown.
  GameSession::Of(engine).RewardedcallbackObj = &earlier;
  ads.CallRewardedAd(&Add<Listener>("Later", &calls));

  const auto& toasts = Toast::Of(engine).shown();
  ASSERT_EQ(toasts.size(), 1u);
  // Compared letter for letter, so the spelling here has to follow the text the service shows.
  EXPECT_EQ(toasts[0].text, "No Video is Availble, Please Try Later.");
  EXPECT_EQ(GameSession::Of(engine).RewardedcallbackObj.get(), &earlier)
      << "the listener is not replaced";
  EXPECT_EQ(net.history().back().action, AdAction::Load);
  EXPECT_EQ(net.history().back().kind, AdKind::RewardedVideo);
  EXPECT_FALSE(net.onScreen());
}

TEST_F(AdsManagerTest, AnalyticsCheckFailureWritesTheErrorLineWithTheStatus) {
  AnalyticsService& analytics = AnalyticsService::Of(engine);
  // Replaces the fixture's Available before the service exists, because the check is started in
  // the service's first frame.
  analytics.forcedStatus = DependencyStatus::Missing;
  MakeService();
  Run(kFrame);
  EXPECT_TRUE(analytics.checkStarted());
  // One frame starts the check but need not finish it, so the outcome is read only after this
  // wait.
  analytics.WaitForDependencyCheck();
  EXPECT_FALSE(analytics.up());
  // The fixture clears the log for each test, so a match cannot be left over from an earlier one.
  bool found = false;
  for (const auto& l : Log::Lines())
    found |= l.level == LogLevel::Error &&
             l.text == "Could not resolve all analytics dependencies: Missing";
  EXPECT_TRUE(found);
}

TEST_F(AdsManagerTest, AnalyticsCheckSuccessBringsTheServiceUp) {
  MakeService();
  Run(kFrame);
  AnalyticsService::Of(engine).WaitForDependencyCheck();
  EXPECT_TRUE(AnalyticsService::Of(engine).up());
}

TEST_F(AdsManagerTest, AnalyticsCallSendsTheTestEvent) {
  MakeService().AnalyticsCall();
  const auto& events = AnalyticsService::Of(engine).log().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "TestEvents");
  // An absent parameter or value turns into an empty text and fails the comparison, instead of
  // being read while unset.
  EXPECT_EQ(events[0].param.value_or(""), "Test");
  EXPECT_EQ(events[0].value.value_or(""), "T");
}

// ---- consent ----

struct ConsentCase {
  const char* what;
  int showConsent;
  int setConsent;
  bool expectedConsent;
};

// Only a stored 1 counts as consent. The value 7 is treated as a no, so a damaged or unknown entry
// never grants it.
TEST(AdsManagerConsent, AnsweredQuestionInitialisesAtStartWithTheRecordedAnswer) {
  Log::SetEcho(false);
  const ConsentCase cases[] = {
      {"yes earlier", 1, 1, true},
      {"no earlier", 1, 0, false},
      {"odd stored value", 1, 7, false},
  };
  for (const ConsentCase& c : cases) {
    // A new engine for each case, so an initialisation requested in one case cannot satisfy the
    // next.
    Engine engine;
    ProgressStore(engine).WriteInt(keys::kShowConsent, c.showConsent);
    ProgressStore(engine).WriteInt(keys::kSetConsent, c.setConsent);
    AnalyticsService::Of(engine).forcedStatus = DependencyStatus::Available;
    engine.CreateObject("AdsManager").AddComponent<AdsManager>();
    engine.RunFrameSeconds(kFrame);
    AdNetwork& n = AdNetwork::Of(engine);
    EXPECT_TRUE(n.initialiseRequested()) << c.what;
    EXPECT_EQ(n.userConsent(), c.expectedConsent) << c.what;
  }
}

// Starts with the question unanswered and its dialog present but inactive, and gives the service a
// second in which it could wrongly initialise.
class ConsentWaitTest : public AdsManagerTest {
 protected:
  ConsentWaitTest() {
    ProgressStore(engine).WriteInt(keys::kShowConsent, 0);
    GameObject& holder = engine.CreateObject("Consent");
    // Deactivated before the script is added, so the question does not open until a test activates
    // the object.
    holder.SetActive(false);
    consent = &holder.AddComponent<ConsentScript>();
    consent->PrivacyPolicy = "https://stuntpark.example/privacy";
    // Made after the dialog, so the service finds a question to wait for in its first frame.
    // Without one it would initialise at once, as NoQuestionInTheSceneInitialisesWithoutConsent
    // shows.
    MakeService();
    Run(1);
  }
  ConsentScript* consent = nullptr;
};

TEST_F(ConsentWaitTest, OpenQuestionHoldsInitialisationUntilTheAnswer) {
  EXPECT_FALSE(net.initialiseRequested()) << "the question is still to be asked";
  consent->gameObject().SetActive(true);
  Run(kFrame);
  consent->openPrivacyPolicy();
  Run(1);
  EXPECT_FALSE(net.initialiseRequested()) << "the privacy page is not an answer";
  consent->Yes();
  Run(kFrame * 2);
  EXPECT_TRUE(net.initialiseRequested());
  EXPECT_TRUE(net.userConsent());
}

TEST_F(ConsentWaitTest, DeclineInitialisesWithoutConsent) {
  // Written so that the decline has something to overrule: if the stored answer were used
  // unchanged, consent would come out as given.
  ProgressStore(engine).WriteInt(keys::kSetConsent, 1);  // an earlier yes
  consent->gameObject().SetActive(true);
  Run(kFrame);
  consent->Decline();
  Run(kFrame * 2);
  EXPECT_TRUE(net.initialiseRequested());
  EXPECT_FALSE(net.userConsent());
}

// An unanswered question holds initialisation back only if the scene has something to ask it with.
// Otherwise waiting would never end, so the service goes ahead in its first frame without consent.
TEST_F(AdsManagerTest, NoQuestionInTheSceneInitialisesWithoutConsent) {
  ProgressStore(engine).WriteInt(keys::kShowConsent, 0);
  ProgressStore(engine).WriteInt(keys::kSetConsent, 0);
  MakeService();
  Run(kFrame);
  EXPECT_TRUE(net.initialiseRequested());
  EXPECT_FALSE(net.userConsent());
}

// ---- CallAds ----

TEST_F(AdsManagerTest, CallAdsRequestsAndListens) {
  AdsManager& ads = Ready();
  GameObject& o = engine.CreateObject("CallAds");
  CallAds& call = o.AddComponent<CallAds>();
  Text& reward = o.CreateChild("RewardText").AddComponent<Text>();
  call.rewardText = &reward;

  call.CallBigBannerAd();
  EXPECT_EQ(net.banner()->placement, static_cast<int>(AdPlacement::OnFailure));
  call.CallBannerAd();
  EXPECT_EQ(net.banner()->placement, static_cast<int>(AdPlacement::SelectionScene));
  call.CallRewardedAd();
  // CallAds names itself as the caller, so the reward text below is written through the same slot
  // that other listeners use.
  EXPECT_EQ(GameSession::Of(engine).RewardedcallbackObj.get(), &call);
  // The video must be over before the interstitial is requested, because the on-screen check below
  // expects the new ad. The interstitial loaded by Ready is still unused at this point.
  Run(5.1);
  EXPECT_EQ(reward.text, "Reward Given via Listener");
  call.CallIntAd();
  ASSERT_TRUE(net.onScreen());
  EXPECT_EQ(net.onScreen()->placement, static_cast<int>(AdPlacement::MainMenu));
  (void)ads;
}

// Uses an engine of its own because the fixture already asks for the ad network. The final check
// can then show that none of these calls brings the network into being.
TEST(CallAdsWithoutService, ButtonsDoNothing) {
  Log::SetEcho(false);
  Engine engine;
  CallAds& call = engine.CreateObject("CallAds").AddComponent<CallAds>();
  call.CallIntAd();
  call.CallRewardedAd();
  call.CallBannerAd();
  call.CallBigBannerAd();
  call.OnAdsInitialise();
  call.RewardedVideoComplete();  // no text widget set: nothing to write
  EXPECT_EQ(engine.FindService<AdNetwork>(), nullptr);
}

}  // namespace
}  // namespace sp
