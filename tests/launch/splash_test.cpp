/*
 * Follows the splash from launch to menu and checks when things happen: the start sequence with
 * its consent question, the retry sequence that can run beside it, and the services that must live
 * on in the menu. Time is measured in real seconds, because an open question stops scaled time.
 * Where a test needs a later launch, it hands the first run's store to a new engine, so that what
 * an answer leaves behind decides what the next run does.
 */
#include "launch/splash.h"

#include <gtest/gtest.h>

#include <cmath>

#include "launch/consent_script.h"
#include "launch/launch_fixture.h"
#include "launch/local_notification.h"
#include "launch/mobilenotify.h"
#include "platform/ads/ad_network.h"
#include "platform/tween/panel_tween.h"
#include "services/ads_manager.h"

namespace sp::testing {
namespace {

using SplashTest = LaunchTest;

enum class Answer { None, Yes, No, Decline };

// Maps an answer to the name of its button in the scene. None has no button; the table pairs it
// with the rows where no dialog comes up, so it is not passed in. With no default case, a compiler
// can warn when a new answer is not handled.
const char* ButtonFor(Answer a) {
  switch (a) {
    case Answer::Yes:
      return "Yes";
    case Answer::No:
      return "No";
    case Answer::Decline:
      return "Decline";
    case Answer::None:
      break;
  }
  return "";
}

struct GateCase {
  const char* what;
  PrefsMap stored;
  Answer answer;    // tapped 10 s (real time) into the run when the dialog is up
  bool dialog;      // whether the question comes up
  bool adsConsent;  // what the ad network is initialised with
};

// The splash waits 1.5 s, brings up the question while it is due and holds there at time scale 0
// until an answer; about 2 s after the answer (3.5 s after launch without a question) the menu
// loads, exactly once.
TEST_F(SplashTest, GateHoldsUntilTheQuestionIsAnsweredThenLoadsTheMenu) {
  const GateCase cases[] = {
      {"first launch, yes", {}, Answer::Yes, true, true},
      {"first launch, no", {}, Answer::No, true, false},
      {"first launch, ask me later", {}, Answer::Decline, true, false},
      {"asked later last time", {{"setConsent", 0}}, Answer::Yes, true, true},
      {"still due with Coming_From_OtherScene",
       {{"Coming_From_OtherScene", 1}},
       Answer::No,
       true,
       false},
      {"yes last time", {{"showConsent", 1}, {"setConsent", 1}}, Answer::None, false, true},
      {"no last time", {{"showConsent", 1}, {"setConsent", 0}}, Answer::None, false, false},
      {"privacy page only, last time", {{"showConsent", 1}}, Answer::None, false, false},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.what);
    Launch(c.stored);
    // Checks at 1.45 s and 1.55 s enclose the 1.5 s wait, so the consent object may appear neither
    // early nor late.
    Run(1.45);
    EXPECT_FALSE(Active("Consent"));
    EXPECT_FALSE(Active("loading"));
    Run(0.1);
    EXPECT_TRUE(Active("Consent"));
    EXPECT_TRUE(Active("loading"));
    EXPECT_EQ(Active("dialog"), c.dialog);

    double answeredAt = 0;
    if (c.dialog) {
      // Runs up to 10 s after launch, whatever has been used so far. The wait in the start
      // sequence must not run out during this time, however long the player takes.
      Run(10 - Now());
      EXPECT_FALSE(OnMenu());
      EXPECT_EQ(engine().timeScale, 0.0);
      EXPECT_FALSE(AdNetwork::Of(engine()).initialiseRequested()) << "waits for the answer";
      Tap(ButtonFor(c.answer));
      // Read after the tap, which runs a frame of its own, so the two seconds count from the end
      // of the frame that took the answer.
      answeredAt = Now();
      EXPECT_FALSE(Active("dialog"));
      EXPECT_EQ(engine().timeScale, 1.0);
      Run(1.9);
      EXPECT_FALSE(OnMenu()) << "not earlier than 2 s after the answer";
    }
    const double menuAt = RunUntilMenu();
    ASSERT_TRUE(OnMenu());
    // The margin of 0.04 s is a little over two frames of 1/60 s. Without a question the time is
    // the first wait of 1.5 s plus the 2 s that follow.
    EXPECT_NEAR(menuAt, c.dialog ? answeredAt + 2.0 : 3.5, 0.04);
    EXPECT_TRUE(Logged(splash::kReachable));
    Run(5);
    EXPECT_EQ(menuLoads(), 1);

    AdNetwork& ads = AdNetwork::Of(engine());
    // Refusing or postponing does not keep the ad network from being initialised; it is started
    // with consent false instead.
    EXPECT_TRUE(ads.initialiseRequested());
    EXPECT_EQ(ads.userConsent(), c.adsConsent);
  }
}

TEST_F(SplashTest, PrivacyPageAloneMarksTheQuestionDoneForTheNextLaunch) {
  Launch();
  Run(1.6);
  ASSERT_TRUE(Active("dialog"));
  Tap("PrivacyPolicy");
  ASSERT_EQ(engine().openedLinks.size(), 1u);
  // Searching backwards from position 0 can match at the very start alone, so this asks whether
  // the link begins with the prefix.
  EXPECT_EQ(engine().openedLinks[0].rfind("https://", 0), 0u);
  Run(10);
  EXPECT_TRUE(Active("dialog")) << "the page is no answer: the question stays up";
  EXPECT_EQ(engine().timeScale, 0.0);
  EXPECT_FALSE(OnMenu());
  engine().Quit();

  // The store is copied out before Launch() destroys the old engine, since the argument is
  // evaluated first.
  Launch(Stored());
  Run(1.6);
  EXPECT_FALSE(Active("dialog"));
  EXPECT_NEAR(RunUntilMenu(), 3.5, 0.04);
  // Opening the page stored "showConsent" 1 without an answer, and a missing answer must count as
  // no consent.
  EXPECT_FALSE(AdNetwork::Of(engine()).userConsent()) << "no answer was ever given";
}

TEST_F(SplashTest, AskMeLaterAsksAgainAtTheNextLaunchAndAnAnswerDoesNot) {
  Launch();
  Run(1.6);
  Tap("Decline");
  RunUntilMenu();
  ASSERT_TRUE(OnMenu());

  // Declining stored an answer of 0 but did not mark the question as done, so this launch has to
  // stop and ask again; the Yes below ends that for the third launch.
  Launch(Stored());
  Run(1.6);
  ASSERT_TRUE(Active("dialog")) << "asked again";
  EXPECT_EQ(engine().timeScale, 0.0);
  Tap("Yes");
  RunUntilMenu();
  ASSERT_TRUE(OnMenu());

  Launch(Stored());
  Run(1.6);
  EXPECT_FALSE(Active("dialog"));
  EXPECT_TRUE(Logged(ConsentScript::kConsentTrue));
  EXPECT_NEAR(RunUntilMenu(), 3.5, 0.04);
}

TEST_F(SplashTest, RetryOfflineShowsThePopupAndLeavesTheRest) {
  Launch({{"showConsent", 1}});
  // Set after the launch, because it belongs to the engine that Launch() has just created.
  engine().reachability = NetworkReachability::NotReachable;
  const bool connecting = Active("connecting");
  const bool loading = Active("loading");
  Tap("Retry");
  EXPECT_TRUE(Active("InternetConnectionPopup"));
  EXPECT_EQ(Active("connecting"), connecting);
  EXPECT_EQ(Active("loading"), loading);
  // Long enough for a connecting sequence to have opened the fade, which it does 1 s after a
  // retry, yet before 1.5 s, when the start sequence itself changes the scene.
  Run(1.2);
  EXPECT_FALSE(Active("fadePanel")) << "no connecting sequence was started";
  EXPECT_TRUE(Active("InternetConnectionPopup"));
  Tap("PopupRetry");
  EXPECT_TRUE(Active("InternetConnectionPopup")) << "still offline: pressing again changes nothing";
  EXPECT_NEAR(RunUntilMenu(), 3.5, 0.04) << "the start sequence goes on regardless";
}

TEST_F(SplashTest, RetryOnlineFadesThroughAndTheFirstSequenceToFinishLoadsTheMenu) {
  Launch({{"showConsent", 1}});
  // Starting offline brings up the popup, so the retry that succeeds is the one pressed inside it.
  engine().reachability = NetworkReachability::NotReachable;
  Tap("Retry");
  ASSERT_TRUE(Active("InternetConnectionPopup"));
  engine().reachability = NetworkReachability::ReachableViaCarrierDataNetwork;
  Tap("PopupRetry");
  const double tapped = Now();
  PanelTween* fade = Find("fadePanel").GetComponent<PanelTween>();
  ASSERT_NE(fade, nullptr);

  Run(0.95);
  EXPECT_FALSE(fade->isOpen());
  Run(0.1);
  EXPECT_TRUE(fade->isOpen()) << "1 s after the retry";
  EXPECT_TRUE(Active("InternetConnectionPopup"));
  EXPECT_TRUE(Active("connecting"));

  // Measured from the tap and not from the last check, so that earlier roundings do not add up.
  // The fade opened at 1 s and closes at 3 s, which is still before the menu is due.
  Run(tapped + 3.05 - Now());
  EXPECT_FALSE(fade->isOpen()) << "toggled back 2 s later";
  EXPECT_FALSE(Active("InternetConnectionPopup"));
  EXPECT_FALSE(Active("connecting"));
  EXPECT_TRUE(Active("loading"));
  EXPECT_TRUE(Active("Consent"));

  // The start sequence is due at 3.5 s, before the retry's own load at 5 s.
  EXPECT_NEAR(RunUntilMenu(), 3.5, 0.04);
  // The menu came at 3.5 s, so this runs to about 6.5 s, past the retry's own load at 5 s, which
  // must not load the menu a second time.
  Run(3);
  EXPECT_EQ(menuLoads(), 1);
}

// The menu stand-in adds service objects of its own, as a scene a run can start in does: the
// splash's services stay the only ones.
TEST_F(SplashTest, ServicesOutliveTheSplashAndTheOneOffReminderStillArrives) {
  menuAddsServices = true;
  Launch({{"showConsent", 1}});
  AdsManager* ads = AdsManager::Get(engine());
  LOcalNotification* reminders = GameSession::Of(engine()).instanceNotification.get();
  ASSERT_NE(ads, nullptr);
  ASSERT_NE(reminders, nullptr);
  RunUntilMenu();
  ASSERT_TRUE(OnMenu());
  // The same pointers as on the splash: the services were carried over, and the menu's own copies
  // gave way to them.
  EXPECT_EQ(AdsManager::Get(engine()), ads);
  EXPECT_EQ(GameSession::Of(engine()).instanceNotification.get(), reminders);
  EXPECT_EQ(engine().FindObjectsOfType<AdsManager>(true).size(), 1u);
  EXPECT_EQ(engine().FindObjectsOfType<LOcalNotification>(true).size(), 1u);
  EXPECT_EQ(engine().FindObjectOfType<mobilenotify>(), nullptr) << "gone with the splash";

  NotificationService& notes = NotificationService::Of(engine());
  // The object that scheduled the one-off went with the splash, but the notification is held by
  // the service. It is due two minutes after the splash started, so 120 s from the menu on are
  // enough to see it arrive.
  Run(120);
  ASSERT_EQ(notes.delivered().size(), 1u);
  EXPECT_EQ(notes.delivered()[0].notification.title, mobilenotify::kTitle);

  // A pause alone schedules the daily reminder, with no resume needed. The one-off has been
  // delivered and is no longer pending, so the single entry is the daily one.
  engine().SetApplicationPaused(true);
  ASSERT_EQ(notes.pending().size(), 1u);
  const LocalNotification& daily = notes.pending()[0].notification;
  EXPECT_EQ(daily.title, GameSession::Of(engine()).instanceNotification->title);
  EXPECT_NE(daily.title, "notification title") << "the scene sets its own texts";
  EXPECT_EQ(daily.repeatInterval, std::chrono::hours(24));
}

}  // namespace
}  // namespace sp::testing
