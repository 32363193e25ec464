#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/vehicle/vehicle_camera.h"

namespace sp {

class UIController;

// The life of the gameplay scene: spawns the equipped car and the chosen course when the scene
// loads, labels the HUD, reports the start, and routes the two endings (finish, hazard) to the
// HUD controller's result sequences.
class GameManager final : public Component {
  SP_COMPONENT(GameManager)

 public:
  std::vector<Prefab> playerCars;  // by car number, in showroom order
  Ref<GameObject> CurrentCar;
  std::vector<Prefab> levels;  // by level index (level number - 1)
  int levelNo = 0;
  int activeCar = 0;
  Ref<UIController> UC;
  bool isDebugging = false;
  Ref<VehicleCamera> chaseCamera;
  Ref<GameObject> can;
  Ref<Transform> SpawnPos;
  // Scene data: where each course wants the car, by level index. When the chosen level has an
  // entry, SpawnPos is moved there before the car is spawned; otherwise SpawnPos stays where the
  // scene put it.
  std::vector<Vec3> courseSpawnPositions;
  std::vector<Quat> courseSpawnRotations;
  // Scene data: each course's and each car's content hash, by level index and car number, which
  // a recorded run names them by.
  std::vector<std::uint64_t> courseHashes;
  std::vector<std::uint64_t> carHashes;
  // Scene data: the level indices whose course shows `can` at the start.
  std::vector<int> canLevels;
  // Scene data: below this world height, by level index, the car has left the course (a course
  // names its own or the lowest road surface is used). `fallHeight` is the one of this run.
  std::vector<float> courseFallHeights;
  float fallHeight = -1e9f;

  void LevelComplete();
  void LevelFail();
  void disable();

  void Awake() override;
  void Start() override;
  void Inspect(FieldVisitor& v) override;

 private:
  Routine waitForKillBanner();
  Routine waitForOrbit();
};

}  // namespace sp
