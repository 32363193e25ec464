// The menu's extras on the shipped menu scene: settings, the exit confirmation and the links.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "menu/main_menu_controller.h"
#include "menu_scene_fixture.h"
#include "state/progress_store.h"
#include "state/sound_manager.h"

namespace sp::testing {
namespace {

// Notes, when the application quits, how many quit reports were sent by then.
class QuitWatcher final : public Component {
  SP_COMPONENT(QuitWatcher)

 public:
  std::function<int()> count;
  // Stays at -1 if the quit callback never ran, which tells that case from a quit with no report
  // sent.
  int reportsAtQuit = -1;
  // The function in count must be set before the application quits, as calling an empty
  // std::function throws.
  void OnApplicationQuit() override { reportsAtQuit = count(); }
};

using MainMenuExtrasTest = MenuSceneTest;

struct LinkCase {
  const char* button;
  // A pointer to member lets the table name the link without repeating its address; the test reads
  // the actual value from the controller once the menu is open.
  std::string MainMenuController::*link;
  const char* event;   // the "ButtonClick" value reported, or nullptr for none
  bool reportedFirst;  // the report comes before the page opens
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.button; }

class MenuLinkTest : public MenuSceneTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(MenuLinkTest, EachButtonOpensItsPageAndReportsInItsOrder) {
  const LinkCase& c = GetParam();
  OpenMenu();
  auto menuEvents = [&] {
    int n = 0;
    for (const AnalyticsEvent& e : AnalyticsService::Of(engine()).log().events())
      n += e.name == "MainMenuEvents" ? 1 : 0;
    return n;
  };
  const int eventsBefore = menuEvents();
  int eventsAtOpen = -1;
  // Runs while the page is being opened and notes how many menu events had been sent since the
  // start of the test. It refers to local variables, so it must not be called after the test body
  // ends.
  engine().linkOpener = [&](const std::string&) { eventsAtOpen = menuEvents() - eventsBefore; };

  ASSERT_TRUE(Tap(c.button));
  const std::string expected = mc().*c.link;
  ASSERT_EQ(engine().openedLinks, std::vector<std::string>{expected});
  EXPECT_TRUE(expected.starts_with("https://")) << expected;
  if (c.event == nullptr) {
    // Counts menu events of any kind, so a report under an unexpected name is noticed too.
    EXPECT_EQ(menuEvents(), eventsBefore) << "no report";
    return;
  }
  EXPECT_EQ(EventCount("MainMenuEvents", "ButtonClick", c.event), 1);
  // The total is 1 in both orders; only the count taken at opening tells them apart. It is 1 when
  // the report went first and 0 when the page did.
  EXPECT_EQ(eventsAtOpen, c.reportedFirst ? 1 : 0);
}

// Only the rate button reports before its page opens, and the more games button reports
// afterwards. The test names drop the leading # because names of parameterized tests may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Links, MenuLinkTest,
    ::testing::Values(
        LinkCase{"#RateButton", &MainMenuController::storePage, "RateUs", true},
        LinkCase{"#MoreGamesButton", &MainMenuController::developerPage, "MoreApps", false},
        LinkCase{"#PrivacyButton", &MainMenuController::privacyPolicyPage, nullptr, false},
        LinkCase{"#CrossPromo1", &MainMenuController::crossPromotionPage1, nullptr, false},
        LinkCase{"#CrossPromo2", &MainMenuController::crossPromotionPage2, nullptr, false},
        // The third cross-promotion button opens the first page again.
        LinkCase{"#CrossPromo3", &MainMenuController::crossPromotionPage1, nullptr, false}),
    [](const auto& info) { return std::string(info.param.button).substr(1); });

TEST_F(MainMenuExtrasTest, TheFiveLinksAreDistinctWebAddresses) {
  OpenMenu();
  const MainMenuController& c = mc();
  const std::set<std::string> links = {c.storePage, c.developerPage, c.privacyPolicyPage,
                                       c.crossPromotionPage1, c.crossPromotionPage2};
  // The set drops duplicates, so a size of 5 means that no two fields hold the same address.
  EXPECT_EQ(links.size(), 5u);
  for (const std::string& link : links) EXPECT_TRUE(IsSafeWebLink(link)) << link;
}

// The settings screen and the main menu must never be visible together, and each way across counts
// as one click.
TEST_F(MainMenuExtrasTest, TheSettingsScreenTakesThePlaceOfTheMainMenu) {
  OpenMenu();
  const int clicks = Clicks();
  ASSERT_TRUE(Tap("#SettingsButton"));
  EXPECT_FALSE(Shown(mc().mainMenu));
  EXPECT_FALSE(Shown(mc().gp));
  EXPECT_TRUE(Shown(mc().Settings));
  EXPECT_EQ(Clicks(), clicks + 1);

  ASSERT_TRUE(Tap("#BackFromSettings"));
  EXPECT_TRUE(Shown(mc().mainMenu));
  EXPECT_TRUE(Shown(mc().gp));
  EXPECT_FALSE(Shown(mc().Settings));
  EXPECT_EQ(Clicks(), clicks + 2);
}

// The stored values are inverted: 1 means off and 0 means on. Each switch goes off and on again to
// check both directions, and reading with -1 as the fallback rules out a missing entry.
TEST_F(MainMenuExtrasTest, TheSoundSwitchesStoreTheirStateWithoutAClick) {
  OpenMenu();
  Tap("#SettingsButton");
  SoundManager& sound = *SoundManager::Find(engine());
  const int clicks = Clicks();

  mc().bfxToggle->Set(false);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kBfx, -1), 1);
  EXPECT_FALSE(Shown(sound.bfxSound)) << "music off";
  mc().bfxToggle->Set(true);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kBfx, -1), 0);
  EXPECT_TRUE(Shown(sound.bfxSound));

  mc().SfxToggle->Set(false);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kSfx, -1), 1);
  // The two switches act differently: music goes silent by hiding its object, while effects are
  // muted inside the sound manager.
  EXPECT_TRUE(sound.effectsMuted());
  mc().SfxToggle->Set(true);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kSfx, -1), 0);
  EXPECT_FALSE(sound.effectsMuted());
  EXPECT_EQ(Clicks(), clicks);
}

