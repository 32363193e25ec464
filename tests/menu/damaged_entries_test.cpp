// Damaged or edited entries of the store, read by the real menu and gameplay scenes: both scenes
// agree on what they show and play, every reader stays inside its lists, and each repair is
// reported once.
#include <gtest/gtest.h>

#include <climits>

#include "app/runner/game_host.h"
#include "gameplay/game_manager.h"
#include "menu/main_menu_controller.h"
#include "platform/engine/log.h"
#include "state/progress_store.h"

namespace sp::test {
namespace {

int ErrorLinesAbout(const std::string& word) {
  int n = 0;
  for (const LogLine& line : Log::Lines())
    n += line.level == LogLevel::Error && line.text.find(word) != std::string::npos;
  return n;
}

struct Damaged {
  const char* name;
  const char* key;
  std::int32_t value;
  const char* reported;  // words of the error line that reports the repair
  int menuReports, gameReports;
  int menuCar, menuUnlocked, playedCar, playedLevel;
};

class DamagedEntryTest : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedEntryTest, MenuAndGameplayAgreeAndSayOnce) {
  const Damaged& d = GetParam();
  Log::SetEcho(false);
  RunnerOptions options;
  options.scene = 1;
  std::string error;
  auto host = GameHost::Create(options, error);
  ASSERT_NE(host, nullptr) << error;
  Engine& engine = host->engine();
  engine.prefs().SetInt(d.key, d.value);
  Log::Clear();
  host->RunFrame();
  // The first entry of a launch waits under its splash overlay for a tap.
  engine.FindByName("#TapToStart")->GetComponent<Button>()->Click();
  for (int i = 0; i < 30; ++i) host->RunFrame();
  auto* menu = engine.FindObjectOfType<MainMenuController>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->currentCar, d.menuCar);
  EXPECT_EQ(menu->unlockLevels, d.menuUnlocked);
  // Level 1 is always open.
  ASSERT_FALSE(menu->levels.empty());
  EXPECT_TRUE(menu->levels[0]->GetComponent<Button>()->interactable);
  EXPECT_EQ(ErrorLinesAbout(d.reported), d.menuReports) << "the menu's report";

  Log::Clear();
  engine.LoadScene(2);
  for (int i = 0; i < 30; ++i) host->RunFrame();
  ASSERT_EQ(engine.activeSceneIndex(), 2);
  auto* gm = engine.FindObjectOfType<GameManager>();
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->activeCar, d.playedCar) << "the car the showroom shows is the car driven";
  EXPECT_EQ(gm->levelNo, d.playedLevel);
  EXPECT_EQ(ErrorLinesAbout(d.reported), d.gameReports) << "the gameplay scene's report";
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DamagedEntryTest,
    ::testing::Values(
        Damaged{"CarBeyondTheShowroom", "CarNo", 99, "car number", 1, 1, 0, 0, 0, 0},
        Damaged{"NegativeCar", "CarNo", -1, "car number", 1, 1, 0, 0, 0, 0},
        Damaged{"NegativeUnlocks", "UnlockLevels", -5, "UnlockLevels", 1, 0, 0, 0, 0, 0},
        Damaged{"LowestUnlocks", "UnlockLevels", INT_MIN, "UnlockLevels", 1, 0, 0, 0, 0, 0},
        Damaged{"LowestLevel", "LevelNo", INT_MIN, "level number", 0, 1, 0, 0, 0, 0},
        Damaged{"HighestLevel", "LevelNo", INT_MAX, "level number", 0, 1, 0, 0, 0, 17}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sp::test
