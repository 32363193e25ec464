// Level selection: lock marks, star marks, choosing a level and loading the gameplay scene.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "content/catalogue.h"
#include "gameplay/game_manager.h"
#include "menu/main_menu_controller.h"
#include "menu_scene_fixture.h"
#include "state/best_time.h"

namespace sp::testing {
namespace {

using LevelSelectTest = MenuSceneTest;

// A stored "UnlockLevels" (none when empty) and the highest list index it opens.
struct UnlockCase {
  std::optional<int> stored;
  // A list index counted from 0, so 3 means that levels 1 to 4 are open.
  int lastOpen;
};

class LockMarks : public MenuSceneTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(LockMarks, OpenLevelsAreTappableAndTheRestShowTheirLock) {
  if (GetParam().stored) ProgressStore(engine()).WriteInt(keys::kUnlockLevels, *GetParam().stored);
  OpenMenu();
  MainMenuController& c = mc();
  for (std::size_t i = 0; i < c.levels.size(); ++i) {
    // The lock mark and the button state follow from the same comparison and must be opposite on
    // each tile. Child 0, the highlight, stays off because nothing has been chosen yet.
    const bool open = static_cast<int>(i) <= GetParam().lastOpen;
    EXPECT_FALSE(c.levels[i]->child(0)->activeSelf()) << "level " << i + 1 << " highlighted";
    EXPECT_EQ(c.levels[i]->child(5)->activeSelf(), !open) << "level " << i + 1;
    EXPECT_EQ(c.levels[i]->GetComponent<Button>()->interactable, open) << "level " << i + 1;
  }
}

// Index 17 is the last of the 18 tiles. A stored 40 must act like 17 and not reach past the list,
// and a missing entry opens level 1 alone.
INSTANTIATE_TEST_SUITE_P(Menu, LockMarks,
                         ::testing::Values(UnlockCase{std::nullopt, 0}, UnlockCase{3, 3},
                                           UnlockCase{16, 16}, UnlockCase{17, 17},
                                           UnlockCase{40, 17}));

// "StarLevel<level>" holding `stored`, and the number of that level's marks shown.
struct StarCase {
  int level;
  int stored;
  // Out-of-range star values give 0 marks here; they are not brought to the nearest valid count.
  int marks;
};

class StarMarks : public MenuSceneTest, public ::testing::WithParamInterface<StarCase> {};

TEST_P(StarMarks, ShowOneMarkPerStarOnTheirLevelOnly) {
  const StarCase& s = GetParam();
  ProgressStore(engine()).WriteInt(keys::StarLevel(s.level), s.stored);
  OpenMenu();
  MainMenuController& c = mc();
  // One list per star, each with an entry for every level. Two stars on level 5 therefore show
  // entry 4 of star1 and of star2, while entry 4 of star3 stays hidden.
  const std::vector<Ref<GameObject>>* marks[] = {&c.star1, &c.star2, &c.star3};
  for (int m = 0; m < 3; ++m) {
    ASSERT_EQ(marks[m]->size(), 18u);
    // All 18 levels are checked and not just the stored one, so a mark placed on a neighbouring
    // tile is caught.
    for (int n = 1; n <= 18; ++n) {
      const bool expected = n == s.level && m < s.marks;
      EXPECT_EQ((*marks[m])[static_cast<std::size_t>(n - 1)]->activeSelf(), expected)
          << "star " << m + 1 << " of level " << n;
    }
  }
}

// Times are stored in milliseconds: 83456 is 1 minute and 23.456 seconds, and 9001 shows the
// padding to 0:09.001. A stored 0 leaves the text empty, just like an absent entry.
TEST_F(MenuSceneTest, LevelTilesShowTheStoredBestTimes) {
  ProgressStore(engine()).WriteInt(keys::BestTimeLevel(2), 83456);
  ProgressStore(engine()).WriteInt(keys::BestTimeLevel(7), 0);  // nothing kept
  ProgressStore(engine()).WriteInt(keys::BestTimeLevel(18), 9001);
  OpenMenu();
  const std::vector<Ref<Text>>& shown = mc().bestTimes;
  ASSERT_EQ(shown.size(), 18u);
  for (int n = 1; n <= 18; ++n) {
    const std::string expected = n == 2 ? "1:23.456" : n == 18 ? "0:09.001" : "";
    EXPECT_EQ(shown[static_cast<std::size_t>(n - 1)]->text, expected) << "level " << n;
  }
}

// Each tile names its course, in the catalogue's order, beside its number.
TEST_F(MenuSceneTest, EveryLevelTileShowsItsCoursesTitle) {
  OpenMenu();
  const MainMenuController& c = mc();
  const std::vector<CourseInfo>& courses = ShippedCatalogue().courses.infos;
  // The loop uses one index for both lists, so their sizes have to match before it runs.
  ASSERT_EQ(c.levels.size(), courses.size());
  for (std::size_t i = 0; i < courses.size(); ++i) {
    const Text* title = nullptr;
    const Text* number = nullptr;
    // The texts are found by name, while the lock mark is read by position elsewhere. A child
    // inserted before index 5 would therefore break the lock display, which the last check in the
    // loop guards.
    for (const auto& child : c.levels[i]->children()) {
      if (child->name() == "CourseTitle") title = child->GetComponent<Text>();
      if (child->name() == "Number") number = child->GetComponent<Text>();
    }
    ASSERT_NE(title, nullptr) << "level " << i + 1;
    ASSERT_NE(number, nullptr) << "level " << i + 1;
    EXPECT_FALSE(courses[i].title.empty());
    EXPECT_EQ(title->text, courses[i].title) << "level " << i + 1;
    EXPECT_EQ(number->text, std::to_string(i + 1));
    EXPECT_TRUE(title->gameObject().activeSelf());
    EXPECT_EQ(c.levels[i]->child(5)->name(), "Lock") << "the lock marker keeps its place";
  }
}

// The values 4 and -1 lie outside one to three stars and show no mark at all. Level 19 has no
// tile, so its three stars must not appear anywhere.
INSTANTIATE_TEST_SUITE_P(Menu, StarMarks,
                         ::testing::Values(StarCase{5, 1, 1}, StarCase{5, 2, 2}, StarCase{5, 3, 3},
                                           StarCase{5, 4, 0}, StarCase{5, -1, 0}, StarCase{1, 3, 3},
                                           StarCase{18, 2, 2}, StarCase{19, 3, 0}));

// The second choice must replace the first everywhere: in the store, in lvnum and in the
// highlight.
TEST_F(LevelSelectTest, TappingLevelThreeThenSevenLeavesSevenChosenAndBuildsIt) {
  ProgressStore(engine()).WriteInt(keys::kUnlockLevels, 10);
  GameSession::Of(engine()).isMainMenu = false;
  OpenMenu();
  MainMenuController& c = mc();
  EXPECT_FALSE(Shown(c.selectbtn));
  const int clicks = Clicks();

  ASSERT_TRUE(Tap("#Level3"));
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kLevelNo, 0), 3);
  ASSERT_TRUE(Tap("#Level7"));
  EXPECT_EQ(Clicks(), clicks + 2);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kLevelNo, 0), 7);
  EXPECT_EQ(c.lvnum, 7);
  EXPECT_TRUE(Shown(c.selectbtn));
  for (std::size_t i = 0; i < c.levels.size(); ++i)
    EXPECT_EQ(c.levels[i]->child(0)->activeSelf(), i == 6) << "highlight of level " << i + 1;

  ASSERT_TRUE(Tap("#StartLevel"));
  EXPECT_TRUE(Logged("Level no 7"));
  // The two waits place the scene change between 3.5 and 3.6 s after the start control is tapped.
  Seconds(3.5);
  EXPECT_EQ(engine().activeSceneIndex(), kMenuScene);
  Seconds(0.1);
  ASSERT_EQ(engine().activeSceneName(), "CarParking");
  // Lets the new scene run a frame before its manager is read.
  Frames(1);
  auto* gm = engine().FindObjectOfType<GameManager>();
  ASSERT_NE(gm, nullptr);
  // The store keeps the level as the player sees it, counted from 1, while the gameplay scene uses
  // a list index: level 7 becomes 6.
  EXPECT_EQ(gm->levelNo, 6);
}

