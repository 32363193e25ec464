// Every shipped course, driven from spawn to finish by the autopilot in the headless engine, the
// way a player's run goes: the real gameplay scene, the real car, the real course file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/autopilot.h"
#include "content/cars.h"
#include "content/catalogue.h"
#include "content/course_loader.h"
#include "content/scenes.h"
#include "gameplay/finish_line.h"
#include "gameplay/game_manager.h"
#include "gameplay/obstacles.h"
#include "gameplay/revive_manager.h"
#include "gameplay/revive_trigger_point.h"
#include "gameplay/ui_controller.h"
#include "key_driver.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_touch_controls.h"
#include "state/game_session.h"
#include "state/progress_store.h"

namespace sp {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kCourseCount = 18;
// Past this much simulated time a run that has shown no panel is stuck: a three-star course
// never needs more.
constexpr double kGiveUpSeconds = 45;
constexpr double kThreeStarSeconds = 30;
// The completion panel, whose clock the stars read, comes this long after the finish.
constexpr double kPanelDelay = 4;

struct Contact {
  std::string hazard;
  double at = 0;  // scene time
  Vec3 carAt;
};

std::string Describe(const std::vector<Contact>& contacts) {
  std::string out;
  for (const Contact& c : contacts) {
    char line[160];
    std::snprintf(line, sizeof line, "\n  %s at %.2f s, car at (%.1f, %.1f, %.1f)",
                  c.hazard.c_str(), c.at, c.carAt.x, c.carAt.y, c.carAt.z);
    out += line;
  }
  return out;
}

// Records every solid contact the car makes with the hazard it sits on.
class HazardProbe final : public Component {
  SP_COMPONENT(HazardProbe)

 public:
  std::vector<Contact>* contacts = nullptr;
  void OnCollisionEnter(const Collision& collision) override {
    if (collision.gameObject == nullptr || collision.gameObject->tag != "Player") return;
    contacts->push_back({gameObject().name(), engine().timeSinceLevelLoad(),
                         collision.gameObject->transform().position()});
  }
};

// Notes when the car first enters the finish trigger.
class FinishProbe final : public Component {
  SP_COMPONENT(FinishProbe)

 public:
  double* reachedAt = nullptr;
  void OnTriggerEnter(Collider& other) override {
    if (other.gameObject().tag == "Player" && *reachedAt < 0)
      *reachedAt = engine().timeSinceLevelLoad();
  }
};

struct RunResult {
  bool completed = false;  // the completion panel came up
  bool failed = false;     // the failure panel came up
  double finishAt = -1;    // scene time the car entered the finish trigger
  double panelAt = -1;     // scene time the completion or failure panel appeared
  int stars = 0;           // written for the level at completion
  std::vector<Contact> hazardContacts;
  std::string stuckAt;  // where the car was when the run gave up
};

// The autopilot's finish time of each course and car, kept across the tests of this program so
// that a course already driven by one test is not driven again by the next (-1: no finish).
std::map<std::pair<int, int>, double>& AutopilotFinishes() {
  static std::map<std::pair<int, int>, double> finishes;
  return finishes;
}

class CourseDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
    engine_ = std::make_unique<Engine>();
    RegisterGameScenes(*engine_);
  }
  void TearDown() override { engine_.reset(); }

  Engine& engine() { return *engine_; }

  // Loads the gameplay scene for `levelNumber` with car `carNumber` through the store entries the
  // scene reads and turns the autopilot on. `route` replaces the course's route when given.
  void Start(int levelNumber, int carNumber, RunResult& r, const std::vector<Vec3>* route = nullptr,
             float routeSpeed = 10, bool autopilot = true) {
    ProgressStore(engine()).WriteInt(keys::kLevelNo, levelNumber);
    ProgressStore(engine()).WriteInt(keys::kCarNo, carNumber);
    engine().LoadSceneNow(2);
    for (obstacles* o : engine().FindObjectsOfType<obstacles>(true))
      o->gameObject().AddComponent<HazardProbe>().contacts = &r.hazardContacts;
    for (FinishLine* f : engine().FindObjectsOfType<FinishLine>(true))
      f->gameObject().AddComponent<FinishProbe>().reachedAt = &r.finishAt;
    engine().RunFrameSeconds(kFrame);
    if (!autopilot) return;
    ASSERT_TRUE(SetAutopilot(engine(), true, ShippedCatalogue().courses));
    if (route != nullptr) {
      Autopilot& p = pilot();
      p.route = *route;
      p.routeSpeed.assign(route->size(), routeSpeed);
      p.Restart();
    }
  }

  // Runs frames until a result panel shows or the run gives up.
  void RunToPanel(int levelNumber, RunResult& r) {
    UIController& hud = ui();
    GameObject* complete = hud.levelComplete.get();
    GameObject* fail = hud.levelFail.get();
    while (engine().timeSinceLevelLoad() < kGiveUpSeconds) {
      engine().RunFrameSeconds(kFrame);
      if (complete->activeSelf() || fail->activeSelf()) break;
    }
    r.completed = complete->activeSelf();
    r.failed = fail->activeSelf();
    if (r.completed || r.failed) r.panelAt = engine().timeSinceLevelLoad();
    r.stars = ProgressStore(engine()).ReadInt(keys::StarLevel(levelNumber), 0);
    const Vec3 p = car().transform().position();
    char at[80];
    std::snprintf(at, sizeof at, "(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
    r.stuckAt = at;
  }

  RunResult Drive(int levelNumber, int carNumber, const std::vector<Vec3>* route = nullptr) {
    RunResult r;
    Start(levelNumber, carNumber, r, route);
    if (!HasFatalFailure()) RunToPanel(levelNumber, r);
    if (route == nullptr && !HasFatalFailure())
      AutopilotFinishes()[{levelNumber, carNumber}] =
          r.completed && r.hazardContacts.empty() ? r.finishAt : -1;
    return r;
  }

  // The autopilot's finish time on a course with a car, driven now unless an earlier test did.
  double FinishTime(int levelNumber, int carNumber) {
    const auto known = AutopilotFinishes().find({levelNumber, carNumber});
    if (known != AutopilotFinishes().end()) return known->second;
    TearDown();
    SetUp();
    Drive(levelNumber, carNumber);
    return AutopilotFinishes()[{levelNumber, carNumber}];
  }

  UIController& ui() { return *engine().FindObjectOfType<UIController>(); }
  GameObject& car() { return *engine().FindObjectOfType<GameManager>()->CurrentCar.get(); }
  Autopilot& pilot() { return *car().GetComponent<Autopilot>(); }

 private:
  std::unique_ptr<Engine> engine_;
};

