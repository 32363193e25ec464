/*
 * Gives typed access to one engine's preferences and builds the numbered keys. ProgressStore holds
 * only a pointer to the engine's store, so copies share the same entries and none may outlive that
 * engine. AddInt and ReadUnlockedLevels add range checks on top of the plain reads and writes.
 */
#include "state/progress_store.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace sp {

std::string keys::StarLevel(int levelNumber) {
  return std::string(kStarLevelPrefix) + std::to_string(levelNumber);
}

std::string keys::Day(int dayNumber) { return std::string(kDayPrefix) + std::to_string(dayNumber); }

ProgressStore::ProgressStore(Engine& engine) : prefs_(&engine.prefs()) {}

std::int32_t ProgressStore::ReadInt(std::string_view key, std::int32_t fallback) const {
  return prefs_->GetInt(key, fallback);
}

void ProgressStore::WriteInt(std::string_view key, std::int32_t value) const {
  prefs_->SetInt(key, value);
}

std::string ProgressStore::ReadText(std::string_view key, const std::string& fallback) const {
  return prefs_->GetString(key, fallback);
}

void ProgressStore::WriteText(std::string_view key, const std::string& value) const {
  prefs_->SetString(key, value);
}

bool ProgressStore::HasEntry(std::string_view key) const { return prefs_->HasKey(key); }

void ProgressStore::DeleteEntry(std::string_view key) const { prefs_->DeleteKey(key); }

std::int32_t ProgressStore::AddInt(std::string_view key, std::int32_t amount) const {
  // A damaged or edited balance near the limit must not wrap into a negative one.
  std::int64_t sum = static_cast<std::int64_t>(ReadInt(key, 0)) + amount;
  // The sum is formed in 64 bits, so it is still exact here: 2147483600 + 100 gives 2147483700,
  // which is cut to 2147483647.
  sum = std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max());
  auto value = static_cast<std::int32_t>(sum);
  WriteInt(key, value);
  // This is the value stored, so after a cut it differs from the old balance plus the amount.
  return value;
}

std::int32_t ReadUnlockedLevels(Engine& engine) {
  const std::int32_t stored = ProgressStore(engine).ReadInt(keys::kUnlockLevels, 0);
  if (stored >= 0) return stored;
  // The bad entry is left as it is, so each later read logs again until another value is written.
  Log::Error("store", "the stored \"" + std::string(keys::kUnlockLevels) + "\" " +
                          std::to_string(stored) + " is below 0; level 1 stays open");
  return 0;
}

}  // namespace sp
