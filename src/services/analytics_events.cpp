#include "services/analytics_events.h"

#include "platform/analytics/analytics_service.h"
#include "platform/analytics/custom_analytics_service.h"

namespace sp {

// Both go to the current engine's services; with no engine running the event is lost, as it
// would be with an unreachable service.
void TrackEvent(std::string_view name, std::string_view parameterName,
                std::string_view parameterValue) {
  if (!Engine::HasCurrent()) return;
  AnalyticsService::Of(Engine::Current()).LogEvent(name, parameterName, parameterValue);
}

void TrackCustomEvent(std::string_view name) {
  if (!Engine::HasCurrent()) return;
  CustomAnalyticsService::Of(Engine::Current()).LogEvent(name);
}

namespace events {
std::string LevelValue(int levelIndex) { return "Level" + std::to_string(levelIndex); }
std::string StarsValue(int starIndex) { return "rated stars = " + std::to_string(starIndex + 1); }
}  // namespace events

}  // namespace sp