TEST_F(LevelSelectTest, LockedLevelRefusesTheTap) {
  GameSession::Of(engine()).isMainMenu = false;
  OpenMenu();
  EXPECT_FALSE(Tap("#Level2"));
  // Checks for the entry itself, as reading with a fallback of 0 could not tell a refused tap from
  // a stored 0.
  EXPECT_FALSE(ProgressStore(engine()).HasEntry(keys::kLevelNo));
  EXPECT_EQ(mc().lvnum, 0);
  EXPECT_TRUE(Tap("#Level1"));
  EXPECT_EQ(mc().lvnum, 1);
}

class LevelOutsideTheButtons : public MenuSceneTest, public ::testing::WithParamInterface<int> {};

TEST_P(LevelOutsideTheButtons, IsRefusedWithAnErrorLine) {
  // A valid earlier choice is stored first, so the test can see that a refused level does not
  // overwrite it.
  ProgressStore(engine()).WriteInt(keys::kLevelNo, 4);
  OpenMenu();
  MainMenuController& c = mc();
  const int clicks = Clicks();
  // Called directly because no tile carries such a number. A refusal leaves no trace other than
  // its error line: no click, no highlight and no start control.
  c.LevelSelect(GetParam());
  EXPECT_EQ(MenuErrorLines(), 1);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kLevelNo, 0), 4);
  EXPECT_EQ(c.lvnum, 0);
  EXPECT_FALSE(Shown(c.selectbtn));
  EXPECT_EQ(Clicks(), clicks);
  for (const Ref<GameObject>& level : c.levels) EXPECT_FALSE(level->child(0)->activeSelf());
}

