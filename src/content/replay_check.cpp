/*
 * Decides whether a recorded run can be played on the present content, and plays it in an engine
 * of its own. The constructor prepares the session and the store, loads the gameplay scene and
 * hands the replay to the car's recorder. After that each Step feeds in the events that are due
 * and runs one frame, until done() holds. Callers check ReplayMismatch first, since the simulation
 * does not check the replay again.
 */
#include "content/replay_check.h"

#include "content/catalogue.h"
#include "content/scenes.h"
#include "gameplay/car_recovery.h"
#include "gameplay/finish_line.h"
#include "gameplay/game_manager.h"
#include "gameplay/replay_recorder.h"
#include "gameplay/run_display.h"
#include "gameplay/ui_controller.h"
#include "platform/ads/ad_network.h"
#include "platform/engine/log.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_effects.h"
#include "platform/vehicle/vehicle_sound.h"
#include "platform/vehicle/vehicle_touch_controls.h"
#include "state/best_time.h"
#include "state/game_session.h"
#include "state/progress_store.h"
#include "state/scene_ids.h"

namespace sp {
namespace {

// One frame lasts a sixtieth of a second, the length of one fixed step, so step() grows by one
// with each frame.
constexpr Ticks kFrame = kTicksPerSecond / 60;
// After the finish the completion panel comes 4 s later; a run whose panel has not shown by
// then (a hazard's failure while coasting) did not complete.
constexpr std::uint64_t kCompletionSteps = 5 * 60;

// Switches off every component of type T: the replayed run is watched by nobody.
template <class T>
void SwitchOff(const Engine& e) {
  for (T* c : e.FindObjectsOfType<T>(true)) c->SetEnabled(false);
}

// Padded to 16 digits so that two hashes line up in a message: 255 becomes 00000000000000ff.
std::string Hex(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

}  // namespace

// Returns the first reason found. The range checks must stay ahead of the hash checks, which index
// the catalogue with the same numbers.
std::string ReplayMismatch(const Replay& replay, const Catalogue& catalogue) {
  if (replay.determinismVersion != kDeterminismVersion)
    return "the replay was recorded by a build of determinism version " +
           std::to_string(replay.determinismVersion) + ", this build is version " +
           std::to_string(kDeterminismVersion) + ": its drive cannot be played again here";
  // Levels count from 1 and cars from 0: with 10 levels, level 10 is valid and is infos[9], while
  // with 10 cars the last is car 9.
  if (replay.levelNumber < 1 || replay.levelNumber > catalogue.courses.infos.size())
    return "the replay is of level " + std::to_string(replay.levelNumber) + ", the game has " +
           std::to_string(catalogue.courses.infos.size()) + " levels";
  if (replay.carNumber >= catalogue.cars.size())
    return "the replay is driven with car " + std::to_string(replay.carNumber) + ", the game has " +
           std::to_string(catalogue.cars.size()) + " cars";
  const CourseInfo& course = catalogue.courses.infos[replay.levelNumber - 1u];
  if (replay.courseHash != course.contentHash)
    return "the replay was recorded on another version of level " +
           std::to_string(replay.levelNumber) + " (course " + Hex(replay.courseHash) + ", " +
           course.file + " is " + Hex(course.contentHash) + ")";
  const CarData& car = catalogue.cars[replay.carNumber];
  if (replay.carHash != car.contentHash)
    return "the replay was recorded with another version of car " +
           std::to_string(replay.carNumber) + " \"" + car.name + "\" (car " + Hex(replay.carHash) +
           ", now " + Hex(car.contentHash) + ")";
  return {};
}

ReplaySimulation::ReplaySimulation(const Replay& replay, std::shared_ptr<const Catalogue> catalogue,
                                   ReplayView view)
    : replay_(replay), catalogue_(std::move(catalogue)), engine_(std::make_unique<Engine>()) {
  const LogQuiet quiet;
  Engine& e = *engine_;
  GameSession::Of(e).replaySimulation = true;
  AdNetwork::Of(e).settings.fill = AdNetworkSettings::Fill::Never;
  RegisterGameScenes(e, catalogue_);
  // The store is how the replay's level and car reach the scene, so both are written before it
  // loads.
  ProgressStore(e).WriteInt(keys::kLevelNo, replay_.levelNumber);
  ProgressStore(e).WriteInt(keys::kCarNo, replay_.carNumber);
  e.LoadSceneNow(kGameplayScene);
  if (const GameManager* gm = e.FindObjectOfType<GameManager>()) car_ = gm->CurrentCar;
  if (GameObject* car = car_.get()) recorder_ = car->GetComponent<ReplayRecorder>();
  ui_ = e.FindObjectOfType<UIController>();
  // What only shows or sounds the run changes nothing of it and costs a fifteenth of a replayed
  // step: the chase and end cameras, the HUD's run texts, the car's sound and effects, and the
  // on-screen controls (the replay drives the car). The rules, the car and the course run on.
  if (view != ReplayView::kAll) {
    SwitchOff<RunDisplay>(e);
    SwitchOff<VehicleSound>(e);
    SwitchOff<VehicleTouchControls>(e);
  }
  if (view == ReplayView::kNone) {
    SwitchOff<VehicleCamera>(e);
    SwitchOff<finishCamera>(e);
    SwitchOff<VehicleEffects>(e);
  }
  // The recorder keeps a pointer to the caller's replay, not a copy. Without a recorder there is
  // nothing to drive the car, so the run counts as done from the start and Step runs nothing.
  if (ReplayRecorder* r = recorder_.get())
    r->playback = &replay_;
  else
    stopped_ = true;
}

// Members go in reverse order of declaration: the Refs first, then the engine, then this object's
// share of the catalogue its scenes were registered with.
ReplaySimulation::~ReplaySimulation() = default;

GameObject* ReplaySimulation::car() const { return car_.get(); }

std::uint64_t ReplaySimulation::step() const { return engine_->fixedStepsSinceLevelLoad(); }

// 0 means not finished. While events are still to come a finish does not count, because the
// recorded run went on after it with a revive or a put-back.
std::uint64_t ReplaySimulation::finishStep() const {
  const ReplayRecorder* r = recorder_.get();
  return r != nullptr && nextEvent_ == replay_.events.size() ? r->finishStep() : 0;
}

std::int32_t ReplaySimulation::finishMillis() const { return StepsToMillis(finishStep()); }

bool ReplaySimulation::finished() const {
  if (finishStep() == 0) return false;
  const UIController* ui = ui_.get();
  return ui != nullptr && IsActive(ui->levelComplete);
}

// A finish extends the run past its recorded inputs, so that the completion panel has time to
// show. With a finish at step 1800 the run ends when the panel appears, or at step 2100 without
// it. With no finish it ends once the inputs are used up.
bool ReplaySimulation::done() const {
  if (stopped_ || finished()) return true;
  const std::uint64_t finish = finishStep();
  if (finish != 0) return step() >= finish + kCompletionSteps;
  return step() >= replay_.inputs.size();
}

bool ReplaySimulation::Step() {
  if (done()) return false;
  const LogQuiet quiet;
  // The step that the coming frame will run. An event of step 1 is therefore given on the first
  // call, while step() is still 0.
  const std::uint64_t next = step() + 1;
  Engine& e = *engine_;
  for (; nextEvent_ < replay_.events.size() && replay_.events[nextEvent_].step <= next;
       ++nextEvent_) {
    const ReplayEvent& event = replay_.events[nextEvent_];
    // The component is looked up when the event takes effect, which for a queued one is during the
    // frame; if it is not found, the event does nothing.
    auto apply = [&e, kind = event.kind] {
      if (kind == ReplayEventKind::Revive) {
        if (UIController* ui = e.FindObjectOfType<UIController>()) ui->Revive();
      } else if (CarRecovery* recovery = e.FindObjectOfType<CarRecovery>()) {
        recovery->PutBack();
      }
    };
    if (event.betweenFrames)
      apply();
    else
      e.QueueInput(apply);
  }
  e.RunFrame(kFrame);
  return true;
}

}  // namespace sp
