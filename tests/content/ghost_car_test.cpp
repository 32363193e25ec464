// The ghost of a level's best run: it drives the kept replay step for step beside the player's
// car, touches nothing and trips no trigger, and the settings switch hides it.
#include "content/ghost_car.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/autopilot.h"
#include "content/catalogue.h"
#include "content/replay_check.h"
#include "content/scenes.h"
#include "gameplay/game_manager.h"
#include "gameplay/replay_recorder.h"
#include "gameplay/revive_manager.h"
#include "gameplay/ui_controller.h"
#include "platform/engine/data_folder.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/ui.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/progress_store.h"
#include "state/scene_ids.h"

namespace sp {
namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60.0;

class GhostCarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    std::string pattern = (fs::temp_directory_path() / "ghost-car-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A fresh launch on the data folder, in the gameplay scene of `level`.
  std::unique_ptr<Engine> Level(int level, int ghostSwitch = 1) {
    auto e = std::make_unique<Engine>();
    e->dataDirectory = dir_.string();
    RegisterGameScenes(*e, ShippedCataloguePtr());
    ProgressStore(*e).WriteInt(keys::kLevelNo, level);
    ProgressStore(*e).WriteInt(keys::kGhost, ghostSwitch);
    e->LoadSceneNow(kGameplayScene);
    e->RunFrameSeconds(kFrame);
    return e;
  }
  // The autopilot's run of `level`, kept as its best replay; the finish step.
  std::uint64_t KeepBestRun(int level) {
    auto e = Level(level);
    EXPECT_TRUE(SetAutopilot(*e, true, ShippedCatalogue().courses));
    const UIController* ui = e->FindObjectOfType<UIController>();
    for (int i = 0; i < 60 * 60 && !IsActive(ui->levelComplete); ++i) e->RunFrameSeconds(kFrame);
    EXPECT_TRUE(IsActive(ui->levelComplete));
    std::string error;
    const auto kept = ReadReplayFile(BestReplayPath(dir_.string(), level), error);
    EXPECT_TRUE(kept) << error;
    return kept ? kept->inputs.size() : 0;
  }
  static GhostCar& Ghost(Engine& e) { return *e.FindObjectOfType<GhostCar>(); }
  static GameObject& Car(Engine& e) { return *e.FindObjectOfType<GameManager>()->CurrentCar.get(); }
  fs::path dir_;
};

TEST_F(GhostCarTest, TheBestRunDrivesAheadOfAStandingCarAndTouchesNothing) {
  const std::uint64_t finish = KeepBestRun(1);
  ASSERT_GT(finish, 0u);
  auto e = Level(1);
  GameObject* ghost = Ghost(*e).ghost();
  ASSERT_NE(ghost, nullptr);
  EXPECT_TRUE(Ghost(*e).shown());
  // Shapes alone, every one see-through: nothing a contact, a trigger or a search for the car
  // could find.
  std::vector<MeshRenderer*> shapes;
  ghost->GetComponentsInChildren(shapes, true);
  EXPECT_FALSE(shapes.empty());
  for (const MeshRenderer* r : shapes) EXPECT_LT(r->material.color.a, 1.0f) << r->material.name;
  EXPECT_EQ(ghost->GetComponentInChildren<Rigidbody>(true), nullptr);
  EXPECT_EQ(ghost->GetComponentInChildren<BoxCollider>(true), nullptr);
  EXPECT_EQ(ghost->GetComponentInChildren<VehicleController>(true), nullptr);
  EXPECT_NE(ghost->tag, "Player");

  // The player's car waits at the start, where the ghost starts too: it is not pushed.
  const Vec3 start = Car(*e).transform().position();
  auto* vc = Car(*e).GetComponent<VehicleController>();
  const Vec3 ghostStart = ghost->transform().position();
  for (std::uint64_t i = 0; i < finish + 60; ++i) {
    vc->input = {};
    vc->input.brake = 1;
    e->RunFrameSeconds(kFrame);
  }
  EXPECT_LT((Car(*e).transform().position() - start).Magnitude(), 0.2f);
  EXPECT_GT((ghost->transform().position() - ghostStart).Magnitude(), 20.0f);
  // The ghost has crossed the finish and passed the checkpoints on the way; the run has not.
  const UIController* ui = e->FindObjectOfType<UIController>();
  EXPECT_FALSE(IsActive(ui->levelComplete));
  EXPECT_TRUE(IsActive(ui->controlsPanel));
  if (const auto* rm = e->FindObjectOfType<reviveManager>()) {
    EXPECT_EQ(rm->revivePosition.get(), nullptr);
  }
}

// Step for step: after as many fixed steps as the best run took, the ghost stands where that
// run's car crossed the finish, whatever the player's car does.
TEST_F(GhostCarTest, TheGhostStandsWhereTheBestRunStoodAfterAsManySteps) {
  const std::uint64_t finish = KeepBestRun(4);
  ASSERT_GT(finish, 0u);
  std::string error;
  const Replay best = *ReadReplayFile(BestReplayPath(dir_.string(), 4), error);
  ReplaySimulation alone(best, ShippedCataloguePtr());
  while (alone.step() < finish / 2) alone.Step();
  const Vec3 halfway = alone.car()->transform().position();

  auto e = Level(4);
  ASSERT_TRUE(SetAutopilot(*e, true, ShippedCatalogue().courses));
  // Frames of two steps and of none (a slow machine, a pause) leave the ghost on its steps.
  e->RunFrameSeconds(2 * kFrame);
  e->SetTimeScale(0);
  e->RunFrameSeconds(kFrame);
  e->SetTimeScale(1);
  while (e->fixedStepsSinceLevelLoad() < finish / 2) e->RunFrameSeconds(kFrame);
  ASSERT_EQ(e->fixedStepsSinceLevelLoad(), finish / 2);
  EXPECT_LT((Ghost(*e).ghost()->transform().position() - halfway).Magnitude(), 1e-4f);
}

TEST_F(GhostCarTest, TheSettingsSwitchHidesTheGhostAndIsKept) {
  ASSERT_GT(KeepBestRun(1), 0u);
  auto e = Level(1);
  GhostCar& ghost = Ghost(*e);
  ASSERT_NE(ghost.toggle.get(), nullptr);
  EXPECT_TRUE(ghost.toggle.get()->isOn);
  ghost.toggle.get()->Set(false);
  EXPECT_FALSE(ghost.shown());
  EXPECT_EQ(ProgressStore(*e).ReadInt(keys::kGhost, 1), 0);
  ghost.toggle.get()->Set(true);
  EXPECT_TRUE(ghost.shown());

  auto off = Level(1, 0);
  EXPECT_FALSE(Ghost(*off).shown());
  EXPECT_FALSE(Ghost(*off).toggle.get()->isOn);
}

// No ghost without a best run to show: none kept, or one of another version of the car.
TEST_F(GhostCarTest, NoGhostWithoutAMatchingBestRun) {
  {
    auto e = Level(2);
    EXPECT_EQ(Ghost(*e).ghost(), nullptr);
  }
  ASSERT_GT(KeepBestRun(2), 0u);
  std::string error;
  Replay other = *ReadReplayFile(BestReplayPath(dir_.string(), 2), error);
  other.carHash ^= 1;
  ASSERT_EQ(WriteDataFileAtomically(BestReplayPath(dir_.string(), 2), EncodeReplay(other)), "");
  auto e = Level(2);
  EXPECT_EQ(Ghost(*e).ghost(), nullptr);
}

}  // namespace
}  // namespace sp
