/*
 * Checks that FormatRoundTrip and ParseRoundTrip undo each other down to the microsecond. Two
 * tables of cases drive the parameterised tests, one for writing and one for reading, and the
 * reading rows are split into accepted and refused texts. The plain tests after them chain both
 * functions, then cut or damage a good text at each position to see that nothing but a complete
 * time gets through.
 */
#include "menu/round_trip_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "menu/time_span.h"

namespace sp {
namespace {

// 2026-12-23T17:04:05.123456Z.
constexpr std::int64_t kExampleUtc = 1'798'045'445'123'456;
constexpr std::int64_t kMicrosPerMinute = TimeSpan::kMicrosPerMinute;

struct FormatCase {
  const char* name;
  // A moment in microseconds since 1970 in UTC, then the offset in minutes. The text shows the
  // sum: 17:04:05 with -330 reads 11:34:05-05:30.
  LocalTime time;
  const char* text;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of FormatCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatRoundTripTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatRoundTripTest, WritesLocalTimeSevenDigitsAndOffset) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatRoundTrip(c.time), c.text);
}

// The row at -1 is one microsecond before 1970 and needs a division that rounds down; rounding
// toward zero would put it on the wrong day. In the row with 20 hours, 17:04 plus the clamped 14
// hours gives 07:04 on the 24th.
INSTANTIATE_TEST_SUITE_P(
    Times, FormatRoundTripTest,
    ::testing::Values(
        FormatCase{"EastOfUtc", {kExampleUtc, 60}, "2026-12-23T18:04:05.1234560+01:00"},
        FormatCase{"Utc", {kExampleUtc, 0}, "2026-12-23T17:04:05.1234560+00:00"},
        FormatCase{"WestWithHalfHour", {kExampleUtc, -330}, "2026-12-23T11:34:05.1234560-05:30"},
        // The local date differs from the UTC date.
        FormatCase{"NextLocalDay",
                   {kExampleUtc + 7 * 60 * kMicrosPerMinute, 14 * 60},
                   "2026-12-24T14:04:05.1234560+14:00"},
        FormatCase{"WholeSecond", {1'709'164'800'000'000, 0}, "2024-02-29T00:00:00.0000000+00:00"},
        FormatCase{"JustBefore1970", {-1, 0}, "1969-12-31T23:59:59.9999990+00:00"},
        // Beyond what the text can hold: the offset is clamped first (same moment), then the
        // date.
        FormatCase{"OffsetBeyondFourteenHours",
                   {kExampleUtc, 20 * 60},
                   "2026-12-24T07:04:05.1234560+14:00"},
        FormatCase{"AfterYear9999", {INT64_MAX, 0}, "9999-12-31T23:59:59.9999990+00:00"},
        FormatCase{"BeforeYearOne", {INT64_MIN, 0}, "0001-01-01T00:00:00.0000000+00:00"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ParseCase {
  const char* name;
  const char* text;
  int localOffset;  // minutes, for a text without an offset
  // Empty when the text must be refused.
  std::optional<LocalTime> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseRoundTripTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseRoundTripTest, ReadsWhatTheFormatWritesAndRefusesTheRest) {
  const ParseCase& c = GetParam();
  const std::optional<LocalTime> parsed = ParseRoundTrip(c.text, c.localOffset);
  // Has to end the test on a mismatch, because parsed is dereferenced below whenever a value is
  // expected.
  ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << '"' << c.text << '"';
  if (c.expected) {
    EXPECT_EQ(parsed->unixMicros, c.expected->unixMicros);
    EXPECT_EQ(parsed->utcOffsetMinutes, c.expected->utcOffsetMinutes);
  }
}

constexpr std::optional<LocalTime> kRefused = std::nullopt;

// A 'Z' means offset 0 and wins over the local offset of 120 in the Zulu row. A short fraction
// counts from the left: .1 is 100'000 microseconds, 23'456 less than the 123'456 of the example.
INSTANTIATE_TEST_SUITE_P(
    Accepted, ParseRoundTripTest,
    ::testing::Values(
        ParseCase{"WithOffset", "2026-12-23T18:04:05.1234567+01:00", 0, LocalTime{kExampleUtc, 60}},
        ParseCase{"NegativeOffset", "2026-12-23T11:34:05.1234567-05:30", 0,
                  LocalTime{kExampleUtc, -330}},
        ParseCase{"Zulu", "2026-12-23T17:04:05.1234567Z", 120, LocalTime{kExampleUtc, 0}},
        // No offset: the device's local time.
        ParseCase{"NoOffset", "2026-12-23T18:04:05.1234567", 60, LocalTime{kExampleUtc, 60}},
        ParseCase{"OneFractionDigit", "2026-12-23T17:04:05.1Z", 0,
                  LocalTime{kExampleUtc - 23'456, 0}},
        ParseCase{"LeapDay", "2024-02-29T00:00:00.0000000+00:00", 0,
                  LocalTime{1'709'164'800'000'000, 0}},
        ParseCase{"FirstMoment", "0001-01-01T00:00:00.0000000Z", 0,
                  LocalTime{-62'135'596'800'000'000, 0}},
        ParseCase{"WidestOffset", "2026-12-24T07:04:05.1234567+14:00", 0,
                  LocalTime{kExampleUtc, 14 * 60}}),
    [](const auto& info) { return std::string(info.param.name); });

// Some rows sit just past a limit: +14:01 against +14:00, eight fraction digits against seven.
// Extra characters at either end are refused too, so the whole input has to match. In SignInDigits
// the two places of the month hold "1-", which a lenient number reader could take for 1.
INSTANTIATE_TEST_SUITE_P(
    Refused, ParseRoundTripTest,
    ::testing::Values(ParseCase{"Empty", "", 0, kRefused},
                      ParseCase{"Words", "yesterday at noon", 0, kRefused},
                      ParseCase{"NotALeapYear", "2023-02-29T00:00:00.0000000Z", 0, kRefused},
                      ParseCase{"MonthThirteen", "2026-13-01T00:00:00.0000000Z", 0, kRefused},
                      ParseCase{"DayZero", "2026-12-00T00:00:00.0000000Z", 0, kRefused},
                      ParseCase{"YearZero", "0000-01-01T00:00:00.0000000Z", 0, kRefused},
                      ParseCase{"Hour24", "2026-12-23T24:00:00.0000000Z", 0, kRefused},
                      ParseCase{"Minute60", "2026-12-23T18:60:00.0000000Z", 0, kRefused},
                      ParseCase{"Second60", "2026-12-23T18:04:60.0000000Z", 0, kRefused},
                      ParseCase{"EightDigits", "2026-12-23T18:04:05.12345678Z", 0, kRefused},
                      ParseCase{"NoFractionDigits", "2026-12-23T18:04:05.Z", 0, kRefused},
                      ParseCase{"OffsetTooWide", "2026-12-23T18:04:05.1+14:01", 0, kRefused},
                      ParseCase{"OffsetMinutes60", "2026-12-23T18:04:05.1+01:60", 0, kRefused},
                      ParseCase{"OffsetWithoutColon", "2026-12-23T18:04:05.1+0100", 0, kRefused},
                      ParseCase{"LowercaseZ", "2026-12-23T18:04:05.1z", 0, kRefused},
                      ParseCase{"SpaceForT", "2026-12-23 18:04:05.1Z", 0, kRefused},
                      ParseCase{"LeadingSpace", " 2026-12-23T18:04:05.1Z", 0, kRefused},
                      ParseCase{"TrailingSpace", "2026-12-23T18:04:05.1Z ", 0, kRefused},
                      ParseCase{"TrailingJunk", "2026-12-23T18:04:05.1+01:00x", 0, kRefused},
                      ParseCase{"SignedYear", "+2026-12-23T18:04:05.1Z", 0, kRefused},
                      ParseCase{"SignInDigits", "2026-1-23T18:04:05.1Z", 0, kRefused},
                      ParseCase{"DateOnly", "2026-12-23", 0, kRefused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoundTripTime, EveryWrittenTextReadsBackAsTheSameMoment) {
  // The last two times are the first and the last microsecond of the years 1 to 9999, the ends of
  // what the text can hold.
  const LocalTime times[] = {
      {kExampleUtc, 60}, {kExampleUtc, -330},          {kExampleUtc, 0},
      {-1, 0},           {-62'135'596'800'000'000, 0}, {253'402'300'799'999'999, 0}};
  for (const LocalTime& t : times) {
    const std::string text = FormatRoundTrip(t);
    // The text carries its own offset, so the 0 passed here must not show up in the rows at 60 and
    // -330 minutes.
    const std::optional<LocalTime> back = ParseRoundTrip(text, 0);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, t) << text;
    EXPECT_EQ(FormatRoundTrip(*back), text);
  }
}

TEST(RoundTripTime, TheSeventhDigitIsBelowTheClockAndReadsAsDropped) {
  // A text written with 100 ns precision loses only that last digit.
  const std::optional<LocalTime> t = ParseRoundTrip("2026-12-23T18:04:05.1234567+01:00", 0);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(FormatRoundTrip(*t), "2026-12-23T18:04:05.1234560+01:00");
}

TEST(RoundTripTime, PiecesAndDamagedBytesOfAGoodTextAreRefusedSafely) {
  const std::string good = "2026-12-23T18:04:05.1234567+01:00";
  // Every piece cut short is refused, except those that end inside the fraction: a time with
  // fewer digits and no offset.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const std::string piece = good.substr(0, n);
    // Length 19 ends after the seconds and 20 after the dot, both without a fraction digit; 21 has
    // one digit and 27 all seven. From 28 on an offset has begun but is incomplete.
    const bool wholeText = n >= 21 && n <= 27;
    EXPECT_EQ(ParseRoundTrip(piece, 0).has_value(), wholeText) << '"' << piece << '"';
  }
  // Each byte in turn replaced by a NUL, a high byte or a letter: refused, never misread.
  for (std::size_t i = 0; i < good.size(); ++i) {
    // The string keeps its full length with a NUL inside. A parser that stopped there would see a
    // cut text, and for bytes 21 to 27 that is one of the pieces accepted above.
    for (char bad : {'\0', '\xff', 'x'}) {
      std::string damaged = good;
      damaged[i] = bad;
      EXPECT_FALSE(ParseRoundTrip(damaged, 0).has_value()) << "byte " << i;
    }
  }
}

}  // namespace
}  // namespace sp
