#pragma once

#include <string_view>

#include "platform/analytics/analytics_log.h"
#include "platform/engine/engine.h"

namespace sp {

// The second analytics service: named events without parameters, kept in memory and appended to
// "analytics2.jsonl" in the data folder (param and value are null there).
class CustomAnalyticsService final : public EngineService {
 public:
  static constexpr const char* kFileName = "analytics2.jsonl";

  explicit CustomAnalyticsService(Engine& engine) : log_(engine, kFileName) {}
  static CustomAnalyticsService& Of(Engine& engine) {
    return engine.GetService<CustomAnalyticsService>();
  }

  void LogEvent(std::string_view name) { log_.Append(name, std::nullopt, std::nullopt); }
  [[nodiscard]] const AnalyticsLog& log() const { return log_; }

 private:
  AnalyticsLog log_;
};

}  // namespace sp
