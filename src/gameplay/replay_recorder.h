#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/replay.h"
#include "platform/engine/component.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sp {

// The replay's precision: what a recorded run's car is driven with, so the live run and its
// replay are one and the same drive.
ReplayInput QuantizeInput(const VehicleInput& in);
VehicleInput ToVehicleInput(const ReplayInput& in);

// Where the best run of a level is kept in the data folder ("best-level3.replay"), and the name
// a replay of a course that has changed since is moved aside under (with a timestamp).
std::filesystem::path BestReplayPath(const std::string& dataDirectory, int levelNumber);
std::filesystem::path SetAsideReplayPrefix(const std::string& dataDirectory, int levelNumber);

// The largest file taken for a replay: far more than an hour of the most varied driving.
inline constexpr std::size_t kMaxReplayFileBytes = 16u << 20;

// Reads and decodes a replay file; nullopt with `error` set to one line.
std::optional<Replay> ReadReplayFile(const std::filesystem::path& path, std::string& error);

// Records the run of the gameplay scene on its car: the input the car is given in each fixed
// step, at the replay's precision (the car is driven with exactly that), and the revives and
// resets between steps. With `playback` set it drives the car with a replay's inputs instead
// (a replay being checked or watched) and records those.
class ReplayRecorder final : public Component {
  SP_COMPONENT(ReplayRecorder)

 public:
  Replay replay;                     // the header is filled by the game manager
  const Replay* playback = nullptr;  // not owned

  // A revive or reset: it applies before the inputs of the next fixed step.
  void AddEvent(ReplayEventKind kind);
  // The car crossed the finish in the fixed step just run (the completion sequence starts).
  void MarkFinish();
  [[nodiscard]] std::uint64_t finishStep() const { return finishStep_; }
  [[nodiscard]] std::int32_t finishMillis() const { return finishMillis_; }
  // The run up to its finish, or an empty replay (no inputs) when it has not finished.
  [[nodiscard]] Replay FinishedRun() const;
  // Keeps the finished run as the level's best replay in the data folder.
  void SaveBest();
  // A kept replay of this level recorded on another version of the course, of its car (by car
  // number) or of the game's physics is moved aside (the best time stays): it no longer shows
  // how that time was driven.
  void SetAsideStaleReplay(const std::vector<std::uint64_t>& carHashes);

  void Awake() override;
  void OnDestroy() override;

 private:
  void Drive(VehicleInput& in);
  std::uint64_t finishStep_ = 0;
  std::int32_t finishMillis_ = 0;
};

}  // namespace sp
