#include "app/runner/iso_time.h"

#include <string>

#include "menu/round_trip_time.h"

namespace sp {

// The runner reads and writes times exactly as the daily-reward calendar stores them, so a
// script can paste a stored "LastRewardTime" into `clock`. People also type times without the
// fraction of the second ("2026-12-23T10:00:00+01:00"); that form means a fraction of zero.
std::optional<LocalTime> ParseIsoTime(std::string_view text, int localOffsetMinutes) {
  constexpr std::size_t kFractionAt = 19;  // just after "yyyy-MM-ddTHH:mm:ss"
  if (text.size() >= kFractionAt && (text.size() == kFractionAt || text[kFractionAt] != '.')) {
    std::string withFraction(text.substr(0, kFractionAt));
    withFraction += ".0";
    withFraction += text.substr(kFractionAt);
    return ParseRoundTrip(withFraction, localOffsetMinutes);
  }
  return ParseRoundTrip(text, localOffsetMinutes);
}

std::string FormatIsoTime(LocalTime t) { return FormatRoundTrip(t); }

}  // namespace sp
