#pragma once

#include <cstdint>
#include <functional>

namespace sp {

// A moment on the device's clock: microseconds since 1970-01-01T00:00:00Z, and the local UTC
// offset in effect then (minutes east of UTC).
struct LocalTime {
  std::int64_t unixMicros = 0;
  int utcOffsetMinutes = 0;
  constexpr bool operator==(const LocalTime&) const = default;
};

// The device's local clock. The window build reads the system clock; the headless runner and
// the tests set it and move it by hand, and it advances with the simulated real time.
class DeviceClock {
 public:
  // Follows the system clock and the system's time zone.
  static DeviceClock System();
  // Starts at `start` and advances only with Advance/Set.
  static DeviceClock Manual(LocalTime start);

  [[nodiscard]] LocalTime Now() const;
  // Moves a manual clock forward (real time passing in a simulation) or jumps it.
  void Advance(std::int64_t micros);
  void Set(LocalTime t);
  [[nodiscard]] bool manual() const { return manual_; }

 private:
  bool manual_ = false;
  LocalTime manualNow_;
};

}  // namespace sp
