/*
 * Rounds the car's input in each fixed step, drives the car with the rounded values and stores
 * those same values, so a saved run can be fed back through the same path. Awake hooks Drive into
 * the vehicle controller; AddEvent and MarkFinish note revives, resets and the finish step between
 * drives; FinishedRun cuts the record at that step, and SaveBest writes the result. Steps count
 * from 1, so step n lives at inputs[n - 1]. SetAsideStaleReplay checks the file at the path
 * SaveBest writes to.
 */
#include "gameplay/replay_recorder.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/engine/data_folder.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "state/best_time.h"

namespace sp {
namespace {

constexpr const char* kTag = "replay";

std::uint8_t Level255(float v) {
  // std::clamp lets NaN through and lround has no defined result for it, so anything non-finite,
  // infinity included, becomes 0. Otherwise 0.5 gives 127.5, which rounds to 128.
  if (!std::isfinite(v)) return 0;
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

ReplayInput QuantizeInput(const VehicleInput& in) {
  ReplayInput q;
  q.throttle = Level255(in.throttle);
  q.brake = Level255(in.brake);
  const float steer = std::isfinite(in.steer) ? std::clamp(in.steer, -1.0f, 1.0f) : 0.0f;
  // Scaling by 127 keeps both sides symmetric: -1 and 1 become -127 and 127 and come back exactly,
  // and -128 is not produced.
  q.steer = static_cast<std::int8_t>(std::lround(steer * 127.0f));
  q.handbrake = in.handbrake;
  q.reverse = in.reverse;
  return q;
}

VehicleInput ToVehicleInput(const ReplayInput& in) {
  VehicleInput v;
  v.throttle = static_cast<float>(in.throttle) / 255.0f;
  v.brake = static_cast<float>(in.brake) / 255.0f;
  v.steer = static_cast<float>(in.steer) / 127.0f;
  v.handbrake = in.handbrake;
  v.reverse = in.reverse;
  return v;
}

std::filesystem::path BestReplayPath(const std::string& dataDirectory, int levelNumber) {
  return std::filesystem::path(dataDirectory) /
         ("best-level" + std::to_string(levelNumber) + ".replay");
}

std::filesystem::path SetAsideReplayPrefix(const std::string& dataDirectory, int levelNumber) {
  return std::filesystem::path(dataDirectory) /
         ("best-level" + std::to_string(levelNumber) + ".replay.outdated-");
}

std::optional<Replay> ReadReplayFile(const std::filesystem::path& path, std::string& error) {
  const std::optional<std::string> bytes = ReadDataFile(path, kMaxReplayFileBytes, error);
  if (!bytes) return std::nullopt;
  std::optional<Replay> replay = DecodeReplay(*bytes, error);
  // Only a decoding error gets the path put before it here; a read error is passed on as
  // ReadDataFile worded it.
  if (!replay) error = path.string() + ": " + error;
  return replay;
}

void ReplayRecorder::Awake() {
  if (auto* car = gameObject().GetComponent<VehicleController>())
    car->fixedInputHook = [this](VehicleInput& in) { Drive(in); };
}

void ReplayRecorder::OnDestroy() {
  // The hook holds a bare pointer to this recorder, so it must be cleared before the recorder is
  // gone.
  if (auto* car = gameObject().GetComponent<VehicleController>()) car->fixedInputHook = nullptr;
}

void ReplayRecorder::Drive(VehicleInput& in) {
  const std::uint64_t step = engine().fixedStepsSinceLevelLoad();
  ReplayInput q;
  if (playback != nullptr) {
    // During playback the incoming input is ignored; at step 0 or past the last recorded step the
    // car gets a default ReplayInput.
    if (step >= 1 && step <= playback->inputs.size())
      q = playback->inputs[static_cast<std::size_t>(step - 1)];
  } else {
    q = QuantizeInput(in);
  }
  in = ToVehicleInput(q);
  // The car has already been given its input above, so steps outside the range are driven but not
  // recorded. Step 0 must stop here, since step - 1 would wrap around.
  if (step == 0 || step > kReplayMaxSteps) return;
  // Steps in which the car was not driven (none in a normal run) were given nothing.
  if (replay.inputs.size() < step) replay.inputs.resize(static_cast<std::size_t>(step));
  replay.inputs[static_cast<std::size_t>(step - 1)] = q;
}

void ReplayRecorder::AddEvent(ReplayEventKind kind) {
  const std::uint64_t next = engine().fixedStepsSinceLevelLoad() + 1;
  // A revive starts a fresh run: a finish crossed before it belongs to the failed one.
  if (kind == ReplayEventKind::Revive) finishStep_ = 0;
  // Beyond either limit the event is dropped without a message, though a revive has already
  // cleared the finish by then.
  if (next > kReplayMaxSteps || replay.events.size() >= kReplayMaxEvents) return;
  replay.events.push_back({static_cast<std::uint32_t>(next), kind, !engine().inFrame()});
}

void ReplayRecorder::MarkFinish() {
  finishStep_ = engine().fixedStepsSinceLevelLoad();
  finishMillis_ = StepsToMillis(finishStep_);
}

Replay ReplayRecorder::FinishedRun() const {
  // The copy is made for its header. Returning early leaves the inputs empty, which SaveBest reads
  // as nothing to save.
  Replay run = replay;
  run.inputs.clear();
  run.events.clear();
  if (finishStep_ == 0 || finishStep_ > kReplayMaxSteps || finishMillis_ <= 0) return run;
  run.finishMillis = finishMillis_;
  run.inputs = replay.inputs;
  // Drops what was driven after the finish. With a finish at step 1800, an event added right after
  // it carries step 1801 and is left out below.
  run.inputs.resize(static_cast<std::size_t>(finishStep_));
  for (const ReplayEvent& e : replay.events)
    if (e.step <= finishStep_) run.events.push_back(e);
  return run;
}

void ReplayRecorder::SaveBest() {
  if (engine().dataDirectory.empty() || playback != nullptr) return;
  const Replay run = FinishedRun();
  if (run.inputs.empty()) return;
  const std::filesystem::path path = BestReplayPath(engine().dataDirectory, run.levelNumber);
  if (const std::string error = WriteDataFileAtomically(path, EncodeReplay(run)); !error.empty())
    Log::Error(kTag, error + "; the best run is not kept as a replay");
}

// The header of replay must be filled before this call: its levelNumber picks the file and its
// courseHash is compared with the kept one.
void ReplayRecorder::SetAsideStaleReplay(const std::vector<std::uint64_t>& carHashes) {
  if (engine().dataDirectory.empty() || playback != nullptr) return;
  const std::filesystem::path path = BestReplayPath(engine().dataDirectory, replay.levelNumber);
  std::error_code ec;
  // symlink_status looks at a link itself, so a dangling link still counts as present and goes on
  // to the read. A status that cannot be obtained counts as absent.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return;
  std::string error;
  const std::optional<Replay> kept = ReadReplayFile(path, error);
  // A damaged file is reported and left where it is: a new best replaces it.
  if (!kept) {
    Log::Error(kTag, error);
    return;
  }
  // carNumber comes from the file, so it is checked against the list before indexing; a number
  // beyond the list counts as a different car.
  const bool sameCar =
      kept->carNumber < carHashes.size() && carHashes[kept->carNumber] == kept->carHash;
  if (kept->courseHash == replay.courseHash && kept->levelNumber == replay.levelNumber &&
      kept->determinismVersion == kDeterminismVersion && sameCar)
    return;
  const auto aside = MoveDataFileAside(
      path, SetAsideReplayPrefix(engine().dataDirectory, replay.levelNumber), error);
  if (!aside)
    Log::Error(kTag, error);
  else
    Log::Info(kTag, path.string() +
                        " was recorded on another version of the course, car or game; kept as " +
                        aside->string() + ", the best time stays");
}

}  // namespace sp
