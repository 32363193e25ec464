/*
 * Hands chosen colliders straight to the finish trigger's handler instead of driving a car into
 * it, then checks the car, the HUD and the progress store. Time is run on afterwards because the
 * panel and the rewards are looked for seconds after the call, not within it.
 */
#include "gameplay/finish_line.h"

#include <gtest/gtest.h>

#include "gameplay_fixture.h"

namespace sp::testing {
namespace {

using FinishLineTest = GameplayTest;

FinishLine& TheFinish(Engine& engine) {
  auto* f = engine.FindObjectOfType<FinishLine>();
  SP_ASSERT(f != nullptr, "no finish");
  return *f;
}

TEST_F(FinishLineTest, PlayerColliderStopsInputSetsDragAndCompletes) {
  StartLevel(2);
  GameObject& car = *gm().CurrentCar.get();
  TheFinish(engine()).OnTriggerEnter(*Find("FrontCollider").GetComponent<BoxCollider>());
  EXPECT_FALSE(car.GetComponent<VehicleController>()->controlEnabled);
  EXPECT_EQ(car.GetComponent<Rigidbody>()->drag, 2.0f);
  EXPECT_EQ(ui().CurrentScreenName, "complete");
  Seconds(4.0);
  EXPECT_TRUE(Find("LevelCompletePanel").activeSelf());
}

TEST_F(FinishLineTest, NonPlayerObjectChangesNothing) {
  StartLevel(2);
  GameObject& prop = engine().CreateObject("LooseProp");
  // Gives the prop a body of its own, so there is a drag value that the finish could wrongly
  // change.
  prop.AddComponent<Rigidbody>();
  BoxCollider& box = prop.AddComponent<BoxCollider>();
  Frames(1);
  TheFinish(engine()).OnTriggerEnter(box);
  EXPECT_EQ(prop.GetComponent<Rigidbody>()->drag, 0.0f);
  EXPECT_TRUE(ui().CurrentScreenName.empty());
  EXPECT_TRUE(gm().CurrentCar->GetComponent<VehicleController>()->controlEnabled);
}

// Two colliders of one car enter three frames apart. With coins set to 0 and two levels unlocked
// beforehand, one result leaves 1000 coins and level 3 unlocked; a second payout would push the
// coins past 1000.
TEST_F(FinishLineTest, SeveralPlayerCollidersGiveOneResult) {
  ProgressStore(engine()).WriteInt(keys::kCoins, 0);
  ProgressStore(engine()).WriteInt(keys::kUnlockLevels, 2);
  StartLevel(3);
  TheFinish(engine()).OnTriggerEnter(*Find("FrontCollider").GetComponent<BoxCollider>());
  Frames(3);
  TheFinish(engine()).OnTriggerEnter(*Find("RearCollider").GetComponent<BoxCollider>());
  Seconds(6.0);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, 0), 1000);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kUnlockLevels, 0), 3);
  EXPECT_EQ(Events("Complete").size(), 1u);
}

}  // namespace
}  // namespace sp::testing
