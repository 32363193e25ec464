#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

namespace sp {

// One analytics event as it was sent.
struct AnalyticsEvent {
  double time = 0;  // real seconds since the engine started
  std::string name;
  std::optional<std::string> param;  // the second service sends a name only
  std::optional<std::string> value;
};

// What both analytics services share: the in-memory list of events and the file they are
// appended to, one JSON object per line:
//   {"t":12.5,"session":"1f0c...","name":"LevelProgression","param":"Started","value":"Level0"}
// The file lives in Engine::dataDirectory, readable by the player only, and is never reached
// through a link; with no directory nothing is written. A file that cannot be opened or written
// (disk full, size limit) is reported once per kind of failure; the lines not yet written are
// kept and written, in order, with the next event, as the store retries its writes.
class AnalyticsLog {
 public:
  AnalyticsLog(Engine& engine, std::string fileName);
  ~AnalyticsLog();
  AnalyticsLog(const AnalyticsLog&) = delete;
  AnalyticsLog& operator=(const AnalyticsLog&) = delete;

  void Append(std::string_view name, std::optional<std::string_view> param,
              std::optional<std::string_view> value);
  [[nodiscard]] const std::vector<AnalyticsEvent>& events() const { return events_; }
  [[nodiscard]] const std::string& session() const;
  // The file written to, or empty while none is open.
  [[nodiscard]] const std::string& path() const { return path_; }

  [[nodiscard]] std::string ToJsonLine(const AnalyticsEvent& event) const;

 private:
  void OpenFor(const std::string& directory);
  // Writes the lines still owed to the file; what cannot be written stays for the next try.
  void WriteOwed();
  void ReportFailure(const std::string& what, int err);

  Engine& engine_;
  std::string fileName_;
  std::vector<AnalyticsEvent> events_;
  std::string openedDirectory_;
  bool opened_ = false;
  std::string path_;
  std::string fileToOpen_;  // the file of the data folder, opened again after a failure
  int fd_ = -1;
  std::string owed_;  // lines not yet in the file, oldest first
  int failure_ = 0;   // errno of the last reported failure; 0 while writing works
};

// The run's session, shared by both services. It is made on first use from the engine's seed and
// the device clock at that moment: two launches of the window build (which share a seed) differ,
// while a headless run repeats its id when seed and clock are the same.
class AnalyticsSession final : public EngineService {
 public:
  explicit AnalyticsSession(Engine& engine);
  static AnalyticsSession& Of(Engine& engine) { return engine.GetService<AnalyticsSession>(); }
  [[nodiscard]] const std::string& id() const { return id_; }

 private:
  std::string id_;
};

// A session id: 16 hex digits from a seed and a moment (microseconds since 1970).
std::string AnalyticsSessionId(unsigned long long seed, std::int64_t moment = 0);
// Escapes a text for a JSON string (quotes not included).
std::string JsonEscape(std::string_view text);

}  // namespace sp
