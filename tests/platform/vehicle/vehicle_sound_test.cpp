/*
 * Checks car sound at two levels. The first tests call the pure functions that turn speed,
 * throttle, slip and impulse into pitch and volume, including NaN and out-of-range input. The
 * fixture tests then drive a shipped car and read the AudioSources its VehicleSound controls. They
 * cover the engine note, the tyre squeal, the wall hit, muting and a paused game.
 */
#include "platform/vehicle/vehicle_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "content/cars.h"
#include "content/catalogue.h"
#include "platform/physics/physics_fixture.h"

namespace sp {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The note climbs with the wheels' speed at any throttle and with the throttle at any speed,
// the same either way the wheels turn, and stays a sound the loop can play.
TEST(EngineNote, RisesWithTheWheelsSpeedAndTheThrottle) {
  const float top = 25;
  // The last speed lies above the top speed of 25. Pitch has to rise strictly there as well, so it
  // may not simply be capped at top speed.
  const float speeds[] = {0, 2, 6, 12, 20, 25, 30};
  const float throttles[] = {0, 0.3f, 0.7f, 1};
  for (float throttle : throttles)
    for (std::size_t i = 1; i < std::size(speeds); ++i) {
      const EngineNote slower = EngineNoteFor(speeds[i - 1], top, throttle);
      const EngineNote faster = EngineNoteFor(speeds[i], top, throttle);
      EXPECT_GT(faster.pitch, slower.pitch) << speeds[i] << " m/s, throttle " << throttle;
      // Volume may level off as speed grows, while pitch may not. For the throttle, further down,
      // both must rise strictly.
      EXPECT_GE(faster.volume, slower.volume) << speeds[i] << " m/s, throttle " << throttle;
      EXPECT_EQ(EngineNoteFor(-speeds[i], top, throttle).pitch, faster.pitch) << "in reverse";
    }
  for (float speed : speeds)
    for (std::size_t i = 1; i < std::size(throttles); ++i) {
      const EngineNote shut = EngineNoteFor(speed, top, throttles[i - 1]);
      const EngineNote open = EngineNoteFor(speed, top, throttles[i]);
      EXPECT_GT(open.pitch, shut.pitch) << speed << " m/s, throttle " << throttles[i];
      EXPECT_GT(open.volume, shut.volume) << speed << " m/s, throttle " << throttles[i];
    }
}

TEST(EngineNote, StaysInRangeForAnySpeedOrThrottle) {
  const float speeds[] = {0, 10, 1e6f, -1e6f, kNaN, std::numeric_limits<float>::infinity()};
  const float throttles[] = {0, 1, -1, 5, kNaN};
  // A top speed of zero or below would turn a plain speed / top into infinity, NaN or a wrong
  // sign, and the note must still come out finite and in range.
  const float tops[] = {25, 0, -3};
  for (float top : tops)
    for (float speed : speeds)
      for (float throttle : throttles) {
        const EngineNote n = EngineNoteFor(speed, top, throttle);
        EXPECT_TRUE(std::isfinite(n.pitch) && std::isfinite(n.volume)) << speed << " " << throttle;
        EXPECT_GE(n.pitch, 0.5f);
        EXPECT_LE(n.pitch, 3.0f);
        // Strictly above zero: this function gives an audible note even for bad input. The silence
        // of a paused game is checked on the car itself, in the last test.
        EXPECT_GT(n.volume, 0);
        EXPECT_LE(n.volume, 1);
      }
  const EngineNote idle = EngineNoteFor(0, 25, 0);
  const EngineNote flatOut = EngineNoteFor(25, 25, 1);
  EXPECT_GT(flatOut.pitch / idle.pitch, 3) << "from idle to full speed more than an octave";
}

// The expected result for one slip value. A volume of zero or more is an exact value; -1 and -2
// compare with the case before, with -2 meaning equal to it.
struct SquealCase {
  float slip;
  float volume;  // -1: louder than the case before
};

TEST(TyreSqueal, IsSilentWhileTheTyresGripAndFollowsTheSlideAfter) {
  // Order matters, as the relative cases look back at the previous one. With the threshold at 0.3,
  // a slip of exactly 0.3 is still silent and 0.35 is the first to be heard; 1.5 must match the
  // volume of 1.
  const SquealCase cases[] = {{0, 0},      {0.2f, 0}, {0.3f, 0},  {0.35f, -1}, {0.5f, -1},
                              {0.75f, -1}, {1, -1},   {1.5f, -2}, {kNaN, 0},   {-1, 0}};
  float before = 0;
  for (const SquealCase& c : cases) {
    const float v = SquealVolumeFor(c.slip, 0.3f);
    if (c.volume >= 0) {
      EXPECT_EQ(v, c.volume) << c.slip;
    }
    if (c.volume == -1) {
      EXPECT_GT(v, before) << c.slip;
    }
    if (c.volume == -2) {
      EXPECT_EQ(v, before) << "no louder than a full slide";
    }
    EXPECT_LE(v, 1);
    before = v;
  }
}

struct ImpactCase {
  float impulse;  // N s
  float volume;   // -1: louder than the case before
};

TEST(ImpactSound, GrowsWithTheImpulseAndIsCapped) {
  // The lower limit is inclusive: 799 is silent and 800 already sounds. From 9000 upward the
  // volume stays at 1, while NaN and negative impulses give silence.
  const ImpactCase cases[] = {{0, 0},    {500, 0},   {799, 0},   {800, -1}, {2000, -1}, {4500, -1},
                              {9000, 1}, {20000, 1}, {1e12f, 1}, {kNaN, 0}, {-50, 0}};
  float before = 0;
  for (const ImpactCase& c : cases) {
    const float v = ImpactVolumeFor(c.impulse, 800, 9000);
    if (c.volume >= 0) {
      EXPECT_EQ(v, c.volume) << c.impulse;
    }
    if (c.volume < 0) {
      EXPECT_GT(v, before) << c.impulse;
    }
    before = v;
  }
  // 4500 / 9000 = 0.5: the volume is counted from zero, not from the 800 threshold, which would
  // give about 0.45. A hit just at the threshold therefore starts at about 0.09, not at nothing.
  EXPECT_FLOAT_EQ(ImpactVolumeFor(4500, 800, 9000), 0.5f) << "in proportion to the impulse";
}

// The first shipped car on flat ground: its sounds as the game builds them.
class VehicleSoundTest : public test::GroundTest {
 protected:
  void SetUp() override {
    GroundTest::SetUp();
    car = &engine.Instantiate(PlayerCarPrefab(ShippedCatalogue().cars.at(0)), {0, 0.05f, -100}, {});
    vc = car->GetComponent<VehicleController>();
    sound = car->GetComponent<VehicleSound>();
    // A failed ASSERT in SetUp makes the framework skip the test body, so the helpers below don't
    // dereference a missing source.
    ASSERT_NE(sound, nullptr) << "every player car carries its sounds";
    ASSERT_NE(sound->engineNote.get(), nullptr);
    ASSERT_NE(sound->tyreSqueal.get(), nullptr);
    ASSERT_NE(sound->impact.get(), nullptr);
    Run(0.5);
  }
  void DriveUpTo(float speed) {
    vc->input = {};
    vc->input.throttle = 1;
    for (int i = 0; i < 60 * 10 && vc->speed() < speed; ++i) Run(1.0 / 60);
  }
  AudioSource& Note() { return *sound->engineNote.get(); }
  AudioSource& Squeal() { return *sound->tyreSqueal.get(); }
  GameObject* car = nullptr;
  VehicleController* vc = nullptr;
  VehicleSound* sound = nullptr;
};

TEST_F(VehicleSoundTest, TheEngineNoteIdlesThenClimbsWithTheCarAndTheThrottle) {
  EXPECT_TRUE(Note().loop);
  EXPECT_TRUE(Squeal().loop);
  const float idle = Note().pitch;
  const float idleVolume = Note().volume;
  EXPECT_GT(idleVolume, 0) << "the engine is heard idling";
  vc->input.throttle = 1;
  // Two frames only: the car has hardly begun to move, so the rise comes from the throttle and not
  // from the wheels.
  Run(1.0 / 30);
  const float opened = Note().pitch;
  EXPECT_GT(opened, idle) << "the throttle alone raises it";
  DriveUpTo(8);
  const float at8 = Note().pitch;
  DriveUpTo(15);
  const float at15 = Note().pitch;
  EXPECT_GT(at8, opened);
  EXPECT_GT(at15, at8);
  EXPECT_GT(Note().volume, idleVolume);
  EXPECT_NEAR(vc->wheelSpeed(), vc->speed(), 1.0f) << "rolling wheels turn with the road";
  vc->input = {};
  // Again just two frames, so the wheels are still turning at nearly the old speed when the pitch
  // is read.
  Run(1.0 / 30);
  EXPECT_LT(Note().pitch, at15) << "off the throttle it drops";
  EXPECT_GT(Note().pitch, idle) << "but the rolling wheels still hold it up";
}

TEST_F(VehicleSoundTest, TheTyresSquealOnlyWhileTheySlide) {
  DriveUpTo(12);
  float loudest = 0;
  for (int i = 0; i < 60; ++i) {
    vc->input.throttle = 1;
    Run(1.0 / 60);
    loudest = std::max(loudest, Squeal().volume);
  }
  EXPECT_EQ(loudest, 0) << "driving straight";
  vc->input = {};
  vc->input.brake = 1;
  vc->input.handbrake = true;
  vc->input.steer = 1;
  for (int i = 0; i < 60; ++i) {
    Run(1.0 / 60);
    // Goes on from the maximum of the straight drive, which the check above expects to be 0, so a
    // rise here belongs to the slide.
    loudest = std::max(loudest, Squeal().volume);
  }
  EXPECT_GT(loudest, 0.1f) << "a locked, turning slide";
  vc->input = {};
  Run(3);
  EXPECT_EQ(Squeal().volume, 0) << "at rest again";
}

TEST_F(VehicleSoundTest, AHardHitSoundsOnceLouderThanALightOne) {
  test::AddStaticBox(engine, "Wall", {0, 1, -70}, {20, 2, 1});
  DriveUpTo(12);
  AudioSource& hit = *sound->impact.get();
  // Ends on the frame the hit is first played, or after 4 s, so the volume read next belongs to
  // that first hit.
  for (int i = 0; i < 60 * 4 && hit.playCount() == 0; ++i) {
    vc->input.throttle = 1;
    Run(1.0 / 60);
  }
  ASSERT_GE(hit.playCount(), 1) << "the wall is heard";
  EXPECT_GT(hit.volume, 0.3f) << "a hit at 12 m/s is loud";
  EXPECT_LE(hit.volume, 1);
  // Copied now because the same AudioSource plays the next hit and its volume changes with it.
  const float hard = hit.volume;

  // A second, gentle touch: the car creeps into the wall.
  vc->input = {};
  vc->input.reverse = true;
  vc->input.throttle = 1;
  Run(1.0);
  vc->input = {};
  vc->input.brake = 1;
  Run(2.0);
  // Read only after the car has backed off and braked, so a sound made on the way doesn't pass for
  // the second touch.
  const int hits = hit.playCount();
  vc->input = {};
  vc->input.throttle = 0.3f;
  // Stays at -1 if the creeping car makes no sound within 6 s, which passes the check below as
  // "silent".
  float soft = -1;
  for (int i = 0; i < 60 * 6 && hit.playCount() == hits; ++i) Run(1.0 / 60);
  if (hit.playCount() > hits) soft = hit.volume;
  EXPECT_LT(soft, hard) << "a creep is quieter than a crash, or silent";
}

TEST_F(VehicleSoundTest, MutedOrStandingStillItIsSilent) {
  DriveUpTo(8);
  sound->muted = true;
  Run(1.0 / 60);
  EXPECT_TRUE(Note().mute);
  EXPECT_TRUE(Squeal().mute);
  EXPECT_TRUE(sound->impact->mute);
  EXPECT_FALSE(Note().audible());
  sound->muted = false;
  Run(1.0 / 60);
  EXPECT_TRUE(Note().audible());

  // A pause is handled through the volume, not the mute flag. Frames still have to be processed at
  // time scale 0, or the volumes would keep their last values.
  engine.SetTimeScale(0);  // paused
  Run(1.0 / 60);
  EXPECT_EQ(Note().volume, 0);
  EXPECT_EQ(Squeal().volume, 0);
  EXPECT_FALSE(Note().audible());
  engine.SetTimeScale(1);
  Run(1.0 / 60);
  EXPECT_TRUE(Note().audible());
}

}  // namespace
}  // namespace sp