struct Case {
  int level;
  int car;
};

class EveryCourse : public CourseDrive, public ::testing::WithParamInterface<Case> {};

TEST_P(EveryCourse, ReachesTheFinishCleanlyWithinItsThreeStarBound) {
  const auto [level, car] = GetParam();
  const CourseInfo& info = ShippedCatalogue().courses.infos.at(static_cast<std::size_t>(level - 1));
  ASSERT_TRUE(ShippedCatalogue().courses.prefabs.at(static_cast<std::size_t>(level - 1)).valid())
      << info.file << " does not load";
  const RunResult r = Drive(level, car);
  EXPECT_TRUE(r.hazardContacts.empty())
      << info.file << " touched hazards:" << Describe(r.hazardContacts);
  EXPECT_GE(r.finishAt, 0) << info.file << ": never reached the finish; car at " << r.stuckAt;
  ASSERT_TRUE(r.completed) << info.file << ": no completion panel; car at " << r.stuckAt;
  EXPECT_LE(r.panelAt, info.threeStarSeconds + kFrame)
      << info.file << ": panel at " << r.panelAt << " s, finish at " << r.finishAt << " s";
  // Within its own bound, which never passes the 30 s of the star rule: three stars stored.
  EXPECT_EQ(r.stars, 3);
  // The end-of-level view is filmed from outside the finish gate, not through its walls.
  GameObject* endCamera = CourseDrive::car().GetComponent<finishCamera>()->endCamera.get();
  ASSERT_TRUE(endCamera->activeSelf());
  for (FinishLine* finish : engine().FindObjectsOfType<FinishLine>()) {
    const Transform& gate = finish->transform();
    const Vec3 half = finish->gameObject().GetComponent<BoxCollider>()->size * 0.5f;
    const Vec3 local =
        gate.rotation().Inverse().Rotate(endCamera->transform().position() - gate.position());
    EXPECT_TRUE(std::fabs(local.x) > half.x || std::fabs(local.y) > half.y ||
                std::fabs(local.z) > half.z)
        << info.file << ": end camera inside the finish gate";
  }
  std::printf("[ drive    ] %s car %d: finish %.2f s, panel %.2f s (bound %.0f s), %d stars\n",
              info.file.c_str(), car, r.finishAt, r.panelAt, info.threeStarSeconds, r.stars);
}

