/*
 * Tells the current moment and UTC offset, either from the system or from a stored value that
 * moves only by hand. Now picks the source by manual_, Advance does nothing on a system clock, and
 * Set turns one into a manual clock.
 */
#include "platform/engine/device_clock.h"

#include <chrono>
#include <ctime>
#include <limits>

namespace sp {

DeviceClock DeviceClock::System() { return DeviceClock{}; }

DeviceClock DeviceClock::Manual(LocalTime start) {
  DeviceClock c;
  c.manual_ = true;
  c.manualNow_ = start;
  return c;
}

LocalTime DeviceClock::Now() const {
  if (manual_) return manualNow_;
  using namespace std::chrono;
  auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(us / 1'000'000);
  std::tm local{};
  localtime_r(&secs, &local);
  // tm_gmtoff is in seconds east of UTC, so an offset of 5 h 30 min, 19800, becomes 330 minutes.
  return {us, static_cast<int>(local.tm_gmtoff / 60)};
}

void DeviceClock::Advance(std::int64_t micros) {
  if (!manual_) return;
  // A clock moved past the ends of its range stays at the end instead of wrapping around.
  if (__builtin_add_overflow(manualNow_.unixMicros, micros, &manualNow_.unixMicros))
    manualNow_.unixMicros = micros > 0 ? std::numeric_limits<std::int64_t>::max()
                                       : std::numeric_limits<std::int64_t>::min();
}

void DeviceClock::Set(LocalTime t) {
  manual_ = true;
  manualNow_ = t;
}

}  // namespace sp
