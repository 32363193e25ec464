#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sp {

// One stored value: a 32-bit integer or a text. An entry written as one kind and read as the
// other reads as the reader's fallback.
using PrefsValue = std::variant<std::int32_t, std::string>;

// One write of a frame: a new value for a key, or its removal (nullopt).
struct PrefsChange {
  std::string key;
  std::optional<PrefsValue> value;
};

using PrefsMap = std::map<std::string, PrefsValue, std::less<>>;

// Where the preferences live between runs. The store keeps every entry in memory and hands the
// backend one batch per frame; a backend may write the batch on another thread, but must apply
// batches in the order given and each batch atomically (all of it or none of it).
class PrefsBackend {
 public:
  virtual ~PrefsBackend() = default;

  // Reads every entry once, at start. A backend that finds damaged data recovers on its own
  // (backup or fresh) and reports it through the log; it always returns usable entries.
  virtual PrefsMap Load() = 0;

  // Queues one frame's writes. Must not block on the disk.
  virtual void Commit(std::vector<PrefsChange> batch) = 0;

  // Blocks until every queued batch is durable (or has failed and been reported). Called on
  // application pause and quit.
  virtual void Flush() {}

  // A good moment for a backup copy (scene loads). The backend decides whether one is due.
  virtual void BackupPoint() {}
};

// Keeps nothing between runs; for tests and for a store that could not be opened at all.
class MemoryPrefsBackend final : public PrefsBackend {
 public:
  MemoryPrefsBackend() = default;
  explicit MemoryPrefsBackend(PrefsMap initial) : entries_(std::move(initial)) {}
  PrefsMap Load() override { return entries_; }
  void Commit(std::vector<PrefsChange> batch) override;
  // What a durable backend would hold now: every committed batch applied.
  const PrefsMap& committed() const { return entries_; }
  int commitCount() const { return commits_; }

 private:
  PrefsMap entries_;
  int commits_ = 0;
};

// The engine's key-value preferences store. Reads come from memory; the writes of one frame go
// to the backend together when the frame ends (CommitFrame), so a crash never loses half of a
// frame. With a disk that keeps up it loses at most the frame in progress; with a slow one, at
// most the frames that ended during the backend's last two writes (docs/ARCHITECTURE.md).
class PreferencesStore {
 public:
  explicit PreferencesStore(std::unique_ptr<PrefsBackend> backend);
  ~PreferencesStore();
  PreferencesStore(const PreferencesStore&) = delete;
  PreferencesStore& operator=(const PreferencesStore&) = delete;

  [[nodiscard]] std::int32_t GetInt(std::string_view key, std::int32_t fallback) const;
  [[nodiscard]] std::string GetString(std::string_view key, const std::string& fallback) const;
  [[nodiscard]] bool HasKey(std::string_view key) const;
  void SetInt(std::string_view key, std::int32_t value);
  void SetString(std::string_view key, std::string value);
  void DeleteKey(std::string_view key);

  // Every entry as it reads now (tools print it).
  [[nodiscard]] const PrefsMap& entries() const { return entries_; }

  // Hands this frame's writes to the backend as one batch; nothing happens when none were made.
  void CommitFrame();
  // CommitFrame, then waits until the backend holds everything durably.
  void Flush();
  void BackupPoint();
  PrefsBackend& backend() { return *backend_; }

 private:
  void Record(std::string_view key, std::optional<PrefsValue> value);

  std::unique_ptr<PrefsBackend> backend_;
  PrefsMap entries_;
  std::vector<PrefsChange> pending_;
};

}  // namespace sp