// Every course with every car. A sanitizer build, several times slower, drives each course with
// one car, the cars taken in turn so each still drives three courses: what it looks for (memory
// and undefined behaviour) is in code every car runs, and the optimised build keeps every pair.
std::vector<Case> AllCourses() {
  const int cars = static_cast<int>(ShippedCatalogue().cars.size());
  std::vector<Case> cases;
  for (int level = 1; level <= kCourseCount; ++level)
    for (int car = 0; car < cars; ++car)
      if (!STUNTPARK_SANITIZED || car == (level - 1) % cars) cases.push_back({level, car});
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& p) {
  char name[32];
  std::snprintf(name, sizeof name, "level%02d_car%d", p.param.level, p.param.car);
  return name;
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryCourse, ::testing::ValuesIn(AllCourses()), CaseName);

// The curve: from level 3 on, the courses grow longer and tighter, so the autopilot's margin
// under the star rule's three-star finish (26 s after the scene load) shrinks level by level, and
// a good run of the last four courses takes 18 to 25 s with every car. The margin of a level is
// its slimmest over the cars.
TEST_F(CourseDrive, TheMarginUnderThreeStarsShrinksFromLevelThreeToTheLast) {
  const int cars = static_cast<int>(ShippedCatalogue().cars.size());
  const double threeStarFinish = kThreeStarSeconds - kPanelDelay;
  std::vector<double> margin;
  std::string table;
  for (int level = 3; level <= kCourseCount; ++level) {
    double slimmest = 1e9;
    for (int car = 0; car < cars; ++car) {
      const double at = FinishTime(level, car);
      ASSERT_GE(at, 0) << "level " << level << " car " << car << ": the autopilot did not finish";
      slimmest = std::min(slimmest, threeStarFinish - at);
      if (level > kCourseCount - 4) {
        EXPECT_GE(at, 18) << "level " << level << " car " << car << ": a late course too short";
        EXPECT_LE(at, 25) << "level " << level << " car " << car << ": a late course too long";
      }
    }
    margin.push_back(slimmest);
    table += " " + std::to_string(level) + ":" + std::to_string(slimmest).substr(0, 4);
  }
  // A least-squares line through the margins falls by at least half a second a level...
  const double n = static_cast<double>(margin.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < margin.size(); ++i) {
    const double x = static_cast<double>(i);
    sx += x;
    sy += margin[i];
    sxx += x * x;
    sxy += x * margin[i];
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  EXPECT_LE(slope, -0.5) << "margins by level:" << table;
  // ... and no course leaves more room than the one two levels before it.
  for (std::size_t i = 2; i < margin.size(); ++i)
    EXPECT_LE(margin[i], margin[i - 2]) << "level " << i + 3 << "; margins by level:" << table;
  EXPECT_GT(margin.back(), 0) << "margins by level:" << table;
  std::printf("[ margins  ]%s (slope %.2f s a level)\n", table.c_str(), slope);
}

// No hazard is sprung on the player: on every course, each hazard is in the chase camera's view,
// with nothing solid between (the car included), for at least 1.5 s of the run before the car
// comes closest to it. Driven with the quickest car, which gives the least time to look.
class EveryCourseInView : public CourseDrive, public ::testing::WithParamInterface<int> {};

TEST_P(EveryCourseInView, EveryHazardIsSeenForLongEnoughBeforeTheCarReachesIt) {
  const int level = GetParam();
  const CourseInfo& info = ShippedCatalogue().courses.infos.at(static_cast<std::size_t>(level - 1));
  int quickest = 0;
  const auto& cars = ShippedCatalogue().cars;
  for (std::size_t i = 0; i < cars.size(); ++i)
    if (cars[i].handling.topSpeed > cars[static_cast<std::size_t>(quickest)].handling.topSpeed)
      quickest = static_cast<int>(i);
  RunResult r;
  Start(level, quickest, r);
  ASSERT_FALSE(HasFatalFailure());
  GameObject& camera = engine().FindObjectOfType<GameManager>()->chaseCamera->gameObject();
  // The narrowest screen the game is played on: 4:3 around the camera's upright field of view.
  const float halfUp =
      std::tan(camera.GetComponent<Camera>()->fieldOfView * 0.5f * Quat::kDegToRad);
  const float halfAcross = halfUp * 4.0f / 3.0f;
  constexpr float kSightMetres = 80;  // farther than this, a hazard is no more than a speck
  struct Watch {
    GameObject* hazard;
    std::vector<Vec3> points;  // its middle and the middle of its top
    double seen = 0;           // seconds in view before the closest approach so far
    double seenAtClosest = 0;
    float closest = 1e9f;
  };
  std::vector<Watch> watches;
  for (obstacles* o : engine().FindObjectsOfType<obstacles>()) {
    const Vec3 middle = o->transform().position();
    const float half = o->gameObject().GetComponent<MeshRenderer>()->size.y * 0.5f;
    watches.push_back({&o->gameObject(), {middle, middle + Vec3{0, half - 0.05f, 0}}});
  }
  ASSERT_EQ(watches.empty(), level < 3) << info.file << ": hazards from level 3 on, none before";
  const PhysicsWorld& physics = PhysicsWorld::Of(engine());
  UIController& hud = ui();
  while (r.finishAt < 0 && engine().timeSinceLevelLoad() < kGiveUpSeconds &&
         !hud.levelFail->activeSelf()) {
    engine().RunFrameSeconds(kFrame);
    const Vec3 eye = camera.transform().position();
    const Quat look = camera.transform().rotation().Inverse();
    const Vec3 carAt = car().transform().position();
    for (Watch& w : watches) {
      bool inView = false;
      for (Vec3 p : w.points) {
        const Vec3 local = look.Rotate(p - eye);
        if (local.z <= 0.1f || Vec3::Distance(p, eye) > kSightMetres ||
            std::fabs(local.x) > halfAcross * local.z || std::fabs(local.y) > halfUp * local.z)
          continue;
        const PhysicsWorld::RayHit hit = physics.Raycast(eye, p);
        inView = inView || !hit.hit ||
                 (hit.collider != nullptr && &hit.collider->gameObject() == w.hazard);
      }
      if (inView) w.seen += kFrame;
      const float d =
          Vec3::Distance(Vec3{carAt.x, 0, carAt.z}, Vec3{w.points[0].x, 0, w.points[0].z});
      if (d < w.closest) {
        w.closest = d;
        w.seenAtClosest = w.seen;
      }
    }
  }
  ASSERT_GE(r.finishAt, 0) << info.file << ": the autopilot did not finish";
  for (const Watch& w : watches) {
    const Vec3 at = w.points[0];
    EXPECT_GE(w.seenAtClosest, 1.5)
        << info.file << ": " << w.hazard->name() << " at (" << at.x << ", " << at.z
        << ") in view only " << w.seenAtClosest << " s before the car came closest";
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryCourseInView, ::testing::Range(1, kCourseCount + 1),
                         [](const ::testing::TestParamInfo<int>& p) {
                           char name[16];
                           std::snprintf(name, sizeof name, "level%02d", p.param);
                           return std::string(name);
                         });

// A player who only holds the gas: full throttle all the way, steering to follow the route's
// middle line (the autopilot's own steering), never braking. From level 3 on every course must
// stop that player short of three stars: a hazard, a fall off the course or a finish too late.
class GasOnly : public CourseDrive, public ::testing::WithParamInterface<Case> {};

TEST_P(GasOnly, MissesThreeStarsFromLevelThreeOn) {
  const auto [level, carNumber] = GetParam();
  const CourseInfo& info = ShippedCatalogue().courses.infos.at(static_cast<std::size_t>(level - 1));
  RunResult r;
  Start(level, carNumber, r);
  ASSERT_FALSE(HasFatalFailure());
  // No point is ever slow enough to call for the brake.
  pilot().routeSpeed.assign(info.route.size(), 1000.0f);
  const float fallHeight = engine().FindObjectOfType<GameManager>()->fallHeight;
  bool fell = false;
  UIController& hud = ui();
  while (engine().timeSinceLevelLoad() < kGiveUpSeconds && !hud.levelComplete->activeSelf() &&
         !hud.levelFail->activeSelf()) {
    engine().RunFrameSeconds(kFrame);
    // A fall after the finish takes nothing away: the finish has counted.
    if (r.finishAt < 0 && car().transform().position().y < fallHeight) {
      fell = true;
      break;
    }
  }
  r.stars = ProgressStore(engine()).ReadInt(keys::StarLevel(level), 0);
  const char* how = !r.hazardContacts.empty() ? "hit a hazard"
                    : fell                    ? "fell off"
                    : r.finishAt < 0          ? "never finished"
                    : r.stars < 3             ? "finished too late"
                                              : "three stars";
  std::printf("[ gas only ] %s car %d: %s (finish %.2f s)\n", info.file.c_str(), carNumber, how,
              r.finishAt);
  EXPECT_LT(r.stars, 3) << info.file << " car " << carNumber
                        << ": three stars on the gas alone, finish at " << r.finishAt << " s";
  EXPECT_TRUE(fell || !r.hazardContacts.empty() || r.finishAt < 0 ||
              r.finishAt > kThreeStarSeconds - kPanelDelay)
      << info.file << ": the gas-only run neither failed nor finished late";
}

std::vector<Case> CoursesFromLevelThree() {
  std::vector<Case> cases;
  for (const Case& c : AllCourses())
    if (c.level >= 3) cases.push_back(c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Shipped, GasOnly, ::testing::ValuesIn(CoursesFromLevelThree()), CaseName);

// The same courses on the keyboard: a simple driver on the arrow keys (all or nothing), steering
// for a point a little way down the course's route, holds every car on the road from the spawn
// to the finish. While the car has its wheels down, the course is under its middle line (its
// middle, or its front or rear axle on a ramp's lip over a gap).
class EveryCourseOnTheKeys : public CourseDrive, public ::testing::WithParamInterface<Case> {};

TEST_P(EveryCourseOnTheKeys, StaysOnTheRoadToTheFinish) {
  const auto [level, carNumber] = GetParam();
  const CourseInfo& info = ShippedCatalogue().courses.infos.at(static_cast<std::size_t>(level - 1));
  RunResult r;
  Start(level, carNumber, r, nullptr, 0, false);
  ASSERT_FALSE(HasFatalFailure());
  test::KeyDriver driver(info.route, info.routeSpeed);
  auto* vc = car().GetComponent<VehicleController>();
  auto* body = car().GetComponent<Rigidbody>();
  const PhysicsWorld& physics = PhysicsWorld::Of(engine());
  // Where the axles are along the car: a long car rests on a lip the short ones have left.
  float frontAxle = 0, rearAxle = 0;
  for (const WheelSpec& w : vc->wheels) {
    frontAxle = std::max(frontAxle, w.localPosition.z);
    rearAxle = std::min(rearAxle, w.localPosition.z);
  }
  int offRoadFrames = 0;
  std::string offRoadAt;
  while (r.finishAt < 0 && r.hazardContacts.empty() &&
         engine().timeSinceLevelLoad() < kGiveUpSeconds) {
    const Transform& t = car().transform();
    vc->input = driver.Keys(t.position(), t.forward(), vc->speed());
    engine().RunFrameSeconds(kFrame);
    const Vec3 middle = t.position() + Vec3{0, 0.5f, 0};
    const auto onRoad = [&](Vec3 from) {
      return physics.Raycast(from, from - Vec3{0, 3, 0}, body).hit;
    };
    if (vc->IsGrounded() && !onRoad(middle) && !onRoad(middle + t.forward() * frontAxle) &&
        !onRoad(middle + t.forward() * rearAxle) && offRoadFrames++ == 0) {
      char at[80];
      std::snprintf(at, sizeof at, "(%.1f, %.1f, %.1f) at %.2f s", middle.x, middle.y, middle.z,
                    engine().timeSinceLevelLoad());
      offRoadAt = at;
    }
  }
  EXPECT_TRUE(r.hazardContacts.empty())
      << info.file << " touched hazards:" << Describe(r.hazardContacts);
  EXPECT_EQ(offRoadFrames, 0) << info.file << ": off the road from " << offRoadAt;
  EXPECT_GE(r.finishAt, 0) << info.file << ": never reached the finish; car at "
                           << car().transform().position().z;
  std::printf("[ keys     ] %s car %d: finish %.2f s (bound %.0f s)\n", info.file.c_str(),
              carNumber, r.finishAt, info.threeStarSeconds);
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryCourseOnTheKeys, ::testing::ValuesIn(AllCourses()),
                         CaseName);

// Every steering mode of the menu drives a course with the turn in it (level 2) to the finish,
// through that mode's own controls as a player uses them: the buttons held, the device tilted
// (on a desk, the keys or a stick), the wheel or the on-screen stick dragged.
struct ModeCase {
  const char* name;
  int mode;                // "CarControls"
  const char* steerEntry;  // which on-screen steering the HUD shows
};

class EverySteeringMode : public CourseDrive, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(EverySteeringMode, DrivesTheCornerCourseToTheFinish) {
  const ModeCase m = GetParam();
  ProgressStore(engine()).WriteInt(keys::kCarControls, m.mode);
  ProgressStore(engine()).WriteText(keys::kSteerType, m.steerEntry);
  RunResult r;
  Start(2, 0, r, nullptr, 0, false);
  ASSERT_FALSE(HasFatalFailure());
  auto* touch = engine().FindObjectOfType<VehicleTouchControls>();
  ASSERT_EQ(touch->mode(), m.mode);
  Button& gas = *touch->gasPedal;
  Button& left = *touch->leftButton;
  Button& right = *touch->rightButton;
  DragControl& wheel = *touch->steeringWheel;
  DragControl* stick = touch->joystick.get();
  ASSERT_NE(stick, nullptr);
  EXPECT_EQ(stick->gameObject().activeInHierarchy(), m.mode == VehicleTouchControls::Joystick)
      << "the stick is on screen in its own mode only";
  const auto hold = [](Button& b, bool down) {
    if (down && !b.pressed()) b.PointerDown();
    if (!down && b.pressed()) b.PointerUp();
  };
  const CourseInfo& info = ShippedCatalogue().courses.infos.at(1);
  test::KeyDriver driver(info.route, info.routeSpeed);
  auto* vc = CourseDrive::car().GetComponent<VehicleController>();
  float steered = 0;
  while (r.finishAt < 0 && r.hazardContacts.empty() &&
         engine().timeSinceLevelLoad() < kGiveUpSeconds) {
    const Transform& t = CourseDrive::car().transform();
    const VehicleInput want = driver.Keys(t.position(), t.forward(), vc->speed());
    switch (m.mode) {
      case VehicleTouchControls::Buttons:
        hold(gas, want.throttle > 0);
        hold(left, want.steer < 0);
        hold(right, want.steer > 0);
        break;
      case VehicleTouchControls::Tilt:
        hold(gas, want.throttle > 0);
        engine().deviceInput.tilt = want.steer;
        break;
      case VehicleTouchControls::SteeringWheel:
        hold(gas, want.throttle > 0);
        wheel.held = want.steer != 0;
        wheel.value = {want.steer, 0};
        break;
      case VehicleTouchControls::Joystick:
        stick->held = true;
        stick->value = {want.steer, want.throttle > 0 ? 1.0f : (want.brake > 0 ? -1.0f : 0.0f)};
        break;
      default:
        FAIL() << "no such mode";
    }
    engine().RunFrameSeconds(kFrame);
    steered = std::max(steered, std::fabs(vc->currentSteer()));
  }
  engine().deviceInput = {};
  EXPECT_GT(steered, 0.5f) << m.name << " never turned the wheels";
  EXPECT_TRUE(r.hazardContacts.empty()) << Describe(r.hazardContacts);
  EXPECT_GE(r.finishAt, 0) << m.name << ": never reached the finish; car at "
                           << CourseDrive::car().transform().position().x << ", "
                           << CourseDrive::car().transform().position().z;
}

INSTANTIATE_TEST_SUITE_P(
    Menu, EverySteeringMode,
    ::testing::Values(ModeCase{"buttons", 0, "Steerbuttons"}, ModeCase{"tilt", 1, "Steerbuttons"},
                      ModeCase{"wheel", 2, "Steerwheels"}, ModeCase{"joystick", 3, "Steerbuttons"}),
    [](const ::testing::TestParamInfo<ModeCase>& p) { return std::string(p.param.name); });

// The driving HUD shows the run's own time against the next star and the car's speed as it goes.
TEST_F(CourseDrive, TheHudShowsTheRunsTimeAndTheSpeed) {
  RunResult r;
  Start(2, 0, r);
  ASSERT_FALSE(HasFatalFailure());
  while (engine().timeSinceLevelLoad() < 5.0) engine().RunFrameSeconds(kFrame);
  const auto text = [&](const char* name) {
    for (Text* t : engine().FindObjectsOfType<Text>())
      if (t->gameObject().name() == name) return t->text;
    return std::string("(no ") + name + ")";
  };
  EXPECT_EQ(text("RunTime"), "0:05 / ★★★ 0:26");
  const float kmh = std::fabs(CourseDrive::car().GetComponent<VehicleController>()->speed()) * 3.6f;
  ASSERT_GT(kmh, 20) << "the autopilot is under way";
  EXPECT_EQ(text("Speedometer"), std::to_string(std::lround(kmh)) + " km/h");
}

// Course 6 fences the outside of its first corner (the barrier at x = -4.7 beside z = 20 to 33); a
// route into it must end the run in a failure: contact, no control, the failure panel 3 s later
// with revive offered, and no result stored.
TEST_F(CourseDrive, DrivingIntoAHazardFailsTheRun) {
  const std::vector<Vec3> intoBarrier{{0, 0, 6}, {-4.7f, 0, 22}, {-4.7f, 0, 40}};
  const RunResult r = Drive(6, 0, &intoBarrier);
  ASSERT_FALSE(r.hazardContacts.empty()) << "the car missed the barrier; car at " << r.stuckAt;
  EXPECT_TRUE(r.failed);
  EXPECT_FALSE(r.completed);
  EXPECT_LT(r.finishAt, 0);
  EXPECT_EQ(r.stars, 0);
  EXPECT_FALSE(car().GetComponent<VehicleController>()->controlEnabled);
  EXPECT_TRUE(GameSession::Of(engine()).oneTime);
  EXPECT_TRUE(ui().ReviveButton->activeSelf()) << "course 6 has a checkpoint";
  // The panel follows the first contact by 1 s of blinking plus the 2 s wait.
  EXPECT_NEAR(r.panelAt - r.hazardContacts.front().at, 3.0, 2 * kFrame);
}

// Past course 6's checkpoint (after its first corner, at x = 17, z = 29, facing +X), a car that
// runs straight on over the bridge into the fence of the second corner fails the run; revive puts
// the car back at the checkpoint, the autopilot picks the course's route up from there and the
// finish completes the run. The player lingers on the failure panel long enough that the whole
// run, counted from the scene load, passes the three-star 30 s: the revived run earns two stars,
// not three.
TEST_F(CourseDrive, AReviveAtTheCheckpointLetsTheRunFinish) {
  const std::vector<Vec3> pastTheCheckpoint{{0, 0, 20},  {2.6f, 0, 26.4f}, {9, 0, 29},
                                            {17, 0, 29}, {53, 0, 29},      {72, 0, 29}};
  RunResult r;
  // Slow enough that the car, out of control after the contact, rolls to a stop short of the
  // finish.
  Start(6, 0, r, &pastTheCheckpoint, 6);
  ASSERT_FALSE(HasFatalFailure());
  RunToPanel(6, r);
  ASSERT_TRUE(r.failed) << "no failure; car at " << r.stuckAt;
  ASSERT_FALSE(r.hazardContacts.empty());
  const double failedAt = r.panelAt;
  // The player lingers 15 s on the failure panel.
  for (int i = 0; i < 15 * 60; ++i) engine().RunFrameSeconds(kFrame);
  // The car coasted on after the contact but not into the finish.
  EXPECT_LT(r.finishAt, 0);
  const std::size_t contactsBefore = r.hazardContacts.size();

  pilot().route = ShippedCatalogue().courses.infos[5].route;
  pilot().routeSpeed = ShippedCatalogue().courses.infos[5].routeSpeed;
  ui().Revive();
  EXPECT_FALSE(ui().levelFail->activeSelf());
  EXPECT_NEAR(Vec3::Distance(car().transform().position(), Vec3{17, 0.05f, 29}), 0, 0.5)
      << "put back at the checkpoint's marker";
  RunToPanel(6, r);
  EXPECT_EQ(r.hazardContacts.size(), contactsBefore) << Describe(r.hazardContacts);
  ASSERT_TRUE(r.completed) << "car at " << r.stuckAt;
  EXPECT_GT(r.finishAt, failedAt + 15);
  EXPECT_GT(r.panelAt, kThreeStarSeconds);
  EXPECT_EQ(r.stars, 2);
}

// A car that scrapes the barrier of course 6's finish lane (x = 59.7 to 60.2, z = 44 to 52) at
// 10 m/s is carried on, out of control, over the finish: the trigger brakes it, and the failure
// still stands. Revived at the checkpoint, it must drive at full pace again and finish with a
// completion of its own.
TEST_F(CourseDrive, ACarThatRolledOverTheFinishAfterAHazardIsRevivedAtFullPace) {
  // The course's own route round the second corner, then a swerve into the lane's left barrier.
  std::vector<Vec3> pastTheCheckpoint;
  std::vector<float> speeds;
  const CourseInfo& course = ShippedCatalogue().courses.infos[5];
  for (std::size_t i = 0; i < course.route.size() && course.route[i].z <= 38.5f; ++i) {
    pastTheCheckpoint.push_back(course.route[i]);
    speeds.push_back(course.routeSpeed[i]);
  }
  for (Vec3 p : {Vec3{62, 0, 42}, Vec3{60.6f, 0, 47}, Vec3{60.6f, 0, 62}}) {
    pastTheCheckpoint.push_back(p);
    speeds.push_back(10);
  }
  RunResult r;
  Start(6, 0, r, &pastTheCheckpoint, 10);
  ASSERT_FALSE(HasFatalFailure());
  pilot().routeSpeed = speeds;
  RunToPanel(6, r);
  ASSERT_TRUE(r.failed) << "no failure; car at " << r.stuckAt;
  for (int i = 0; i < 8 * 60; ++i) engine().RunFrameSeconds(kFrame);
  ASSERT_GE(r.finishAt, 0) << "the car stopped short of the finish; car at " << r.stuckAt;
  EXPECT_TRUE(ui().levelFail->activeSelf()) << "rolling over the finish completes nothing";
  EXPECT_FALSE(ui().levelComplete->activeSelf());
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::StarLevel(6), 0), 0);

  r.finishAt = -1;
  pilot().route = ShippedCatalogue().courses.infos[5].route;
  pilot().routeSpeed = ShippedCatalogue().courses.infos[5].routeSpeed;
  ui().Revive();
  float fastest = 0;
  auto* vc = car().GetComponent<VehicleController>();
  for (int i = 0; i < 4 * 60; ++i) {
    engine().RunFrameSeconds(kFrame);
    fastest = std::max(fastest, vc->speed());
  }
  EXPECT_GT(fastest, 10) << "the revived car is still braked";
  RunToPanel(6, r);
  EXPECT_TRUE(r.completed) << "car at " << r.stuckAt;
  EXPECT_GE(r.finishAt, 0);
}

// Every checkpoint of every course is a sound place to start again: revived from a standstill at
// its marker, the car drives the rest of the course to the finish without touching a hazard. A
// marker turned the wrong way, over a gap or beside a hazard fails here.
struct CheckpointCase {
  int level;
  int checkpoint;  // in the file's order
};

class EveryCheckpoint : public CourseDrive, public ::testing::WithParamInterface<CheckpointCase> {};

TEST_P(EveryCheckpoint, ARevivedCarFinishesFromThere) {
  const auto [level, index] = GetParam();
  RunResult r;
  Start(level, 0, r);
  ASSERT_FALSE(HasFatalFailure());
  auto points = engine().FindObjectsOfType<reviveTriggerPoint>(true);
  ASSERT_LT(static_cast<std::size_t>(index), points.size());
  Transform* marker =
      &points[static_cast<std::size_t>(index)]->gameObject().children().front()->transform();
  auto* rm = engine().FindObjectOfType<reviveManager>();
  ASSERT_NE(rm, nullptr);
  // Drive on until this checkpoint records the car, then a little farther.
  while (rm->revivePosition.get() != marker && engine().timeSinceLevelLoad() < kGiveUpSeconds)
    engine().RunFrameSeconds(kFrame);
  ASSERT_EQ(rm->revivePosition.get(), marker) << "the route never passes this checkpoint";
  for (int i = 0; i < 30; ++i) engine().RunFrameSeconds(kFrame);
  ASSERT_LT(r.finishAt, 0) << "checkpoint too close to the finish to test";

  ui().Revive();
  const Vec3 at = car().transform().position();
  EXPECT_NEAR(Vec3::Distance(at, marker->position()), 0, 1e-3);
  RunToPanel(level, r);
  EXPECT_TRUE(r.hazardContacts.empty()) << Describe(r.hazardContacts);
  EXPECT_TRUE(r.completed) << "car at " << r.stuckAt;
}

std::vector<CheckpointCase> AllCheckpoints() {
  std::vector<CheckpointCase> cases;
  for (int level = 1; level <= kCourseCount; ++level) {
    char name[32];
    std::snprintf(name, sizeof name, "level%02d.json", level);
    const CourseLoadResult course =
        LoadCourseFile(DataDirectory() / "courses" / name, ShippedCatalogue().looks);
    // The ids are only known once the course is built: count its checkpoints in a scene.
    if (!course.ok || !course.info.hasRevive) continue;
    Engine engine;
    engine.Instantiate(course.prefab);
    const auto n = engine.FindObjectsOfType<reviveTriggerPoint>(true).size();
    for (std::size_t i = 0; i < n; ++i) cases.push_back({level, static_cast<int>(i)});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryCheckpoint, ::testing::ValuesIn(AllCheckpoints()),
                         [](const ::testing::TestParamInfo<CheckpointCase>& p) {
                           char name[40];
                           std::snprintf(name, sizeof name, "level%02d_checkpoint%d", p.param.level,
                                         p.param.checkpoint + 1);
                           return std::string(name);
                         });

}  // namespace
}  // namespace sp