TEST_F(MainMenuExtrasTest, TheExitPanelShowsAnInterstitialAndGoesAfterItsCloseAnimation) {
  StartAdService();
  OpenMenu();
  ASSERT_TRUE(Tap("#ExitButton"));
  EXPECT_TRUE(Shown(mc().exitpanel));
  EXPECT_TRUE(mc().exitanim->GetComponent<PanelTween>()->isOpen());
  EXPECT_EQ(InterstitialsShown(), std::vector<AdPlacement>{AdPlacement::AppExit});
  // The ad is closed first because the game stands still under it, and the close delay measured
  // below would not run.
  CloseAd();

  ASSERT_TRUE(Tap("#ExitNo"));
  EXPECT_FALSE(mc().exitanim->GetComponent<PanelTween>()->isOpen());
  // The two waits enclose the 0.7 s delay: the panel is up at 0.65 s and gone at 0.75 s, while its
  // tween closes at once.
  Seconds(0.65);
  EXPECT_TRUE(Shown(mc().exitpanel)) << "up until 0.7 s after the close";
  Seconds(0.1);
  EXPECT_FALSE(Shown(mc().exitpanel));
  EXPECT_FALSE(engine().quitRequested());
}

// Without a service the panel must still open, with no ad and no error line, since a missing
// service is a normal state.
TEST_F(MainMenuExtrasTest, TheExitPanelOpensWithoutAnAdService) {
  OpenMenu();
  ASSERT_TRUE(Tap("#ExitButton"));
  EXPECT_TRUE(Shown(mc().exitpanel));
  EXPECT_TRUE(InterstitialsShown().empty());
  EXPECT_EQ(MenuErrorLines(), 0);
}

TEST_F(MainMenuExtrasTest, APanelOpenedAgainDuringTheCloseDelayStaysUp) {
  OpenMenu();
  Tap("#ExitButton");
  Tap("#ExitNo");
  Seconds(0.3);
  Tap("#ExitButton");
  // By now 1.3 s have passed since the first close, well beyond its 0.7 s delay.
  Seconds(1);
  EXPECT_TRUE(Shown(mc().exitpanel)) << "the earlier close does not hide the panel now open";
  EXPECT_TRUE(mc().exitanim->GetComponent<PanelTween>()->isOpen());

  // Cancelling the earlier hide must not block later ones, so closing the panel again has to hide
  // it after the usual delay.
  Tap("#ExitNo");
  Seconds(0.75);
  EXPECT_FALSE(Shown(mc().exitpanel));
}

// After the tap both the report and the quit have happened, so their order can no longer be seen
// from the test. The watcher counts the reports at the moment of quitting; 0 there would mean the
// report came too late.
TEST_F(MainMenuExtrasTest, ExitReportsBeforeTheApplicationQuits) {
  OpenMenu();
  auto& watcher = engine().CreateObject("QuitWatcher").AddComponent<QuitWatcher>();
  watcher.count = [this] { return EventCount("MainMenuEvents", "ButtonClick", "Quit"); };
  Tap("#ExitButton");
  ASSERT_TRUE(Tap("#ExitYes"));
  EXPECT_TRUE(engine().quitRequested());
  EXPECT_EQ(watcher.reportsAtQuit, 1);
}

}  // namespace
}  // namespace sp::testing
