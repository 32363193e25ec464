#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sp {

// What the car is given in one fixed step, at the precision a replay keeps (and the car is
// driven with while a run is recorded, so the replay is exact): throttle and brake 0..255,
// steering -127..127, the handbrake and the gear.
struct ReplayInput {
  std::uint8_t throttle = 0;
  std::uint8_t brake = 0;
  std::int8_t steer = 0;
  bool handbrake = false;
  bool reverse = false;
  bool operator==(const ReplayInput&) const = default;
};

// A revive (the failure panel's control) and a reset (`CarRecovery.ResetCar`).
enum class ReplayEventKind : std::uint8_t { Revive = 1, Reset = 2 };

// Something done to the car between two fixed steps: before the inputs of `step` are used.
struct ReplayEvent {
  std::uint32_t step = 0;
  ReplayEventKind kind = ReplayEventKind::Revive;
  // Given between two frames (a headless script's command) rather than in the input phase of
  // the frame that runs `step` (a tap): the game's timed waits it starts begin a frame earlier.
  bool betweenFrames = false;
  bool operator==(const ReplayEvent&) const = default;
};

// One finished run: the inputs of each fixed step from the scene's load to the step that crossed
// the finish, with what is needed to check it (docs/REPLAYS.md).
struct Replay {
  std::uint32_t determinismVersion = 0;
  std::uint16_t levelNumber = 0;    // counts from 1
  std::uint16_t carNumber = 0;      // the showroom index
  std::uint64_t courseHash = 0;     // of the course file's bytes
  std::uint64_t carHash = 0;        // of the car's entry in the cars file
  std::int32_t finishMillis = 0;    // the run clock at the finish
  std::vector<ReplayInput> inputs;  // one per fixed step; the last one crossed the finish
  std::vector<ReplayEvent> events;  // in step order
  bool operator==(const Replay&) const = default;
};

// The format written: its inputs arithmetic-coded. Files of format 1 (runs of equal steps), kept by
// earlier builds, are still read.
inline constexpr std::uint16_t kReplayFormatVersion = 2;
inline constexpr std::uint16_t kReplayRunsFormatVersion = 1;
// Raise when a change to the physics, the cars' handling model or the rules of a run makes a
// recorded drive end differently (with the golden pose hash of the physics tests): replays of
// other versions are then refused instead of giving wrong results.
// 2: the wheels' suspension rays meet boxes directly, not by the general shape search.
inline constexpr std::uint32_t kDeterminismVersion = 2;
// Longest run a replay holds: an hour of fixed steps.
inline constexpr std::uint32_t kReplayMaxSteps = 60 * 60 * 60;
inline constexpr std::uint32_t kReplayMaxEvents = 10000;

std::string EncodeReplay(const Replay& replay);
// The replay, or nullopt with `error` set to one line saying what is wrong with the bytes.
std::optional<Replay> DecodeReplay(std::string_view bytes, std::string& error);

// FNV-1a, 64 bits: the content hash of a course's file bytes or of a car's entry.
std::uint64_t ContentHash(std::string_view bytes);

}  // namespace sp
