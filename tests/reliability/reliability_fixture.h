#pragma once

// Shared by the reliability tests: drive the real game in a persistent data folder one durable
// step at a time, and read back what the store holds on disk.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/runner/game_host.h"
#include "platform/engine/prefs.h"

namespace sp::test {

// Runs the game `seconds` at 60 frames a second.
void RunSeconds(GameHost& host, double seconds);

// The reward amounts of the shipped calendar, day 1 first.
std::vector<std::int32_t> CalendarAmounts();

// What the store holds on disk, read the way the game reads it at start-up.
PrefsMap ReadStoreOnDisk(const std::filesystem::path& dataDir);
// "ok" when SQLite's integrity check passes, else its report.
std::string IntegrityCheck(const std::filesystem::path& dataDir);

std::int32_t IntEntry(const PrefsMap& store, const std::string& key);

// One step of play whose writes land in one frame: completing the next level (levels in order
// from 1) or claiming the next daily reward (one a day, within one week of the calendar).
enum class StepKind { CompleteLevel, ClaimDaily };
struct PlayProgress {
  int levels = 0;  // levels completed, 1..levels, each once
  int claims = 0;  // daily rewards claimed, days 1..claims
};
// The progress a store shows, or the reason it is not one the game could have written by these
// steps: stars, unlocks, calendar marks and coins must agree.
std::optional<PlayProgress> CheckConsistent(const PrefsMap& store,
                                            const std::vector<std::int32_t>& amounts,
                                            std::string& why);

// Plays one step in a fresh game on `dataDir` and makes it durable. Gives an empty text, or what
// went wrong.
std::string PlayStep(const std::filesystem::path& dataDir, StepKind kind,
                     const PlayProgress& before);

// The step that follows `p` in the run the tests drive: a claim before every third level.
std::optional<StepKind> NextStep(const PlayProgress& p);

}  // namespace sp::test
