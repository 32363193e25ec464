#include "app/runner/iso_time.h"

#include "menu/round_trip_time.h"

namespace sp {

// The runner reads and writes times exactly as the daily-reward calendar stores them, so a
// script can paste a stored "LastRewardTime" into `clock`.
std::optional<LocalTime> ParseIsoTime(std::string_view text, int localOffsetMinutes) {
  return ParseRoundTrip(text, localOffsetMinutes);
}

std::string FormatIsoTime(LocalTime t) { return FormatRoundTrip(t); }

}  // namespace sp