// Levels are counted from 1 to 18, so 0 and 19 are the nearest values on either side.
INSTANTIATE_TEST_SUITE_P(Menu, LevelOutsideTheButtons, ::testing::Values(0, -2, 19, 1000));

TEST_F(LevelSelectTest, StartBeforeAnyLevelIsChosenDoesNothing) {
  GameSession::Of(engine()).isMainMenu = false;
  OpenMenu();
  MainMenuController& c = mc();
  c.Startlevel();
  EXPECT_FALSE(c.fadepanel->GetComponent<PanelTween>()->isOpen());
  // A load takes at most 3.6 s, so after five seconds one that had started would have changed the
  // scene.
  Seconds(5);
  EXPECT_EQ(engine().activeSceneIndex(), kMenuScene);
  EXPECT_FALSE(Shown(c.loading));
}

TEST_F(LevelSelectTest, LoadingWaitsScaledThenRealThenScaledTime) {
  StartAdService();
  GameSession::Of(engine()).isMainMenu = false;
  OpenMenu();
  MainMenuController& c = mc();
  auto* fade = c.fadepanel->GetComponent<PanelTween>();
  c.LevelSelect(1);
  c.Startlevel();
  EXPECT_TRUE(fade->isOpen());
  Seconds(0.3);
  EXPECT_FALSE(fade->isOpen());
  EXPECT_TRUE(Shown(c.loading));
  Seconds(0.3);
  EXPECT_EQ(InterstitialsShown(), std::vector<AdPlacement>{AdPlacement::Gameplay});
  CloseAd();

  // The 2 s wait runs on real time: a stopped clock does not hold it ...
  engine().timeScale = 0;
  Seconds(2);
  EXPECT_TRUE(fade->isOpen());
  // ... but the last wait is scaled again.
  Seconds(3);
  EXPECT_EQ(engine().activeSceneIndex(), kMenuScene);
  engine().timeScale = 1;
  Seconds(0.9);
  EXPECT_EQ(engine().activeSceneIndex(), kMenuScene);
  Seconds(0.1);
  EXPECT_EQ(engine().activeSceneIndex(), kGameplayScene);
}

// With `anim` set, leaving level selection closes the menu-button panels the way in opened.
class BackFromLevels : public MenuSceneTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BackFromLevels, ReachesTheShowroomInTwoSecondsAndTogglesOnlyWithAnim) {
  GameSession::Of(engine()).anim = GetParam();
  GameSession::Of(engine()).isMainMenu = false;
  ProgressStore(engine()).WriteInt(keys::kCarNo, 3);
  // The chosen car is also marked as bought, so the equip control shows it as selected and offers
  // no purchase.
  ProgressStore(engine()).WriteText(keys::kBought, "3");
  OpenMenu();
  MainMenuController& c = mc();
  const bool before = MenuButtonsOpen();
  // The start flips the buttons only with anim set, so their state before the move equals the
  // parameter. Going back flips them under the same condition, and they end closed in both cases.
  EXPECT_EQ(before, GetParam());
  const int clicks = Clicks();

  c.backFromLevelSelect();
  EXPECT_EQ(MenuButtonsOpen(), GetParam() ? !before : before);
  EXPECT_EQ(EventCount("LevelDesignEvents", "ButtonClick", "Back_LevelSelection"), 1);
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(EquipSprite(), "selected");

  // The fade is closed over the level screen by 1 s, and the showroom appears between 1.9 and 2 s,
  // in step with the fade opening again.
  Seconds(1);
  EXPECT_TRUE(c.fadepanel->GetComponent<PanelTween>()->isOpen());
  Seconds(0.9);
  EXPECT_FALSE(Shown(c.CarSelect));
  Seconds(0.1);
  EXPECT_TRUE(Shown(c.CarSelect));
  EXPECT_TRUE(Shown(c.cam));
  EXPECT_FALSE(Shown(c.levelSelect));
  EXPECT_FALSE(c.fadepanel->GetComponent<PanelTween>()->isOpen());
}

INSTANTIATE_TEST_SUITE_P(Menu, BackFromLevels, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Anim" : "NoAnim"; });

}  // namespace
}  // namespace sp::testing
