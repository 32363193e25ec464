#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sp {

class Engine;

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
// The file lives in Engine::dataDirectory; with no directory nothing is written. A file that
// cannot be opened is reported once and the events stay in memory.
class AnalyticsLog {
 public:
  AnalyticsLog(Engine& engine, std::string fileName);

  void Append(std::string_view name, std::optional<std::string_view> param,
              std::optional<std::string_view> value);
  [[nodiscard]] const std::vector<AnalyticsEvent>& events() const { return events_; }
  [[nodiscard]] const std::string& session() const { return session_; }
  // The file written to, or empty while none is open.
  [[nodiscard]] const std::string& path() const { return path_; }

  [[nodiscard]] std::string ToJsonLine(const AnalyticsEvent& event) const;

 private:
  void OpenFor(const std::string& directory);

  Engine& engine_;
  std::string fileName_;
  std::string session_;
  std::vector<AnalyticsEvent> events_;
  std::string openedDirectory_;
  bool opened_ = false;
  std::string path_;
  std::ofstream file_;
};

// A session id for a seed: 16 hex digits, the same for both services of one run.
std::string AnalyticsSessionId(unsigned long long seed);
// Escapes a text for a JSON string (quotes not included).
std::string JsonEscape(std::string_view text);

}  // namespace sp
