/*
 * Reads are answered from an in-memory map, while each write changes that map at once and also
 * joins a pending batch. CommitFrame passes the batch to the backend, and Flush then waits on the
 * backend as well. The memory backend simply applies batches to its own map.
 */
#include "platform/engine/prefs.h"

namespace sp {

void MemoryPrefsBackend::Commit(std::vector<PrefsChange> batch) {
  // Changes apply in order, so the last write to a key wins.
  for (auto& change : batch) {
    if (change.value) {
      entries_.insert_or_assign(change.key, std::move(*change.value));
    } else if (auto it = entries_.find(change.key); it != entries_.end()) {
      entries_.erase(it);
    }
  }
  ++commits_;
}

PreferencesStore::PreferencesStore(std::unique_ptr<PrefsBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_unique<MemoryPrefsBackend>()),
      entries_(backend_->Load()) {}

// Hands over writes still pending while the backend is alive.
PreferencesStore::~PreferencesStore() { Flush(); }

std::int32_t PreferencesStore::GetInt(std::string_view key, std::int32_t fallback) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return fallback;
  // get_if yields null when the entry holds the other kind.
  const auto* v = std::get_if<std::int32_t>(&it->second);
  return v != nullptr ? *v : fallback;
}

std::string PreferencesStore::GetString(std::string_view key, const std::string& fallback) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return fallback;
  const auto* v = std::get_if<std::string>(&it->second);
  return v != nullptr ? *v : fallback;
}

bool PreferencesStore::HasKey(std::string_view key) const { return entries_.contains(key); }

void PreferencesStore::SetInt(std::string_view key, std::int32_t value) { Record(key, value); }

void PreferencesStore::SetString(std::string_view key, std::string value) {
  Record(key, std::move(value));
}

void PreferencesStore::DeleteKey(std::string_view key) { Record(key, std::nullopt); }

void PreferencesStore::Record(std::string_view key, std::optional<PrefsValue> value) {
  if (value) {
    // Copied here because the value is moved into the batch below.
    entries_.insert_or_assign(std::string(key), *value);
  } else if (auto it = entries_.find(key); it != entries_.end()) {
    entries_.erase(it);
  }
  pending_.push_back({std::string(key), std::move(value)});
}

void PreferencesStore::CommitFrame() {
  if (pending_.empty()) return;
  backend_->Commit(std::move(pending_));
  // A moved-from vector has unspecified contents; clearing makes it empty for the next frame.
  pending_.clear();
}

void PreferencesStore::Flush() {
  CommitFrame();
  backend_->Flush();
}

void PreferencesStore::BackupPoint() { backend_->BackupPoint(); }

}  // namespace sp
