#include "gameplay/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

// Thirty seconds of analogue driving as the autopilot or a wheel gives it: the throttle hunting
// around the wanted speed (on, then the brake, then on again, every step or two), the steering
// moving by a little nearly every step with a few large swings.
Replay ThirtySecondAnalogueDrive() {
  Replay r = ThirtySecondDrive();
  r.events.clear();
  std::uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  double steer = 0;
  for (std::size_t step = 0; step < r.inputs.size(); ++step) {
    ReplayInput& in = r.inputs[step];
    const bool brake = next() % 3 == 0;
    in.throttle = brake ? 0 : static_cast<std::uint8_t>(step < 60 ? 255 : 64);
    in.brake = brake ? static_cast<std::uint8_t>(51 + next() % 2) : 0;
    steer += (static_cast<int>(next() % 5) - 2) * 0.7 + (next() % 200 == 0 ? 40 : 0);
    steer = std::clamp(steer, -127.0, 127.0);
    in.steer = static_cast<std::int8_t>(std::lround(steer));
    in.handbrake = false;
    in.reverse = false;
  }
  return r;
}

TEST(ReplayFormat, ARunComesBackAsItWasAndThirtySecondsOfDrivingFitInTwoKilobytes) {
  for (const Replay& drive : {ThirtySecondDrive(), ThirtySecondAnalogueDrive()}) {
    const std::string bytes = EncodeReplay(drive);
    EXPECT_LE(bytes.size(), 2048u);
    std::string error;
    const auto back = DecodeReplay(bytes, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, drive);
  }
}

// The coding's corners: the first step, the largest jumps each way, every button, noise that no
// model predicts, one step, a long run that never changes.
TEST(ReplayFormat, EveryInputComesBackExactly) {
  std::vector<std::vector<ReplayInput>> drives;
  drives.push_back({{255, 255, -127, true, true}});
  drives.push_back({{0, 0, 127, false, false},
                    {255, 0, -127, false, true},
                    {0, 255, 127, true, false},
                    {1, 254, -126, true, true},
                    {0, 0, 0, false, false},
                    {255, 255, 127, true, true}});
  std::uint32_t seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  std::vector<ReplayInput> noise(3000);
  for (ReplayInput& in : noise)
    in = {static_cast<std::uint8_t>(next()), static_cast<std::uint8_t>(next()),
          static_cast<std::int8_t>(static_cast<int>(next() % 255) - 127), next() % 2 == 0,
          next() % 2 == 0};
  drives.push_back(noise);
  drives.push_back(std::vector<ReplayInput>(kReplayMaxSteps, {200, 0, -3, false, false}));
  for (const auto& inputs : drives) {
    Replay r = ThirtySecondDrive();
    r.events.clear();
    r.inputs = inputs;
    std::string error;
    const auto back = DecodeReplay(EncodeReplay(r), error);
    ASSERT_TRUE(back) << error << " (" << inputs.size() << " steps)";
    EXPECT_EQ(back->inputs, inputs);
  }
}

// A best run kept by an earlier build, in format 1 (runs of equal steps), still reads: ten steps
// of full throttle, twenty steered full left with the handbrake, ten braking; a revive given
// between frames before step 5.
TEST(ReplayFormat, AFormatOneFileStillReads) {
  const std::string bytes(
      "SPRP\x01\x00"
      "\x01\x00\x00\x00\x03\x00\x02\x00"
      "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff\x00"
      "\xa0\x02\x00\x00"
      "\x28\x01\x05\x81"
      "\xa1\xff\x0c\x14\x81\x01\xa3\x00\xc8",
      47);
  std::string error;
  const auto replay = DecodeReplay(bytes, error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(replay->determinismVersion, 1u);
  EXPECT_EQ(replay->levelNumber, 3);
  EXPECT_EQ(replay->carNumber, 2);
  EXPECT_EQ(replay->courseHash, 0x8877665544332211ULL);
  EXPECT_EQ(replay->carHash, 0x00ffeeddccbbaa99ULL);
  EXPECT_EQ(replay->finishMillis, 672);
  ASSERT_EQ(replay->events.size(), 1u);
  EXPECT_EQ(replay->events[0], (ReplayEvent{5, ReplayEventKind::Revive, true}));
  ASSERT_EQ(replay->inputs.size(), 40u);
  const ReplayInput launch{255, 0, 0, false, false}, turn{255, 0, -127, true, false},
      stop{0, 200, -127, true, false};
  for (std::size_t i = 0; i < 40; ++i)
    EXPECT_EQ(replay->inputs[i], i < 10 ? launch : i < 30 ? turn : stop) << "step " << i;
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
      {"#! options: --clock 2026-12-26T04:08:00+00:00\nframes 1\n", "it is a script of commands"},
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
  // Claim a step fewer or more than the inputs hold.
  const std::string bytes = EncodeReplay(ThirtySecondDrive());
  const std::size_t countAt = 4 + 2 + 4 + 2 + 2 + 8 + 8 + 4;
  ASSERT_EQ(static_cast<unsigned char>(bytes[countAt]), (1800 & 0x7f) | 0x80);
  for (const int steps : {1799, 1801}) {
    std::string claimed = bytes;
    claimed[countAt] = static_cast<char>((steps & 0x7f) | 0x80);
    EXPECT_FALSE(DecodeReplay(claimed, error)) << steps;
    EXPECT_NE(error.find("inputs"), std::string::npos) << error;
  }
}

// A byte of the coded inputs changed anywhere, by one bit or by many: the file is refused, or
// (rarely) it reads as other inputs, which the check by playing them again refuses; it never
// reads as the recorded run.
TEST(ReplayFormat, AChangedInputByteNeverReadsAsTheRecordedRun) {
  const Replay drive = ThirtySecondAnalogueDrive();
  const std::string bytes = EncodeReplay(drive);
  const std::size_t inputsAt = 4 + 2 + 4 + 2 + 2 + 8 + 8 + 4 + 2 + 1;
  int refused = 0;
  for (std::size_t at = inputsAt; at < bytes.size(); ++at)
    for (const int change : {0x01, 0x80, 0xff}) {
      std::string changed = bytes;
      changed[at] = static_cast<char>(changed[at] ^ change);
      std::string error;
      const auto back = DecodeReplay(changed, error);
      if (!back) {
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        ++refused;
        continue;
      }
      EXPECT_NE(back->inputs, drive.inputs) << "byte " << at;
    }
  EXPECT_GT(refused, 0);
}

TEST(ReplayFormat, ContentHashSeesEveryByte) {
  EXPECT_NE(ContentHash("level {1}"), ContentHash("level {2}"));
  EXPECT_NE(ContentHash("ab"), ContentHash("ba"));
  EXPECT_EQ(ContentHash("same"), ContentHash(std::string("same")));
}

}  // namespace
}  // namespace sp
