#include "services/analytics_events.h"

#include "platform/analytics/analytics_service.h"
#include "platform/analytics/custom_analytics_service.h"

namespace sp {

// Both go to the services of the engine the sender runs in.
void TrackEvent(Engine& engine, std::string_view name, std::string_view parameterName,
                std::string_view parameterValue) {
  AnalyticsService::Of(engine).LogEvent(name, parameterName, parameterValue);
}

void TrackCustomEvent(Engine& engine, std::string_view name) {
  CustomAnalyticsService::Of(engine).LogEvent(name);
}

namespace events {
std::string LevelValue(int levelIndex) { return "Level" + std::to_string(levelIndex); }
std::string StarsValue(int starIndex) { return "rated stars = " + std::to_string(starIndex + 1); }
}  // namespace events

}  // namespace sp
