#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/device_clock.h"

namespace sp {

// Reads a local date and time in the round-trip form "2026-12-23T10:00:00+01:00" (seconds may
// carry up to seven decimals, the offset may be "Z"; without an offset `localOffsetMinutes`
// applies). Gives nothing for anything that is not a real date and time.
std::optional<LocalTime> ParseIsoTime(std::string_view text, int localOffsetMinutes = 0);

// The round-trip form with seven decimals: "2026-12-23T10:00:00.0000000+01:00".
std::string FormatIsoTime(LocalTime t);

}  // namespace sp
