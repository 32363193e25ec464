#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "gameplay/replay.h"

namespace sp {

struct Catalogue;

// What a check of a replay found.
enum class ReplayVerdict {
  kReproduced = 0,  // the inputs drive to the recorded finish at the recorded time
  kRefused = 1,     // they do not, or the replay is for another course, car or build
  kUnreadable = 2,  // the file cannot be read or is not a replay
};

struct ReplayCheck {
  ReplayVerdict verdict = ReplayVerdict::kUnreadable;
  std::string line;  // the finish time when reproduced, else the one-line reason
};

// Plays the replay again on `catalogue` and compares its finish with the recorded one.
ReplayCheck CheckReplay(const Replay& replay, std::shared_ptr<const Catalogue> catalogue);
// The same for the bytes of a replay file.
ReplayCheck CheckReplayBytes(std::string_view bytes, std::shared_ptr<const Catalogue> catalogue);

// `stuntpark-sim --verify-replay FILE`: reads the game's content and the file, checks it, prints
// the finish time (to `out`) or the reason (to `err`), and gives the exit status (the verdict).
int VerifyReplayFile(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace sp
