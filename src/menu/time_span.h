#pragma once

#include <cstdint>
#include <limits>

namespace sp {

// Integer arithmetic that stops at the ends of int64 instead of wrapping: the calendar adds
// stored, possibly edited, values to the device clock and must never overflow.
inline std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out))
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  return out;
}
inline std::int64_t SaturatingSub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out))
    return b < 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  return out;
}
inline std::int64_t SaturatingMul(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out))
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
  return out;
}

// A signed length of time in microseconds. The components (Hours, Minutes, Seconds) follow the
// usual span convention: each is truncated toward zero, so a negative span has negative
// components ("-1 h 30 min" has Hours() -1 and Minutes() -30).
struct TimeSpan {
  static constexpr std::int64_t kMicrosPerSecond = 1'000'000;
  static constexpr std::int64_t kMicrosPerMinute = 60 * kMicrosPerSecond;
  static constexpr std::int64_t kMicrosPerHour = 60 * kMicrosPerMinute;
  static constexpr std::int64_t kMicrosPerDay = 24 * kMicrosPerHour;

  std::int64_t micros = 0;

  static TimeSpan FromMicros(std::int64_t us) { return TimeSpan{us}; }
  static TimeSpan FromHours(std::int64_t hours) {
    return TimeSpan{SaturatingMul(hours, kMicrosPerHour)};
  }
  static TimeSpan FromDays(std::int64_t days) {
    return TimeSpan{SaturatingMul(days, kMicrosPerDay)};
  }

  // Whole hours, truncated toward zero (the "total hours, truncated" of the calendar's log).
  [[nodiscard]] std::int64_t WholeHours() const { return micros / kMicrosPerHour; }
  [[nodiscard]] std::int64_t WholeDays() const { return micros / kMicrosPerDay; }
  [[nodiscard]] int Hours() const { return static_cast<int>((micros / kMicrosPerHour) % 24); }
  [[nodiscard]] int Minutes() const { return static_cast<int>((micros / kMicrosPerMinute) % 60); }
  [[nodiscard]] int Seconds() const { return static_cast<int>((micros / kMicrosPerSecond) % 60); }

  friend TimeSpan operator+(TimeSpan a, TimeSpan b) { return {SaturatingAdd(a.micros, b.micros)}; }
  friend TimeSpan operator-(TimeSpan a, TimeSpan b) { return {SaturatingSub(a.micros, b.micros)}; }
  constexpr bool operator==(const TimeSpan&) const = default;
};

}  // namespace sp
