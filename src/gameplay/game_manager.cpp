#include "gameplay/game_manager.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "gameplay/replay_recorder.h"
#include "gameplay/ui_controller.h"
#include "platform/engine/inspector.h"
#include "platform/engine/log.h"
#include "services/ads_manager.h"
#include "services/analytics_events.h"
#include "state/game_session.h"
#include "state/progress_store.h"
#include "state/scene_ids.h"

namespace sp {
namespace {

constexpr const char* kStartedLog = "started : ";  // + the level index
constexpr const char* kLevelFailLog = "Level Fail";

}  // namespace

void GameManager::Awake() {
  // A pause or settings panel of the scene before may have left the clock stopped.
  engine().SetTimeScale(1);

  // The stored level number counts from 1; kept as read until it is checked below, so that the
  // lowest 32-bit value is never decremented.
  std::int64_t storedLevel = static_cast<std::int64_t>(levelNo) + 1;
  if (!isDebugging) {
    activeCar = ProgressStore(engine()).ReadInt(keys::kCarNo, 0);
    storedLevel = ProgressStore(engine()).ReadInt(keys::kLevelNo, 0);
  }

  if (playerCars.empty() || levels.empty()) {
    Log::Error("gameplay",
               "the gameplay scene has no car or no course templates; back to the menu");
    GameSession::Of(*this).anim = false;
    GameSession::Of(*this).isMainMenu = false;
    engine().LoadScene(kMenuScene);
    return;
  }
  if (activeCar < 0 || activeCar >= static_cast<int>(playerCars.size())) {
    // The free first car, which the player always owns: the showroom shows the same car for such
    // a number, and a car the player never bought is never driven.
    Log::Error("gameplay",
               "car number " + std::to_string(activeCar) + " does not exist; car 0 is used");
    activeCar = 0;
  }
  {
    const std::int64_t count = static_cast<std::int64_t>(levels.size());
    levelNo = static_cast<int>(std::clamp<std::int64_t>(storedLevel, 1, count) - 1);
    if (storedLevel < 1 || storedLevel > count) {
      Log::Error("gameplay", "level number " + std::to_string(storedLevel) +
                                 " does not exist; level " + std::to_string(levelNo + 1) +
                                 " is played");
      // The hints, the star entry and the next-level step read the stored number: they must
      // name the level being played, or its stars would go to an entry nothing reads.
      if (!isDebugging) ProgressStore(engine()).WriteInt(keys::kLevelNo, levelNo + 1);
    }
  }

  const Prefab& course = levels[static_cast<std::size_t>(levelNo)];
  const Prefab& car = playerCars[static_cast<std::size_t>(activeCar)];
  if (!course.valid() || !car.valid()) {
    // A course file that failed to load leaves an empty template: the level cannot be played, so
    // the player goes back to level selection instead of an empty world.
    Log::Error("gameplay", std::string("level ") + std::to_string(levelNo + 1) + " cannot start: " +
                               (course.valid() ? "car " + std::to_string(activeCar)
                                               : std::string("its course")) +
                               " did not load; back to level selection");
    GameSession::Of(*this).anim = false;
    GameSession::Of(*this).isMainMenu = false;
    engine().LoadScene(kMenuScene);
    return;
  }

  Vec3 spawnPosition;
  Quat spawnRotation;
  if (Transform* spawn = SpawnPos.get()) {
    const auto index = static_cast<std::size_t>(levelNo);
    if (index < courseSpawnPositions.size()) spawn->SetPosition(courseSpawnPositions[index]);
    if (index < courseSpawnRotations.size()) spawn->SetRotation(courseSpawnRotations[index]);
    if (index < courseFallHeights.size()) fallHeight = courseFallHeights[index];
    spawnPosition = spawn->position();
    spawnRotation = spawn->rotation();
  } else {
    Log::Error("gameplay", "GameManager.SpawnPos is not set; the car starts at the origin");
  }
  CurrentCar = &engine().Instantiate(car, spawnPosition, spawnRotation);
  {
    // Every run is recorded; a new best keeps it as the level's replay.
    ReplayRecorder& recorder = CurrentCar->AddComponent<ReplayRecorder>();
    Replay& header = recorder.replay;
    header.determinismVersion = kDeterminismVersion;
    header.levelNumber = static_cast<std::uint16_t>(levelNo + 1);
    header.carNumber = static_cast<std::uint16_t>(activeCar);
    if (const auto i = static_cast<std::size_t>(levelNo); i < courseHashes.size())
      header.courseHash = courseHashes[i];
    if (const auto i = static_cast<std::size_t>(activeCar); i < carHashes.size())
      header.carHash = carHashes[i];
    recorder.SetAsideStaleReplay(carHashes);
  }
  engine().Instantiate(course);

  UC = engine().FindObjectOfType<UIController>();
  if (UIController* uc = UC.get())
    uc->ChangeLevelNo(levelNo + 1);
  else
    Log::Error("gameplay", "the gameplay scene has no UIController");

  TrackEvent(engine(), events::kLevelProgression, events::kStarted, events::LevelValue(levelNo));
  Log::Info(kStartedLog + std::to_string(levelNo));
}

void GameManager::Start() {
  StartCoroutine(waitForKillBanner());
  StartCoroutine(waitForOrbit());
  // Each test on its own; the courses that show the prop say so in their files.
  for (int level : canLevels)
    if (levelNo == level) SetActive(can, true);
}

Routine GameManager::waitForKillBanner() {
  co_await Wait(1.0);
  if (AdsManager* ads = AdsManager::Get(engine())) ads->HIDE_BANNER();
}

Routine GameManager::waitForOrbit() {
  co_await WaitRealtime(0.1);
  if (VehicleCamera* cam = chaseCamera.get()) cam->keepOrbitOnReset = true;
  co_await WaitRealtime(1.0);
  if (VehicleCamera* cam = chaseCamera.get()) cam->allowOrbitInChase = true;
}

void GameManager::LevelComplete() {
  if (UIController* uc = UC.get()) uc->StartCoroutine(uc->LevelComplete());
}

void GameManager::LevelFail() {
  if (UIController* uc = UC.get()) uc->StartCoroutine(uc->LevelFail());
  Log::Info(kLevelFailLog);
}

void GameManager::disable() { SetActive(can, false); }

void GameManager::Inspect(FieldVisitor& v) {
  SP_FIELD(v, playerCars);
  SP_FIELD(v, CurrentCar);
  SP_FIELD(v, levels);
  SP_FIELD(v, levelNo);
  SP_FIELD(v, activeCar);
  SP_FIELD(v, UC);
  SP_FIELD(v, isDebugging);
  SP_FIELD(v, chaseCamera);
  SP_FIELD(v, can);
  SP_FIELD(v, SpawnPos);
  SP_FIELD(v, courseSpawnPositions);
  SP_FIELD(v, canLevels);
  SP_FIELD(v, fallHeight);
}

}  // namespace sp
