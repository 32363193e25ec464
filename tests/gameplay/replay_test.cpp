#include "gameplay/replay.h"

#include <gtest/gtest.h>

#include <string>

namespace sp {
namespace {

// Thirty seconds of keyboard driving: full throttle with steering taps, a brake, a reverse
// manoeuvre and a revive.
Replay ThirtySecondDrive() {
  Replay r;
  r.determinismVersion = 3;
  r.levelNumber = 7;
  r.carNumber = 2;
  r.courseHash = 0x0123456789abcdefULL;
  r.carHash = 0xfedcba9876543210ULL;
  r.finishMillis = 30000;
  for (int step = 0; step < 1800; ++step) {
    ReplayInput in;
    in.throttle = step % 300 < 240 ? 255 : 0;
    in.brake = step % 300 >= 270 ? 200 : 0;
    in.steer = static_cast<std::int8_t>(step % 120 < 30 ? 127 : step % 120 < 60 ? -90 : 0);
    in.handbrake = step % 600 > 590;
    in.reverse = step > 1500 && step < 1560;
    r.inputs.push_back(in);
  }
  r.events = {{900, ReplayEventKind::Revive},
              {900, ReplayEventKind::Reset, true},
              {1700, ReplayEventKind::Revive}};
  return r;
}

TEST(ReplayFormat, ARunComesBackAsItWasAndThirtySecondsOfDrivingFitInTwoKilobytes) {
  const Replay drive = ThirtySecondDrive();
  const std::string bytes = EncodeReplay(drive);
  EXPECT_LE(bytes.size(), 2048u);
  std::string error;
  const auto back = DecodeReplay(bytes, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, drive);
}

// Every way a file can be damaged or foreign gives one line naming the fault, never a replay.
TEST(ReplayFormat, DamagedOrForeignBytesAreRefusedWithTheirReason) {
  const std::string good = EncodeReplay(ThirtySecondDrive());
  std::string otherVersion = good;
  otherVersion[4] = 9;
  std::string noLevel = good;
  noLevel[10] = noLevel[11] = 0;
  const struct {
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"", "not a replay of this game"},
      {"{\"level\": 1}", "not a replay of this game"},
      {otherVersion, "replay format 9 is not known"},
      {noLevel, "names level 0"},
      {good.substr(0, 20), "cut short in its header"},
      {good.substr(0, 30), "cut short in its header"},
      {good.substr(0, good.size() - 1), "cut short in its inputs"},
      {good + "x", "bytes after its last input"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(DecodeReplay(c.bytes, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(ReplayFormat, ARunLongerThanItsStepsOrAnEventAfterTheFinishIsRefused) {
  Replay r = ThirtySecondDrive();
  r.events.push_back({1801, ReplayEventKind::Revive});
  std::string error;
  EXPECT_FALSE(DecodeReplay(EncodeReplay(r), error));
  EXPECT_NE(error.find("after the finish"), std::string::npos) << error;
  r = ThirtySecondDrive();
  std::string bytes = EncodeReplay(r);
  // Claim one step fewer than the runs hold: the last run no longer fits.
  const std::size_t countAt = 4 + 2 + 4 + 2 + 2 + 8 + 8 + 4;
  ASSERT_EQ(static_cast<unsigned char>(bytes[countAt]), (1800 & 0x7f) | 0x80);
  bytes[countAt] = static_cast<char>((1799 & 0x7f) | 0x80);
  EXPECT_FALSE(DecodeReplay(bytes, error));
  EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
}

TEST(ReplayFormat, ContentHashSeesEveryByte) {
  EXPECT_NE(ContentHash("level {1}"), ContentHash("level {2}"));
  EXPECT_NE(ContentHash("ab"), ContentHash("ba"));
  EXPECT_EQ(ContentHash("same"), ContentHash(std::string("same")));
}

}  // namespace
}  // namespace sp
