#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/device_clock.h"

namespace sp {

// The round-trip date-and-time text the calendar keeps under "LastRewardTime", for example
// "2026-12-23T18:04:05.1234567+01:00": the local wall-clock time, seven fractional digits of the
// second, and the local offset from UTC. The text does not depend on any locale.
//
// Our clock counts microseconds, so the seventh fractional digit is always written as 0.
// Years 0001 to 9999 and offsets up to +-14:00 are representable; a time outside them is written
// clamped to the nearest representable one (offset first, keeping the moment, then the date), so
// whatever is written can always be read back.
std::string FormatRoundTrip(LocalTime time);

// Reads the text written by FormatRoundTrip. Also accepted: 1 to 7 fractional digits (a seventh
// digit is truncated, as the clock holds microseconds), "Z" for UTC in place of the offset, and no
// offset at all, which means local time of the device: the offset `localOffsetMinutes` is then
// applied. Everything else is refused (nullopt): other layouts, a month, day (leap years
// included), hour, minute or second out of range, an offset beyond +-14:00 or with minutes above
// 59, spaces, signs or any trailing byte. Safe on any bytes.
std::optional<LocalTime> ParseRoundTrip(std::string_view text, int localOffsetMinutes);

// The smallest representable moment, 0001-01-01T00:00:00 at offset 0 (the calendar's "no claim").
LocalTime SmallestRoundTripTime();

}  // namespace sp
