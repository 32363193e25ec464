/*
 * Plays the game step by step on a data folder and checks the store that each step leaves.
 * NextStep picks a step from the progress so far, PlayStep carries it out in a freshly launched
 * game, and ReadStoreOnDisk with CheckConsistent turns the file back into progress for the next
 * round. The progress passed to PlayStep must match the folder, since the level to play and the
 * game's clock are both worked out from it. Steps report failure as text, and an empty string
 * means success.
 */
#include "reliability/reliability_fixture.h"

#include <sqlite3.h>

#include "gameplay/game_manager.h"
#include "menu/daily_rewards.h"
#include "menu/daily_rewards_interface.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/sqlite_prefs_backend.h"
#include "platform/engine/ui.h"
#include "state/progress_store.h"

namespace sp::test {
namespace {

// These bound both what NextStep will ask for and what CheckConsistent accepts.
constexpr int kLevels = 18;
constexpr int kDays = 7;
// The first claim happens on the runner's default day; each later one 25 hours after the one
// before, which is always one whole day on the calendar's clock.
constexpr std::int64_t kClaimGapMicros = 25LL * 3600 * 1'000'000;

// The clock follows from the progress, not from real time: after 2 claims the game starts 50 hours
// past its default time, so a repeated run meets the same dates.
RunnerOptions OptionsFor(const std::filesystem::path& dataDir, int scene, int claimsBefore) {
  RunnerOptions options;
  options.dataDir = dataDir.string();
  options.scene = scene;
  options.clock.unixMicros += kClaimGapMicros * claimsBefore;
  return options;
}

// With 4 levels done it plays level 5 and then expects an unlock count of 5.
std::string CompleteLevel(const std::filesystem::path& dataDir, const PlayProgress& before) {
  std::string error;
  // The menu writes the chosen level before it loads the run; do the same, then let the level
  // play out its completion as the finish line starts it.
  auto host = GameHost::Create(OptionsFor(dataDir, 0, before.claims), error);
  if (!host) return error;
  ProgressStore(host->engine()).WriteInt(keys::kLevelNo, before.levels + 1);
  host->engine().LoadSceneNow(2);
  // Gives the scene 30 frames to start before its manager is told that the level is over.
  RunSeconds(*host, 0.5);
  auto* gm = host->engine().FindObjectOfType<GameManager>();
  if (gm == nullptr) return "the gameplay scene has no GameManager";
  gm->LevelComplete();
  RunSeconds(*host, 5);
  // Callers treat a successful return as durable, so the writes must be flushed before it.
  host->Flush();
  if (ProgressStore(host->engine()).ReadInt(keys::kUnlockLevels, 0) != before.levels + 1)
    return "completing level " + std::to_string(before.levels + 1) + " did not unlock the next";
  return {};
}

std::string ClaimDaily(const std::filesystem::path& dataDir, const PlayProgress& before) {
  std::string error;
  auto host = GameHost::Create(OptionsFor(dataDir, 1, before.claims), error);
  if (!host) return error;
  RunSeconds(*host, 1);
  DailyRewardsInterface* calendar = nullptr;
  // Keeps the last calendar found, or null if there is none.
  for (auto* c : host->engine().FindObjectsOfType<DailyRewardsInterface>(true)) calendar = c;
  if (calendar == nullptr) return "the menu has no calendar";
  Button* claim = calendar->buttonClaim.get();
  // Goes through the button as a player would, so a click that is refused fails the step.
  if (claim == nullptr || !claim->Click())
    return "the claim button of day " + std::to_string(before.claims + 1) + " is not on screen";
  RunSeconds(*host, 0.2);
  host->Flush();
  if (ProgressStore(host->engine()).ReadInt(keys::kLastReward, 0) != before.claims + 1)
    return "the claim of day " + std::to_string(before.claims + 1) + " was not recorded";
  return {};
}

}  // namespace

// Counts 60 frames to the second and drops any part of a frame: 0.5 gives 30, and 0.01 gives none.
void RunSeconds(GameHost& host, double seconds) {
  for (int i = 0; i < static_cast<int>(seconds * 60); ++i) host.RunFrame();
}

std::vector<std::int32_t> CalendarAmounts() {
  std::string error;
  auto host = GameHost::Create(OptionsFor({}, 1, 0), error);
  std::vector<std::int32_t> amounts;
  if (!host) return amounts;
  for (auto* timer : host->engine().FindObjectsOfType<DailyRewards>(true)) {
    // Starts over for each timer found, so the result is one calendar's week and not several
    // joined together. It is empty when the game could not be launched.
    amounts.clear();
    for (const Reward& r : timer->rewards) amounts.push_back(r.reward);
  }
  return amounts;
}

PrefsMap ReadStoreOnDisk(const std::filesystem::path& dataDir) {
  SqlitePrefsBackend store(dataDir);
  return store.Load();
}

std::string IntegrityCheck(const std::filesystem::path& dataDir) {
  sqlite3* db = nullptr;
  const std::string file = (dataDir / "prefs.db").string();
  // Opened for writing, as the game opens it: a store killed mid-write has a WAL to recover, and
  // only a writer may replay it.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails, and the message belongs to it, so
    // the text is copied before closing. Closing a null handle does nothing.
    std::string why = db != nullptr ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return why;
  }
  std::string result;
  char* failure = nullptr;
  // Calls the function once per result row and joins the rows with "; ". A sound database yields
  // the single row "ok", which is what callers compare with.
  const int rc = sqlite3_exec(
      db, "PRAGMA integrity_check;",
      [](void* out, int, char** values, char**) {
        auto& text = *static_cast<std::string*>(out);
        if (!text.empty()) text += "; ";
        text += values[0] != nullptr ? values[0] : "";
        return 0;
      },
      &result, &failure);
  if (rc != SQLITE_OK) {
    // The message is copied first, since SQLite allocated it and sqlite3_free releases it.
    result = "integrity check could not run: " +
             std::string(failure != nullptr ? failure : sqlite3_errstr(rc));
    sqlite3_free(failure);
  }
  sqlite3_close(db);
  return result;
}

