/*
 * Checks how the simulator's command line becomes a set of options. ParseRunnerOptions takes the
 * arguments without the program's name and returns the options together with an error text; an
 * empty error means the line was accepted, so the tests look at it before they read the options.
 * Refused lines are judged by their error alone. The usage text is checked separately, by
 * searching it for the words a user needs.
 */
#include "app/runner/runner_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/runner/iso_time.h"

namespace sp {
namespace {

// A cap that was not given is an empty optional, which is not the same as a cap of 0 seconds;
// ReadsEveryOption checks the latter.
TEST(RunnerOptions, DefaultsMatchAFreshPhone) {
  ParsedOptions p = ParseRunnerOptions({});
  ASSERT_TRUE(p.error.empty());
  const RunnerOptions& o = p.options;
  EXPECT_EQ(FormatIsoTime(o.clock), "2026-01-01T12:00:00.0000000+00:00");
  EXPECT_EQ(o.scene, 0);
  EXPECT_TRUE(o.adsFill);
  EXPECT_FALSE(o.adCapSeconds.has_value());
  EXPECT_TRUE(o.online);
  EXPECT_EQ(o.seed, 1u);
  EXPECT_FALSE(o.json);
  EXPECT_TRUE(o.dataDir.empty());
  EXPECT_TRUE(o.scriptPath.empty());
}

// The values all differ from the defaults, so an option that was read but not stored would show.
// The clock keeps its offset: +01:00 becomes 60 minutes, and the time prints back as 10:00 local
// rather than 09:00 UTC.
TEST(RunnerOptions, ReadsEveryOption) {
  ParsedOptions p =
      ParseRunnerOptions({"--script", "a.sim", "--data-dir", "/tmp/x", "--clock",
                          "2026-12-23T10:00:00+01:00", "--scene", "2", "--ads", "nofill",
                          "--ad-cap", "0", "--net", "offline", "--seed", "42", "--json"});
  ASSERT_TRUE(p.error.empty()) << p.error;
  const RunnerOptions& o = p.options;
  EXPECT_EQ(o.scriptPath, "a.sim");
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(o.clock.utcOffsetMinutes, 60);
  EXPECT_EQ(FormatIsoTime(o.clock), "2026-12-23T10:00:00.0000000+01:00");
  EXPECT_EQ(o.scene, 2);
  EXPECT_FALSE(o.adsFill);
  // Checked with ASSERT because the next line dereferences the optional.
  ASSERT_TRUE(o.adCapSeconds.has_value());
  EXPECT_EQ(*o.adCapSeconds, 0.0);
  EXPECT_FALSE(o.online);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_TRUE(o.json);
}

// The bad values fail for different reasons. 30 February and hour 25 have the right shape but name
// no real time, a lone --clock lacks its value, --json=yes gives a value to a switch, and
// --player-data cannot be combined with --data-dir.
TEST(RunnerOptions, RefusesBadValuesWithOneLineNamingTheOption) {
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"--clock", "tomorrow"}, "--clock"},
      {{"--clock", "2026-02-30T10:00:00+00:00"}, "--clock"},
      {{"--clock", "2026-01-01T25:00:00+00:00"}, "--clock"},
      {{"--clock"}, "--clock"},
      {{"--scene", "x"}, "--scene"},
      {{"--scene", "-1"}, "--scene"},
      {{"--ads", "maybe"}, "--ads"},
      {{"--ad-cap", "-5"}, "--ad-cap"},
      {{"--ad-cap", "soon"}, "--ad-cap"},
      {{"--net", "wifi"}, "--net"},
      {{"--seed", "1.5"}, "--seed"},
      {{"--data-dir", ""}, "--data-dir"},
      {{"--data="}, "--data"},
      {{"--json=yes"}, "--json"},
      {{"--player-data", "--data-dir", "/tmp/x"}, "--player-data"},
      {{"--fast"}, "--fast"},
  };
  for (const auto& c : cases) {
    ParsedOptions p = ParseRunnerOptions(c.args);
    EXPECT_NE(p.error.find(c.mentions), std::string::npos) << c.args[0] << ": " << p.error;
    EXPECT_EQ(p.error.find('\n'), std::string::npos) << p.error;
  }
}

TEST(RunnerOptions, DataFolderAnswersToBothNamesAndEitherForm) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--data-dir", "/tmp/x"},
                                               {"--data", "/tmp/x"},
                                               {"--data-dir=/tmp/x"},
                                               {"--data=/tmp/x"}}) {
    ParsedOptions p = ParseRunnerOptions(args);
    // Compared with an empty text instead of calling empty(), so that a failure prints the
    // parser's message.
    EXPECT_EQ(p.error, "") << args[0];
    EXPECT_EQ(p.options.dataDir, "/tmp/x") << args[0];
  }
}

// 10:00 at +01:00 is 09:00 UTC, so the four texts agree. The last is half a second later, and the
// division by 1'000'000 drops that half second.
TEST(RunnerOptions, ClockAcceptsTheRoundTripForms) {
  for (const char* text : {"2026-12-23T10:00:00+01:00", "2026-12-23T10:00:00.0000000+01:00",
                           "2026-12-23T09:00:00Z", "2026-12-23T09:00:00.5Z"}) {
    ParsedOptions p = ParseRunnerOptions({"--clock", text});
    ASSERT_TRUE(p.error.empty()) << text << ": " << p.error;
    // All name the same moment, to the second.
    EXPECT_EQ(p.options.clock.unixMicros / 1'000'000, 1798016400) << text;  // 2026-12-23T09:00:00Z
  }
}

// The words are looked for as plain substrings, so the usage text can be laid out freely. A new
// command or option is covered here only once its word is added to the list.
TEST(RunnerOptions, UsageNamesEveryCommandAndOption) {
  std::string usage = RunnerUsage();
  for (const char* word : {"--script",
                           "--data-dir",
                           "--clock",
                           "--scene",
                           "--ads",
                           "--ad-cap",
                           "--net",
                           "--seed",
                           "--json",
                           "--junit",
                           "set field",
                           "expect no",
                           "active-self",
                           "colour",
                           "fill",
                           "picture",
                           "position",
                           "rotation",
                           "scale",
                           "notification",
                           "toast",
                           "link",
                           "consent-passed",
                           "banner-hidden",
                           "load",
                           "Class[N]",
                           "Class@/Path",
                           "wait",
                           "frames",
                           "tap",
                           "press",
                           "release",
                           "toggle",
                           "call",
                           "key",
                           "autopilot",
                           "app",
                           "clock",
                           "set store",
                           "print",
                           "expect [no] custom-event",
                           "expect [no] ad",
                           "expect timescale",
                           "expect field"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace sp
