/*
 * Feeds argument lists, without a program name, straight to ParseWindowOptions and checks what
 * comes back; no window is opened. The result carries both the options and an error text, and an
 * empty error means the line was accepted. One test walks through accepted lines and reads the
 * options they set, the other runs a table of refused lines and compares only the error text.
 */
#include "platform/render/window_options.h"

#include <gtest/gtest.h>

namespace sp::render {
namespace {

TEST(WindowOptions, GoodCommandLinesAreReadAndPicturesGetTheirDefaults) {
  // `p` is overwritten by each parse, so the checks on one command line have to come before the
  // next call. An empty list is valid and gives a 1280x720 window with no picture.
  ParsedWindowOptions p = ParseWindowOptions({});
  EXPECT_EQ(p.error, "");
  EXPECT_FALSE(p.options.screenshot());
  EXPECT_EQ(p.options.width, 1280);
  EXPECT_EQ(p.options.height, 720);

  p = ParseWindowOptions({"--screenshot", "menu.png", "--scene", "1"});
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.options.screenshotPath, "menu.png");
  EXPECT_EQ(p.options.scene, 1);
  // With no --frames, --after or --script to decide it, the picture falls back to the default
  // count; choosing a scene does not change that.
  EXPECT_EQ(p.options.frames, WindowOptions::kDefaultScreenshotFrames);

  p = ParseWindowOptions({"--screenshot", "a.png", "--after", "2.5"});
  EXPECT_EQ(p.error, "");
  // Seconds become frames at 60 a second: 2.5 * 60 = 150.
  EXPECT_EQ(p.options.frames, 150);

  p = ParseWindowOptions({"--screenshot", "a.bmp", "--script", "s.sim"});
  EXPECT_EQ(p.options.frames, 1) << "after a script the picture shows where it ended";

  p = ParseWindowOptions({"--size", "800x600", "--fullscreen", "--no-vsync", "--no-sound", "--data",
                          "/tmp/x", "--stats", "--screenshot", "f.png", "--frames", "3"});
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.options.width, 800);
  EXPECT_EQ(p.options.height, 600);
  EXPECT_TRUE(p.options.fullscreen);
  EXPECT_FALSE(p.options.vsync);
  EXPECT_FALSE(p.options.sound);
  EXPECT_TRUE(p.options.stats);
  EXPECT_EQ(p.options.dataDir, "/tmp/x");
  // An explicit --frames replaces the default count.
  EXPECT_EQ(p.options.frames, 3);
  // Quality has an unset state apart from its levels, so "not asked" can be told from "low".
  EXPECT_FALSE(p.options.quality) << "chosen from the first seconds unless asked";

  p = ParseWindowOptions({"--replay", "best-level3.replay"});
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.options.replayPath, "best-level3.replay");
  EXPECT_FALSE(p.options.screenshot());

  p = ParseWindowOptions({"--quality", "medium"});
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.options.quality, Quality::Medium);
  EXPECT_FALSE(p.options.fixedScale) << "the scale follows frame times unless asked";
  p = ParseWindowOptions({"--quality", "low", "--fixed-scale"});
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.options.quality, Quality::Low);
  EXPECT_TRUE(p.options.fixedScale);

  // The same names as the headless runner's.
  p = ParseWindowOptions(
      {"--data-dir", "/tmp/y", "--version", "--screenshot=-.png", "--script", "-"});
  // --data-dir fills the same field as --data above. A value may start with a dash when joined by
  // "=", and a lone "-" is taken as a value, not as an option.
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.options.dataDir, "/tmp/y");
  EXPECT_TRUE(p.options.version);
  EXPECT_EQ(p.options.screenshotPath, "-.png");
  EXPECT_EQ(p.options.scriptPath, "-");

  // Recording goes with a window size; the table below holds the options it refuses.
  p = ParseWindowOptions({"--record", "session.sim", "--size", "1024x576"});
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.options.recordPath, "session.sim");
  EXPECT_FALSE(p.options.screenshot());
}

// Where --frames and --after clash, the message leads with whichever came second, so both orders
// are listed. A size that is too small and one that cannot be read share one message.
TEST(WindowOptions, BadCommandLinesSayWhatIsWrong) {
  const struct {
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {{"--frames", "10"}, "--frames only counts towards a --screenshot"},
      {{"--script", "s.sim"}, "--script only runs with --screenshot"},
      {{"--quality", "ultra"}, "--quality needs low, medium or high, not 'ultra'"},
      {{"--screenshot"}, "--screenshot needs a value (see --help)"},
      {{"--data-dir", ""}, "--data-dir needs a value (see --help)"},
      {{"--fullscreen=yes"}, "--fullscreen takes no value (see --help)"},
      {{"--screenshot", "a.png", "--frames", "0"},
       "--frames needs a whole number from 1 to 1000000, not '0'"},
      {{"--screenshot", "a.png", "--frames", "12x"},
       "--frames needs a whole number from 1 to 1000000, not '12x'"},
      {{"--scene", "-1"}, "--scene needs a scene number (0, 1 or 2), not '-1'"},
      {{"--size", "100x100"}, "--size needs WIDTHxHEIGHT of at least 320x200, not '100x100'"},
      {{"--size", "wide"}, "--size needs WIDTHxHEIGHT of at least 320x200, not 'wide'"},
      {{"--bogus"}, "unknown option '--bogus' (see --help)"},
      {{"--record", "s.sim", "--screenshot", "a.png"},
       "--record plays a session: it cannot go with --screenshot"},
      {{"--record", "s.sim", "--replay", "best-level1.replay"},
       "--record plays a session: it cannot go with --replay"},
      {{"--record", "s.sim", "--data-dir", "/tmp/x"},
       "--record plays from a fresh store, as its script will: it cannot go with --data-dir"},
      {{"--record"}, "--record needs a value (see --help)"},
      {{"--screenshot", "a.png", "--after", "0"},
       "--after needs seconds above 0 and up to 10000, not '0'"},
      {{"--screenshot", "a.png", "--after", "soon"},
       "--after needs seconds above 0 and up to 10000, not 'soon'"},
      {{"--screenshot", "a.png", "--frames", "3", "--after", "1"},
       "--after cannot go with --frames: give one of them"},
      {{"--screenshot", "a.png", "--after", "1", "--frames", "3"},
       "--frames cannot go with --after: give one of them"},
      {{"--after", "1"}, "--after only counts towards a --screenshot"},
      {{"--replay"}, "--replay needs a value (see --help)"},
      {{"--replay", "r.replay", "--screenshot", "a.png", "--script", "s.sim"},
       "--replay cannot go with --script: a watched replay takes no commands"},
  };
  // The whole message is compared, so rewording one means changing its row here. EXPECT_EQ lets
  // the loop go on after a mismatch, so one run reports all the rows that differ.
  for (const auto& c : cases) EXPECT_EQ(ParseWindowOptions(c.args).error, c.expected);
}

}  // namespace
}  // namespace sp::render
