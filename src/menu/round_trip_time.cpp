/*
 * Converts between a moment with its UTC offset and a date-and-time text, using integer arithmetic
 * alone. Formatting shifts the moment to local microseconds, splits them into a day number and a
 * time of day, and turns the day number into a calendar date. Parsing checks the text field by
 * field, then goes the other way. The two day-number functions are inverses, and nothing is kept
 * between calls.
 */
#include "menu/round_trip_time.h"

#include <algorithm>
#include <array>

#include "menu/time_span.h"
#include "platform/engine/engine.h"

namespace sp {
namespace {

constexpr int kMaxOffsetMinutes = 14 * 60;

// Days since 1970-01-01 of a proleptic Gregorian date (valid for every year we accept).
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Counting years from March puts the leap day last, so one formula fits the month lengths: March
  // is mp 0, February mp 11. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306, doe 135080,
  // and 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (m + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

constexpr CivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Leap days come out before the division by 365, which would otherwise overshoot late in an era.
  // Day 0 has doe 135080, so (135080 - 92 + 3 - 0) / 365 is 369, leading back to 1970.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// Local wall-clock microseconds (since 1970-01-01T00:00 local) of the first and last moment.
constexpr std::int64_t kMinLocalMicros = DaysFromCivil(1, 1, 1) * TimeSpan::kMicrosPerDay;
constexpr std::int64_t kMaxLocalMicros =
    (DaysFromCivil(9999, 12, 31) + 1) * TimeSpan::kMicrosPerDay - 1;

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month indexes the table unchecked, so it must be 1 to 12; ParseRoundTrip tests the month
  // before it calls this.
  return m == 2 && IsLeapYear(y) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// Fills from the right and pads with zeros: 7 at width 2 gives "07". The value must not be
// negative, the width must not exceed 20, and digits beyond the width are dropped.
void AppendDigits(std::string& out, std::int64_t value, int width) {
  std::array<char, 20> buf{};
  for (int i = width - 1; i >= 0; --i) {
    buf[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(buf.data(), static_cast<std::size_t>(width));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `width` ASCII digits at `pos`.
bool ReadDigits(std::string_view s, std::size_t pos, int width, int& out) {
  if (pos + static_cast<std::size_t>(width) > s.size()) return false;
  int v = 0;
  for (int i = 0; i < width; ++i) {
    char c = s[pos + static_cast<std::size_t>(i)];
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

}  // namespace

std::string FormatRoundTrip(LocalTime time) {
  const int offset = std::clamp(time.utcOffsetMinutes, -kMaxOffsetMinutes, kMaxOffsetMinutes);
  // A moment near the ends of int64 would overflow here, so the sum saturates and the clamp below
  // brings it into years 1 to 9999.
  std::int64_t local = SaturatingAdd(
      time.unixMicros, static_cast<std::int64_t>(offset) * TimeSpan::kMicrosPerMinute);
  local = std::clamp(local, kMinLocalMicros, kMaxLocalMicros);

  // Floor division: times before 1970 have a negative day count and a positive time of day.
  std::int64_t days = local / TimeSpan::kMicrosPerDay;
  std::int64_t ofDay = local % TimeSpan::kMicrosPerDay;
  // Moment -1 at offset 0 divides to day 0 with remainder -1, corrected to day -1 and
  // 23:59:59.999999.
  if (ofDay < 0) {
    ofDay += TimeSpan::kMicrosPerDay;
    --days;
  }
  const CivilDate date = CivilFromDays(days);

  std::string out;
  out.reserve(33);
  AppendDigits(out, date.year, 4);
  out += '-';
  AppendDigits(out, date.month, 2);
  out += '-';
  AppendDigits(out, date.day, 2);
  out += 'T';
  AppendDigits(out, ofDay / TimeSpan::kMicrosPerHour, 2);
  out += ':';
  AppendDigits(out, ofDay / TimeSpan::kMicrosPerMinute % 60, 2);
  out += ':';
  AppendDigits(out, ofDay / TimeSpan::kMicrosPerSecond % 60, 2);
  out += '.';
  AppendDigits(out, ofDay % TimeSpan::kMicrosPerSecond * 10, 7);
  out += offset < 0 ? '-' : '+';
  const int absOffset = offset < 0 ? -offset : offset;
  AppendDigits(out, absOffset / 60, 2);
  out += ':';
  AppendDigits(out, absOffset % 60, 2);
  return out;
}

std::optional<LocalTime> ParseRoundTrip(std::string_view s, int localOffsetMinutes) {
  // yyyy-MM-ddTHH:mm:ss then '.' and 1..7 digits, then nothing, 'Z' or +hh:mm / -hh:mm.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The size test comes before the first direct index, so short text is refused before s[4] to
  // s[19] are read.
  if (!ReadDigits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !ReadDigits(s, 5, 2, month) ||
      s[7] != '-' || !ReadDigits(s, 8, 2, day) || s[10] != 'T' || !ReadDigits(s, 11, 2, hour) ||
      s[13] != ':' || !ReadDigits(s, 14, 2, minute) || s[16] != ':' ||
      !ReadDigits(s, 17, 2, second) || s[19] != '.')
    return std::nullopt;
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59)
    return std::nullopt;

  std::size_t pos = 20;
  std::int64_t fractionMicros = 0;
  int digits = 0;
  while (pos < s.size() && IsDigit(s[pos])) {
    if (++digits > 7) return std::nullopt;
    // The seventh digit (hundreds of nanoseconds) is below the clock's resolution: dropped.
    if (digits <= 6) fractionMicros = fractionMicros * 10 + (s[pos] - '0');
    ++pos;
  }
  if (digits == 0) return std::nullopt;
  // Scales a short fraction up to microseconds: ".5" is 5 after one digit and 500000 after five
  // multiplications.
  for (int d = digits; d < 6; ++d) fractionMicros *= 10;

  int offset = localOffsetMinutes;
  if (pos == s.size()) {
    // No offset: local time of the device.
  } else if (s[pos] == 'Z' && pos + 1 == s.size()) {
    offset = 0;
  } else if ((s[pos] == '+' || s[pos] == '-') && pos + 6 == s.size() && s[pos + 3] == ':') {
    int oh = 0, om = 0;
    if (!ReadDigits(s, pos + 1, 2, oh) || !ReadDigits(s, pos + 4, 2, om) || om > 59)
      return std::nullopt;
    // The sign is applied to hours and minutes together, so -00:30 gives -30.
    offset = oh * 60 + om;
    if (offset > kMaxOffsetMinutes) return std::nullopt;
    if (s[pos] == '-') offset = -offset;
  } else {
    return std::nullopt;
  }
  // Matters just for the caller's localOffsetMinutes, as an offset read from the text has already
  // passed the limit.
  offset = std::clamp(offset, -kMaxOffsetMinutes, kMaxOffsetMinutes);

  const std::int64_t local = DaysFromCivil(year, month, day) * TimeSpan::kMicrosPerDay +
                             hour * TimeSpan::kMicrosPerHour + minute * TimeSpan::kMicrosPerMinute +
                             second * TimeSpan::kMicrosPerSecond + fractionMicros;
  return LocalTime{local - static_cast<std::int64_t>(offset) * TimeSpan::kMicrosPerMinute, offset};
}

LocalTime SmallestRoundTripTime() { return LocalTime{kMinLocalMicros, 0}; }

}  // namespace sp