// A missing entry and one of another kind both read as 0, so callers can't tell them from a stored
// 0.
std::int32_t IntEntry(const PrefsMap& store, const std::string& key) {
  auto it = store.find(key);
  if (it == store.end()) return 0;
  if (const auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
  return 0;
}

// Takes the two counters as the truth and requires everything else to agree with them, putting the
// first mismatch in why. After 4 levels and no claims, only levels 1 to 4 may have stars and the
// coins must be 4000. An empty store passes as no progress at all.
std::optional<PlayProgress> CheckConsistent(const PrefsMap& store,
                                            const std::vector<std::int32_t>& amounts,
                                            std::string& why) {
  PlayProgress p;
  p.levels = IntEntry(store, std::string(keys::kUnlockLevels));
  p.claims = IntEntry(store, std::string(keys::kLastReward));
  if (p.levels < 0 || p.levels > kLevels || p.claims < 0 || p.claims > kDays) {
    why = "unlocks " + std::to_string(p.levels) + ", last reward " + std::to_string(p.claims);
    return std::nullopt;
  }
  for (int level = 1; level <= kLevels; ++level) {
    const bool starred = store.contains(keys::StarLevel(level));
    // Wrong in either direction: stars on a level not yet unlocked, or an unlocked level without
    // them.
    if (starred != (level <= p.levels)) {
      why = "level " + std::to_string(level) + (starred ? " has" : " lacks") + " stars with " +
            std::to_string(p.levels) + " levels unlocked";
      return std::nullopt;
    }
  }
  std::int64_t coins = 1000LL * p.levels;
  for (int day = 1; day <= kDays; ++day) {
    const bool marked = IntEntry(store, keys::Day(day)) == 1;
    if (marked != (day <= p.claims)) {
      why = "day " + std::to_string(day) + (marked ? " is" : " is not") + " marked with " +
            std::to_string(p.claims) + " claims recorded";
      return std::nullopt;
    }
    // A day without a known positive amount must still be marked, but adds no coins.
    if (day <= p.claims && day <= static_cast<int>(amounts.size()) && amounts[day - 1] > 0)
      coins += amounts[day - 1];
  }
  if (p.claims > 0 && !store.contains(keys::kLastRewardTime)) {
    why = "a claim without its time";
    return std::nullopt;
  }
  if (IntEntry(store, std::string(keys::kCoins)) != coins) {
    why = "coins " + std::to_string(IntEntry(store, std::string(keys::kCoins))) + " for " +
          std::to_string(p.levels) + " levels and " + std::to_string(p.claims) +
          " claims, expected " + std::to_string(coins);
    return std::nullopt;
  }
  return p;
}

std::string PlayStep(const std::filesystem::path& dataDir, StepKind kind,
                     const PlayProgress& before) {
  std::string why = kind == StepKind::CompleteLevel ? CompleteLevel(dataDir, before)
                                                    : ClaimDaily(dataDir, before);
  // Keeps log lines from piling up over many steps; read any you need before calling.
  Log::Clear();
  return why;
}

std::optional<StepKind> NextStep(const PlayProgress& p) {
  // Spreads claims among the levels: the first is due at level 0, the second after 3 levels and
  // the seventh after 18, as 6 * 3 = 18. A kill can therefore fall in either kind of step
  // throughout a run.
  const bool claimDue = p.claims < kDays && p.claims * 3 <= p.levels;
  if (claimDue) return StepKind::ClaimDaily;
  if (p.levels < kLevels) return StepKind::CompleteLevel;
  if (p.claims < kDays) return StepKind::ClaimDaily;
  return std::nullopt;
}

}  // namespace sp::test
