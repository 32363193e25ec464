// A course's scenery, checked on the built course as a player would meet it: every prop and
// block stands off the road, clear of the route the car drives (over the gaps of its jumps too)
// and out of the line from the route to each hazard ahead; none of it can be touched.
#include "content/course_scenery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "content/catalogue.h"
#include "content/course_loader.h"
#include "gameplay/obstacles.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/sky.h"
#include "platform/physics/physics.h"

namespace sp {
namespace {

// A shape's footprint on the ground in the world: centre, half extents along its own X and Z.
struct Box2 {
  Vec3 centre, right, forward;
  float halfX = 0, halfZ = 0;
  [[nodiscard]] bool Holds(Vec3 p, float margin) const {
    const Vec3 d = p - centre;
    return std::fabs(d.x * right.x + d.z * right.z) <= halfX + margin &&
           std::fabs(d.x * forward.x + d.z * forward.z) <= halfZ + margin;
  }
  // Its corners and the middles of its sides.
  [[nodiscard]] std::vector<Vec3> Edge() const {
    std::vector<Vec3> out;
    for (float u : {-1.0f, 0.0f, 1.0f})
      for (float v : {-1.0f, 0.0f, 1.0f})
        out.push_back(centre + right * (halfX * u) + forward * (halfZ * v));
    return out;
  }
};

Box2 FootprintOf(const MeshRenderer& r) {
  const Transform& t = r.gameObject().transform();
  Box2 b;
  b.centre = t.position();
  b.right = t.right();
  b.forward = t.forward();
  b.halfX = r.size.x / 2;
  b.halfZ = r.size.z / 2;
  return b;
}

float FlatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Points every `step` metres along a to b, on the ground.
std::vector<Vec3> Along(Vec3 a, Vec3 b, float step) {
  std::vector<Vec3> out;
  const float length = FlatDistance(a, b);
  const int n = std::max(1, static_cast<int>(length / step));
  for (int i = 0; i <= n; ++i) out.push_back(a + (b - a) * (static_cast<float>(i) / n));
  return out;
}

struct Checked {
  int props = 0;
  std::vector<std::string> faults;
};

// Builds the course and checks its scenery against its road, route and hazards.
Checked CheckScenery(const CourseLoadResult& course) {
  Checked out;
  Engine engine;
  engine.Instantiate(course.prefab);
  std::vector<Box2> road, scenery;
  std::vector<Vec3> hazards;
  for (const MeshRenderer* r : engine.FindObjectsOfType<MeshRenderer>(true)) {
    const std::string& m = r->material.name;
    if (m == "platform" || m == "ramp" || m == "bridge") road.push_back(FootprintOf(*r));
    if (m == "hazard") hazards.push_back(r->gameObject().transform().position());
    if (m != "scenery") continue;
    scenery.push_back(FootprintOf(*r));
    ++out.props;
    if (r->gameObject().GetComponent<Collider>() != nullptr)
      out.faults.push_back(r->gameObject().Path() + " can be touched");
  }
  const std::vector<Vec3>& route = course.info.route;
  // What is wrong with one piece of scenery, or nothing.
  auto fault = [&](const Box2& b) -> std::string {
    for (const Box2& piece : road)
      for (Vec3 p : b.Edge())
        if (piece.Holds(p, 1)) return "stands on the road";
    for (std::size_t i = 0; i + 1 < route.size(); ++i)
      for (Vec3 p : Along(route[i], route[i + 1], 0.5f))
        if (b.Holds(p, 2)) return "stands in the route's way";
    // From the route before each hazard, within the distance it is watched from, the line to it
    // stays clear.
    for (Vec3 h : hazards) {
      std::size_t nearest = 0;
      for (std::size_t i = 1; i < route.size(); ++i)
        if (FlatDistance(route[i], h) < FlatDistance(route[nearest], h)) nearest = i;
      for (std::size_t i = 0; i < nearest; ++i)
        for (Vec3 car : Along(route[i], route[i + 1], 3))
          if (FlatDistance(car, h) <= kHazardSightDistance - 1)
            for (Vec3 p : Along(car, h, 0.5f))
              if (b.Holds(p, 0)) return "hides a hazard";
    }
    return {};
  };
  for (std::size_t s = 0; s < scenery.size(); ++s)
    if (std::string why = fault(scenery[s]); !why.empty())
      out.faults.push_back("scenery " + std::to_string(s + 1) + " " + why);
  return out;
}

TEST(CourseScenery, EveryShippedCourseKeepsItsSceneryOffTheRouteAndTheSightOfItsHazards) {
  Log::SetEcho(false);
  const Catalogue& shipped = ShippedCatalogue();
  ASSERT_FALSE(shipped.courses.infos.empty());
  std::map<std::string, int> propsByLook;
  for (const CourseInfo& info : shipped.courses.infos) {
    SCOPED_TRACE(info.file);
    const CourseLoadResult course =
        LoadCourseFile(DataDirectory() / "courses" / info.file, shipped.looks);
    ASSERT_TRUE(course.ok) << course.error;
    const Checked c = CheckScenery(course);
    for (const std::string& fault : c.faults) ADD_FAILURE() << fault;
    propsByLook[info.look] += c.props;
  }
  for (const auto& [look, props] : propsByLook)
    EXPECT_GT(props, 0) << look << " dresses its courses with nothing";
}

// Courses made to tempt the placement: a jump whose gap has no road under the route, a corner
// with a hazard just past it, a road turned a quarter.
TEST(CourseScenery, KeepsClearOfAJumpsGapAHazardRoundACornerAndATurnedRoad) {
  Log::SetEcho(false);
  const std::string road = R"({"kind": "box", "size": [8, 1, 60], "position": [0, -0.5, 25]})";
  struct Case {
    const char* name;
    std::string geometry, hazards, route, finish;
  };
  const Case cases[] = {
      {"jump over a gap",
       R"({"kind": "box", "size": [8, 1, 52], "position": [0, -0.5, 21]},
          {"kind": "ramp", "size": [8, 1.5, 8], "position": [0, 0.75, 51]},
          {"kind": "box", "size": [8, 1, 40], "position": [0, -0.5, 80]})",
       "", R"({"position": [0, 0, 20]}, {"position": [0, 0, 58]}, {"position": [0, 0, 90]})",
       R"({"position": [0, 1.5, 90], "size": [8, 3, 6]})"},
      {"hazard round a corner",
       road + R"(, {"kind": "box", "size": [60, 1, 8], "position": [26, -0.5, 59]})",
       R"({"shape": "cylinder", "size": [0.9, 1.2, 0.9], "position": [20, 0.6, 61.5]})",
       R"({"position": [0, 0, 20]}, {"position": [0, 0, 59]},
          {"position": [50, 0, 59]})",
       R"({"position": [50, 1.5, 59], "size": [6, 3, 8]})"},
      {"turned road",
       R"({"kind": "box", "size": [8, 1, 60], "position": [0, -0.5, 0], "rotation": [0, 30, 0]})",
       R"({"shape": "box", "size": [1, 1, 1], "position": [10, 0.5, 17.3]})",
       R"({"position": [0, 0, 0]}, {"position": [12.5, 0, 21.65]})",
       R"({"position": [12.5, 1.5, 21.65], "size": [8, 3, 6], "yawDegrees": 30})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = R"({"title": "T", "look": "dockyard", "threeStarSeconds": 20,
      "spawn": {"position": [0, 0.05, 0]}, "geometry": [)" +
                             c.geometry + R"(], "hazards": [)" + c.hazards + R"(], "finish": )" +
                             c.finish + R"(, "route": [)" + c.route + "]}";
    const CourseLoadResult course = LoadCourseText(text, "t.json", ShippedCatalogue().looks);
    ASSERT_TRUE(course.ok) << course.error;
    const Checked checked = CheckScenery(course);
    for (const std::string& fault : checked.faults) ADD_FAILURE() << fault;
    EXPECT_GT(checked.props, 0) << "room beside the road was left empty";
  }
}

TEST(CourseScenery, TheSameCourseGetsTheSameSceneryAndItsLooksSky) {
  Log::SetEcho(false);
  const Catalogue& shipped = ShippedCatalogue();
  ASSERT_FALSE(shipped.courses.infos.empty());
  const CourseInfo& info = shipped.courses.infos.back();
  const Look* look = shipped.looks.Find(info.look);
  ASSERT_NE(look, nullptr);
  auto built = [&] {
    const CourseLoadResult c =
        LoadCourseFile(DataDirectory() / "courses" / info.file, shipped.looks);
    Engine engine;
    engine.Instantiate(c.prefab);
    std::vector<Vec3> where;
    for (const MeshRenderer* r : engine.FindObjectsOfType<MeshRenderer>(true))
      if (r->material.name == "scenery") where.push_back(r->gameObject().transform().position());
    const Sky* sky = engine.FindObjectOfType<Sky>();
    EXPECT_NE(sky, nullptr);
    if (sky != nullptr) {
      EXPECT_EQ(sky->top, look->skyTop);
      EXPECT_EQ(sky->ground, look->ground);
    }
    return where;
  };
  const std::vector<Vec3> first = built();
  const std::vector<Vec3> second = built();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]);
}

std::vector<Vec3> SceneryPlaces(const Prefab& course) {
  Engine engine;
  engine.Instantiate(course);
  std::vector<Vec3> where;
  for (const MeshRenderer* r : engine.FindObjectsOfType<MeshRenderer>(true))
    if (r->material.name == "scenery") where.push_back(r->gameObject().transform().position());
  return where;
}

// A loaded course places its scenery once and builds it from there: every build of it must
// stand the same scenery, and the same file read again after an edit must stand the edited
// course's, never the first version's (the road moved sideways would run through it).
TEST(CourseScenery, EveryBuildOfALoadedCourseStandsItsSceneryAndAnEditedCourseItsOwn) {
  Log::SetEcho(false);
  auto text = [](float x) {
    const std::string at = std::to_string(x);
    return R"({"title": "T", "look": "dockyard", "threeStarSeconds": 20,
      "spawn": {"position": [)" +
           at + R"(, 0.05, 0]}, "geometry": [{"kind": "box", "size": [8, 1, 60], "position": [)" +
           at + R"(, -0.5, 25]}], "finish": {"position": [)" + at +
           R"(, 1.5, 50], "size": [8, 3, 6]}, "route": [{"position": [)" + at +
           R"(, 0, 0]}, {"position": [)" + at + R"(, 0, 50]}]})";
  };
  const CourseLoadResult first = LoadCourseText(text(0), "t.json", ShippedCatalogue().looks);
  ASSERT_TRUE(first.ok) << first.error;
  const std::vector<Vec3> built = SceneryPlaces(first.prefab);
  ASSERT_FALSE(built.empty());
  const Prefab copy = first.prefab;  // as the game's level list holds it
  EXPECT_EQ(SceneryPlaces(copy), built);
  EXPECT_EQ(SceneryPlaces(first.prefab), built);

  const CourseLoadResult edited = LoadCourseText(text(8), "t.json", ShippedCatalogue().looks);
  ASSERT_TRUE(edited.ok) << edited.error;
  ASSERT_NE(edited.info.contentHash, first.info.contentHash);
  const Checked checked = CheckScenery(edited);
  for (const std::string& fault : checked.faults) ADD_FAILURE() << fault;
  EXPECT_GT(checked.props, 0);
  EXPECT_NE(SceneryPlaces(edited.prefab), built);
}

}  // namespace
}  // namespace sp
