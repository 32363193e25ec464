// Any bytes as a stored "LastRewardTime": the parser refuses or accepts without a fault, and
// whatever it accepts is written back to a text that reads as the same moment.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "menu/round_trip_time.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<sp::LocalTime> parsed = sp::ParseRoundTrip(text, 60);
  if (!parsed) return 0;
  const std::string written = sp::FormatRoundTrip(*parsed);
  const std::optional<sp::LocalTime> again = sp::ParseRoundTrip(written, 60);
  if (!again || again->unixMicros != parsed->unixMicros ||
      again->utcOffsetMinutes != parsed->utcOffsetMinutes)
    std::abort();
  return 0;
}
