// The course loader: a damaged course file is refused with an error that names the file and the
// field, and every shipped course loads into a template with what the run needs.
#include "content/course_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/catalogue.h"
#include "gameplay/finish_line.h"
#include "gameplay/obstacles.h"
#include "gameplay/revive_manager.h"
#include "gameplay/revive_trigger_point.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "scoped_env.h"

namespace sp {
namespace {

// A small course that is valid as it stands; each bad case changes one thing in it.
const std::string kGood = R"({
  "title": "Test Course",
  "threeStarSeconds": 20,
  "placement": {"position": [100, 0, 0], "yawDegrees": 90},
  "spawn": {"position": [0, 0.05, 0], "yawDegrees": 0},
  "geometry": [
    {"kind": "box", "size": [10, 1, 60], "position": [0, -0.5, 25]},
    {"kind": "ramp", "size": [10, 1.5, 8], "position": [0, 0.75, 12], "rotation": [0, 0, 0]}
  ],
  "hazards": [
    {"shape": "cylinder", "size": [0.9, 1.2, 0.9], "position": [4, 0.6, 20]},
    {"shape": "box", "size": [1, 1, 1], "position": [-4, 0.5, 30]}
  ],
  "finish": {"position": [0, 1.5, 45], "size": [10, 3, 6]},
  "checkpoints": [
    {"id": "a", "position": [0, 1.5, 10], "size": [10, 3, 2], "marker": {"position": [0, 0.05, 10]}},
    {"id": "b", "position": [0, 1.5, 30], "size": [10, 3, 2], "yawDegrees": 0,
     "marker": {"position": [0, 0.05, 30], "yawDegrees": 0}, "previous": "a"}
  ],
  "route": [{"position": [0, 0, 20], "speed": 10}, {"position": [0, 0, 45]}]
})";

// Replaces the one occurrence of `from` in the good course.
std::string With(const std::string& from, const std::string& to) {
  // Stricter than a plain replace: the searched text must occur exactly once, so a case can't
  // change a different field from the one it names. When the text is missing, npos + 1 wraps round
  // to 0 and the second search also finds nothing, so only the first check fails, and the good
  // course is returned unchanged.
  const std::size_t at = kGood.find(from);
  EXPECT_NE(at, std::string::npos) << "the good course has no " << from;
  EXPECT_EQ(kGood.find(from, at + 1), std::string::npos) << from << " is not unique";
  std::string text = kGood;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(CourseLoader, TheGoodCourseLoadsWithItsPlacementApplied) {
  // PlainLooks stands in for the shipped looks, so the test depends on no file on disk.
  const CourseLoadResult r = LoadCourseText(kGood, "test.json", PlainLooks());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.prefab.valid());
  EXPECT_EQ(r.info.title, "Test Course");
  EXPECT_DOUBLE_EQ(r.info.threeStarSeconds, 20);
  EXPECT_TRUE(r.info.hasRevive);
  // Placed 100 m along +X and turned a quarter to the right: the course's +Z is the world's +X.
  ASSERT_EQ(r.info.route.size(), 2u);
  // The last route point is 45 m along the course's +Z. The quarter turn makes that 45 m along +X,
  // and the placement adds 100, giving x = 145 and z = 0.
  EXPECT_NEAR(r.info.route[1].x, 145, 1e-3);
  EXPECT_NEAR(r.info.route[1].z, 0, 1e-3);
  EXPECT_NEAR(r.info.spawnPosition.x, 100, 1e-3);
  // A route point without a speed keeps the speed of the one before.
  ASSERT_EQ(r.info.routeSpeed.size(), 2u);
  // The second point names no speed, so it takes the 10 of the first. The loader gives a speed for
  // each point, and the two lists share their indices.
  EXPECT_FLOAT_EQ(r.info.routeSpeed[1], 10);
  // With no fall height of its own, the car has left the course 3 m below its lowest road
  // surface (the box's top at 0); a course may name its own.
  EXPECT_FLOAT_EQ(r.info.fallHeight, -3);
  // The fall height is added in front of the title, the one change to the file. The placement has
  // a height of 0, so -12.5 comes back as written.
  const CourseLoadResult own = LoadCourseText(With("\"title\"", "\"fallHeight\": -12.5, \"title\""),
                                              "test.json", PlainLooks());
  ASSERT_TRUE(own.ok) << own.error;
  EXPECT_FLOAT_EQ(own.info.fallHeight, -12.5);
}

// The good course with two changes: `from` replaced by `to` in each pair.
std::string With(const std::string& from, const std::string& to, const std::string& from2,
                 const std::string& to2) {
  // The first change goes through the strict version above; the second is made in the changed
  // text, at its first match, with no check that it is the only one. Two edits are needed where
  // one would trip an earlier rule. Raising the finish to a height of 5, for example, also means
  // raising the last route point, or the course would be refused because its route ends outside
  // the finish.
  std::string text = With(from, to);
  const std::size_t at = text.find(from2);
  EXPECT_NE(at, std::string::npos) << "the course has no " << from2;
  if (at != std::string::npos) text.replace(at, from2.size(), to2);
  return text;
}

// A course of one finish and a route, with the geometry given.
std::string WithGeometry(const std::string& geometry) {
  // Placement, hazards and checkpoints are left out, which a valid course may do, so the geometry
  // alone decides the result. The finish covers heights 0 to 2 and z 8 to 12, and the route ends
  // at (0, 0, 10), on its lower face. The jump test searches this text for the finish and end
  // positions, so their spelling must stay in step with it.
  return R"({"title": "T", "threeStarSeconds": 20, "spawn": {"position": [0, 0, 0]}, "geometry": )" +
         geometry +
         R"(, "finish": {"position": [0, 1, 10], "size": [4, 2, 4]},
             "route": [{"position": [0, 0, 5]}, {"position": [0, 0, 10]}]})";
}

// One refused course. `what` only labels a failure. `field` is matched as a prefix, so
// "geometry[0].size" would also accept an error about "geometry[0].size[2]"; `says` then pins the
// reason, and both must be specific enough to tell the rules apart.
struct BadCase {
  const char* what;
  std::string text;
  const char* field;  // the error must start "test.json: " followed by this
  const char* says;   // and say this somewhere
};

// Builds the table afresh on each call. Some search strings look longer than needed because the
// text must be unique in the good course. Both checkpoints have the size [10, 3, 2], so the case
// for the first one also takes in its marker, and the spawn's yaw is told from a marker's by the
// line break and the word geometry after it. A renamed required key, such as geometry to scenery,
// expects the unknown field to be reported rather than the missing one.
std::vector<BadCase> BadCases() {
  // Some expected numbers follow from the good course. The top fall height, -0.95, is 1 m under
  // the spawn's 0.05. For a first route point at (8, 20), the straight line from the spawn is at x
  // = 8 * 10.5 / 20 = 4.2 when z is 10.5; the road's edge is at 5, so the car's width counts and
  // not just its centre. In the gap case the boxes cover z -3 to 3 and 8 to 14, which leaves 5 m
  // without road. Positions in these messages are the course's own, before placement.
  return {
      {"empty file", "", "not valid JSON", "parse error"},
      {"not JSON", "title: Test", "not valid JSON", "parse error"},
      {"cut short", kGood.substr(0, kGood.size() / 2), "not valid JSON", "parse error"},
      {"a list instead of an object", "[1, 2, 3]", "the file must hold one object", "a list"},
      {"NaN is not a JSON number", With("\"threeStarSeconds\": 20", "\"threeStarSeconds\": NaN"),
       "not valid JSON", "parse error"},
      {"nested without end", std::string(200, '[') + std::string(200, ']'), "nested deeper", "16"},
      // Top level.
      {"unknown top-level key", With("\"title\"", "\"speedLimit\": 3, \"title\""), "speedLimit",
       "is not a field"},
      {"misspelt key", With("\"hazards\"", "\"hazard\""), "hazard", "is not a field"},
      {"title missing", With("\"title\": \"Test Course\",", ""), "title", "is missing"},
      {"title a number", With("\"Test Course\"", "7"), "title", "must be a text"},
      {"title empty", With("\"Test Course\"", "\"\""), "title", "must not be empty"},
      {"bound missing", With("\"threeStarSeconds\": 20,", ""), "threeStarSeconds", "is missing"},
      {"bound a text", With("\"threeStarSeconds\": 20", "\"threeStarSeconds\": \"20\""),
       "threeStarSeconds", "must be a number"},
      {"bound past the three-star rule",
       With("\"threeStarSeconds\": 20", "\"threeStarSeconds\": 31"), "threeStarSeconds",
       "between 0 and 30"},
      {"bound no longer than the panel delay",
       With("\"threeStarSeconds\": 20", "\"threeStarSeconds\": 4"), "threeStarSeconds", "above 4"},
      {"bound negative", With("\"threeStarSeconds\": 20", "\"threeStarSeconds\": -5"),
       "threeStarSeconds", "between 0 and 30"},
      // Fall height.
      {"fall height above the spawn", With("\"title\"", "\"fallHeight\": 20, \"title\""),
       "fallHeight", "must be between -5000 and -0.95, found 20"},
      {"fall height far below", With("\"title\"", "\"fallHeight\": -9000, \"title\""), "fallHeight",
       "must be between -5000"},
      {"fall height a text", With("\"title\"", "\"fallHeight\": \"low\", \"title\""), "fallHeight",
       "must be a number"},
      // Spawn and placement.
      {"spawn missing", With("\"spawn\": {\"position\": [0, 0.05, 0], \"yawDegrees\": 0},", ""),
       "spawn", "is missing"},
      {"spawn position of two numbers", With("[0, 0.05, 0]", "[0, 0.05]"), "spawn.position",
       "three numbers"},
      {"spawn position a text", With("[0, 0.05, 0]", "\"origin\""), "spawn.position",
       "three numbers"},
      {"spawn yaw a bool",
       With("\"yawDegrees\": 0},\n  \"geometry\"", "\"yawDegrees\": true},\n  \"geometry\""),
       "spawn.yawDegrees", "must be a number"},
      {"spawn coordinate null", With("[0, 0.05, 0]", "[0, null, 0]"), "spawn.position[1]",
       "must be a number"},
      {"placement far away", With("[100, 0, 0]", "[1e7, 0, 0]"), "placement.position[0]",
       "between -5000 and 5000"},
      {"number beyond a double", With("[100, 0, 0]", "[1e400, 0, 0]"), "not valid JSON",
       "number overflow"},
      {"huge number", With("[100, 0, 0]", "[1e300, 0, 0]"), "placement.position[0]", "between"},
      {"unknown placement key", With("\"yawDegrees\": 90", "\"yawDegrees\": 90, \"scale\": 2"),
       "placement.scale", "is not a field"},
      // Geometry.
      {"geometry missing", With("\"geometry\"", "\"scenery\""), "scenery", "is not a field"},
      {"geometry empty", WithGeometry("[]"), "geometry", "at least one piece"},
      {"geometry an object", WithGeometry(R"({"kind": "box"})"), "geometry", "must be a list"},
      {"unknown piece kind", With("\"kind\": \"box\"", "\"kind\": \"loop\""), "geometry[0].kind",
       "\"box\", \"ramp\" or \"bridge\""},
      {"piece of zero width", With("[10, 1, 60]", "[0, 1, 60]"), "geometry[0].size", "above 0"},
      {"piece of negative height", With("[10, 1.5, 8]", "[10, -1.5, 8]"), "geometry[1].size",
       "above 0"},
      {"piece far too big", With("[10, 1, 60]", "[10, 1, 1e6]"), "geometry[0].size[2]", "between"},
      {"piece rotation of one number", With("\"rotation\": [0, 0, 0]", "\"rotation\": [90]"),
       "geometry[1].rotation", "three numbers"},
      {"piece colour out of range",
       With("\"rotation\": [0, 0, 0]", "\"rotation\": [0, 0, 0], \"colour\": [2, 0, 0]"),
       "geometry[1].colour[0]", "between 0 and 1"},
      {"unknown piece key", With("\"kind\": \"ramp\"", "\"kind\": \"ramp\", \"slope\": 3"),
       "geometry[1].slope", "is not a field"},
      // Hazards.
      {"hazard of zero size", With("[0.9, 1.2, 0.9]", "[0.9, 0, 0.9]"), "hazards[0].size",
       "above 0"},
      {"hazard size missing", With("\"size\": [1, 1, 1], ", ""), "hazards[1].size", "is missing"},
      {"hazard shape unknown", With("\"shape\": \"box\"", "\"shape\": \"spike\""),
       "hazards[1].shape", "\"box\" or \"cylinder\""},
      {"hazard not an object",
       With("{\"shape\": \"box\", \"size\": [1, 1, 1], \"position\": [-4, 0.5, 30]}", "5"),
       "hazards[1]", "must be an object"},
      // Finish.
      {"finish missing",
       With("\"finish\": {\"position\": [0, 1.5, 45], \"size\": [10, 3, 6]},", ""), "finish",
       "every course needs a finish trigger"},
      {"finish of negative depth", With("[10, 3, 6]", "[10, 3, -6]"), "finish.size", "above 0"},
      {"finish a list", With("{\"position\": [0, 1.5, 45], \"size\": [10, 3, 6]}", "[]"), "finish",
       "must be an object"},
      // Checkpoints.
      {"checkpoint naming an unknown previous", With("\"previous\": \"a\"", "\"previous\": \"z\""),
       "checkpoints[1].previous", "names no checkpoint"},
      {"checkpoint naming itself", With("\"previous\": \"a\"", "\"previous\": \"b\""),
       "checkpoints[1].previous", "names no checkpoint"},
      {"checkpoint id used twice", With("\"id\": \"b\"", "\"id\": \"a\""), "checkpoints[1].id",
       "used twice"},
      {"checkpoint without marker", With(", \"marker\": {\"position\": [0, 0.05, 10]}", ""),
       "checkpoints[0].marker", "is missing"},
      {"checkpoint of zero size",
       With("[10, 3, 2], \"marker\": {\"position\": [0, 0.05, 10]}",
            "[10, 0, 2], \"marker\": {\"position\": [0, 0.05, 10]}"),
       "checkpoints[0].size", "above 0"},
      // Route.
      {"route missing",
       With(",\n  \"route\": [{\"position\": [0, 0, 20], \"speed\": 10}, {\"position\": [0, 0, "
            "45]}]",
            ""),
       "route", "is missing"},
      {"route empty",
       With("[{\"position\": [0, 0, 20], \"speed\": 10}, {\"position\": [0, 0, 45]}]", "[]"),
       "route", "at least two points"},
      {"route of one point", With("{\"position\": [0, 0, 20], \"speed\": 10}, ", ""), "route",
       "at least two points"},
      {"route ending short of the finish", With("[0, 0, 45]", "[0, 0, 30]"), "route[1]",
       "inside the finish trigger"},
      {"route speed zero", With("\"speed\": 10", "\"speed\": 0"), "route[0].speed", "above 0"},
      {"route speed absurd", With("\"speed\": 10", "\"speed\": 1e9"), "route[0].speed",
       "between 0 and 60"},
      {"route point with a typo", With("\"speed\": 10", "\"sped\": 10"), "route[0].sped",
       "is not a field"},
      // The road under the route, the finish and the checkpoints (the box runs x -5..5, z -5..55).
      {"route off the side of the road", With("[0, 0, 20]", "[8, 0, 20]"), "route[0]",
       "leaves its road at (4.2, 10.5)"},
      {"route with a wheel over the edge", With("[0, 0, 20]", "[4.5, 0, 20]"), "route[0]",
       "leaves its road at"},
      {"route over a gap with no ramp before it",
       WithGeometry(R"([{"kind": "box", "size": [10, 1, 6], "position": [0, -0.5, 0]},
                        {"kind": "box", "size": [10, 1, 6], "position": [0, -0.5, 11]}])"),
       "route[0]", "leaves its road at (0, 3.5)"},
      {"finish floating above the road",
       With("[0, 1.5, 45]", "[0, 5, 45]", "[0, 0, 45]", "[0, 5, 45]"), "finish",
       "cannot be reached"},
      {"finish sunk below the road",
       With("[0, 1.5, 45]", "[0, -5, 45]", "[0, 0, 45]", "[0, -5, 45]"), "finish",
       "cannot be reached"},
      {"checkpoint beside the road", With("[0, 1.5, 30]", "[20, 1.5, 30]"), "checkpoints[1]",
       "\"b\" is not on the road"},
      {"checkpoint marker beside the road", With("[0, 0.05, 30]", "[20, 0.05, 30]"),
       "checkpoints[1].marker", "\"b\" puts the car off the road at (20, 30)"},
      {"checkpoint marker in the air", With("[0, 0.05, 30]", "[0, 6, 30]"), "checkpoints[1].marker",
       "off the road"},
  };
}

TEST(CourseLoader, RefusesEveryBadFileNamingTheFileAndTheField) {
  Log::SetEcho(false);
  // The checks in the loop don't stop the test, so one run shows each case that fails, with its
  // label from the trace.
  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.what);
    const CourseLoadResult r = LoadCourseText(c.text, "test.json", PlainLooks());
    EXPECT_FALSE(r.ok);
    // A refused course must not leave a half-built template that a caller could still place in a
    // scene.
    EXPECT_FALSE(r.prefab.valid());
    const std::string start = std::string("test.json: ") + c.field;
    // A backward search from position 0 matches only at the start, so the error must open with the
    // file's name and then the field. The reason is searched for anywhere, which leaves the
    // wording around it free to change.
    EXPECT_EQ(r.error.rfind(start, 0), 0u)
        << "error: " << r.error << "\nexpected it to start: " << start;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << "error: " << r.error;
  }
}

// A route may leave the ground where a ramp throws the car over a gap, as far as a jump goes.
TEST(CourseLoader, ARouteCrossesAGapOnlyAsAJumpFromARamp) {
  // Lays out a ramp, a gap of the given length and a landing box. The ramp covers z -3 to 3 and is
  // 1 m high; the box is 12 m long with its top at the same height. Its centre is at 3 + gap + 6,
  // so it starts exactly `gap` metres after the ramp. A gap of 8 puts the box at z 11 to 23, and a
  // gap of 14 puts it at 17 to 29.
  const auto course = [](float gap) {
    char geometry[256];
    // snprintf cuts the text to fit the array, so a longer list of pieces needs a larger one, or
    // the JSON ends in the middle.
    std::snprintf(geometry, sizeof geometry,
                  R"([{"kind": "ramp", "size": [10, 1, 6], "position": [0, 0.5, 0]},
                      {"kind": "box", "size": [10, 1, 12], "position": [0, 0.5, %g]}])",
                  3 + gap + 6);
    // The finish and the last route point move to the middle of the landing box, at z = 9 + gap,
    // which is 17 for a gap of 8. They also rise by 1 m to match its top: the finish, 2 m high and
    // centred at 2, then covers heights 1 to 3, and the route ends at 1, inside it. Without this
    // the course would be refused for its finish and not for its gap.
    std::string text = WithGeometry(geometry);
    const std::string finish = "[0, 1, 10]";
    text.replace(text.find(finish), finish.size(), "[0, 2, " + std::to_string(9 + gap) + "]");
    const std::string end = "[0, 0, 10]";
    text.replace(text.find(end), end.size(), "[0, 1, " + std::to_string(9 + gap) + "]");
    return LoadCourseText(text, "test.json", PlainLooks());
  };
  // The two lengths lie on either side of the limit without fixing it: 8 m must pass and 14 m must
  // not.
  const CourseLoadResult jump = course(8);
  EXPECT_TRUE(jump.ok) << jump.error;
  // Everything but the length of the gap is the same as in the jump that passed, so the ramp,
  // finish and route can't be the cause of this refusal.
  const CourseLoadResult tooFar = course(14);
  EXPECT_FALSE(tooFar.ok);
  EXPECT_NE(tooFar.error.find("a gap longer than a jump"), std::string::npos) << tooFar.error;
}

TEST(CourseLoader, RefusesCoursesWithMoreObjectsThanAGameBuilds) {
  std::string hazards;
  // Makes one entry more than the 200 allowed, with commas between entries but none before the
  // first. All 201 are well formed, so the number of them is what is refused.
  for (int i = 0; i < 201; ++i)
    hazards += std::string(i ? ", " : "") +
               R"({"shape": "box", "size": [1, 1, 1], "position": [0, 0, 0]})";
  // The searched text spans both hazards of the good course, including the line break and the four
  // spaces between them, so changing the layout of kGood breaks this match. The square brackets of
  // the list stay in place around the new entries.
  const std::string text = With(
      "{\"shape\": \"cylinder\", \"size\": [0.9, 1.2, 0.9], \"position\": [4, 0.6, 20]},\n    "
      "{\"shape\": \"box\", \"size\": [1, 1, 1], \"position\": [-4, 0.5, 30]}",
      hazards);
  const CourseLoadResult r = LoadCourseText(text, "test.json", PlainLooks());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "test.json: hazards: has 201 entries, at most 200 are allowed");
}

TEST(CourseLoader, AMissingOrUnreadableFileIsAnErrorNotACrash) {
  // Of this process only: another test program running at once must not share the files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sp_course_loader_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  CourseLoadResult missing = LoadCourseFile(dir / "level99.json", PlainLooks());
  EXPECT_FALSE(missing.ok);
  // Errors start with the file's name alone and not its full path, so the expected text doesn't
  // depend on where the temporary folder is.
  EXPECT_EQ(missing.error.rfind("level99.json: cannot read", 0), 0u) << missing.error;

  // A folder where a file should be.
  std::filesystem::create_directories(dir / "level98.json");
  // Opening and reading a folder fails in different ways on different systems, so only the name at
  // the start of the message is checked.
  CourseLoadResult folder = LoadCourseFile(dir / "level98.json", PlainLooks());
  EXPECT_FALSE(folder.ok);
  EXPECT_EQ(folder.error.rfind("level98.json: ", 0), 0u) << folder.error;

  // Written to disk, the good course loads the same way as from text.
  {
    // The inner block closes the stream, which flushes the text to disk before the course is
    // loaded from it.
    std::ofstream out(dir / "level97.json");
    out << kGood;
  }
  CourseLoadResult good = LoadCourseFile(dir / "level97.json", PlainLooks());
  EXPECT_TRUE(good.ok) << good.error;
  // The course keeps the file name without its folder, as the errors do.
  EXPECT_EQ(good.info.file, "level97.json");
  std::filesystem::remove_all(dir);
}

TEST(DataDirectory, FoundBesideTheProgramOrWhereStuntparkDataSays) {
  // The data folder is found from this source file, two levels up from tests/content. If the
  // compiler was given a relative path, the test has to run from a folder where that path still
  // leads here.
  const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path() / "../../data";
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("sp_data_dir_" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  {
    // Without the variable, a test program in the build folder finds the source tree's data.
    const sp::testing::ScopedEnv unset("STUNTPARK_DATA", nullptr);
    // `equivalent` asks whether both paths lead to the same folder, so the ".." parts in one of
    // them don't matter. An empty text from MissingDataError means that the data was found.
    EXPECT_TRUE(std::filesystem::equivalent(DataDirectory(), source)) << DataDirectory();
    EXPECT_EQ(MissingDataError(), "");
  }
  {
    // The variable names a folder that exists but holds no courses. It is used as given, with no
    // return to the source tree's data, and the error has to name both the courses folder it
    // looked for and the variable, so that a user knows what to correct.
    const sp::testing::ScopedEnv set("STUNTPARK_DATA", empty.c_str());
    EXPECT_EQ(DataDirectory(), empty);
    const std::string error = MissingDataError();
    EXPECT_NE(error.find((empty / "courses").string()), std::string::npos) << error;
    EXPECT_NE(error.find("STUNTPARK_DATA"), std::string::npos) << error;
  }
  std::filesystem::remove_all(empty);
}

// What one shipped course builds into, counted in a real scene.
struct Built {
  // `solids` counts the colliders that aren't triggers, and that includes the hazards' own. It
  // must therefore be compared with `hazards` to tell whether there is any ground. Finish and
  // checkpoint triggers are left out of it.
  int finishes = 0, hazards = 0, checkpoints = 0, managers = 0, solids = 0;
};

// Each course gets an engine of its own, so objects of one course can't be counted for the next.
// The result holds plain numbers and no pointers, which lets it outlive the objects destroyed here
// and the engine that goes at the end of the function.
Built BuildInScene(const Prefab& prefab) {
  Engine engine;
  GameObject& root = engine.Instantiate(prefab);
  Built b;
  b.finishes = static_cast<int>(engine.FindObjectsOfType<FinishLine>(true).size());
  b.hazards = static_cast<int>(engine.FindObjectsOfType<obstacles>(true).size());
  b.checkpoints = static_cast<int>(engine.FindObjectsOfType<reviveTriggerPoint>(true).size());
  b.managers = static_cast<int>(engine.FindObjectsOfType<reviveManager>(true).size());
  for (Collider* c : engine.FindObjectsOfType<Collider>(true)) b.solids += c->isTrigger ? 0 : 1;
  engine.Destroy(&root);
  return b;
}

TEST(ShippedCourses, EveryFileLoadsAndBuildsWhatTheRunNeeds) {
  Log::SetEcho(false);
  const CourseSet& set = ShippedCatalogue().courses;
  // The loop below reads 18 entries by index, so the size is settled first.
  ASSERT_EQ(set.prefabs.size(), 18u);
  int withRevive = 0;
  // File names count from 1 with two digits, level01.json to level18.json, while the set counts
  // from 0, hence the n - 1. The name check below ties the two together and fails if the shipped
  // order stops following the file names.
  for (int n = 1; n <= 18; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "level%02d.json", n);
    SCOPED_TRACE(name);
    // The file is loaded again by itself, with the shipped looks, so that a refusal shows its own
    // error under the file's name. The scene is built from this copy, while the course's facts
    // come from the catalogue, so the checks below also hold the two against each other.
    const CourseLoadResult r =
        LoadCourseFile(DataDirectory() / "courses" / name, ShippedCatalogue().looks);
    // This stops the test at the first course that doesn't load, since there would be no valid
    // template to build.
    ASSERT_TRUE(r.ok) << r.error;
    const CourseInfo& info = set.infos[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(info.file, name);
    EXPECT_TRUE(set.prefabs[static_cast<std::size_t>(n - 1)].valid());
    // These are the loader's own limits: 4 itself is refused and 30 is allowed.
    EXPECT_GT(info.threeStarSeconds, 4);
    EXPECT_LE(info.threeStarSeconds, 30);

    const Built b = BuildInScene(r.prefab);
    EXPECT_EQ(b.finishes, 1);
    EXPECT_GT(b.solids, b.hazards) << "a course needs ground besides its hazards";
    // A revive manager exactly where there are checkpoints: the failure panel offers revive only
    // on those courses.
    EXPECT_EQ(b.managers, info.hasRevive ? 1 : 0);
    // Together with the line above, this ties three things to each other: the flag, the manager
    // and the checkpoints. A course with checkpoints but no manager would give them nothing to
    // report to, and a manager without checkpoints would have no place to return the car to.
    EXPECT_EQ(b.checkpoints > 0, info.hasRevive);
    withRevive += info.hasRevive ? 1 : 0;
  }
  EXPECT_GE(withRevive, 6);
}

// The checkpoints come out wired as the file says: the second names the first as the one before
// it, each has its marker as first child and every checkpoint reports to the course's manager.
TEST(CourseBuilder, CheckpointsAreWiredToTheirPreviousAndTheManager) {
  // Uses the good course, where "a" has no previous checkpoint and "b" names "a", so both the
  // wired and the unwired case are covered.
  const CourseLoadResult r = LoadCourseText(kGood, "test.json", PlainLooks());
  ASSERT_TRUE(r.ok) << r.error;
  Engine engine;
  engine.Instantiate(r.prefab);
  auto points = engine.FindObjectsOfType<reviveTriggerPoint>(true);
  auto* manager = engine.FindObjectOfType<reviveManager>();
  // Both checks stop the test on failure, because the lines below read the two points by index and
  // compare with the manager. The points are expected in file order: points[0] is "a" and
  // points[1] is "b".
  ASSERT_EQ(points.size(), 2u);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(points[0]->previousPosition.get(), nullptr);
  // The link is to the previous checkpoint's object, not to its id in the file or to its marker.
  EXPECT_EQ(points[1]->previousPosition.get(), &points[0]->gameObject());
  for (reviveTriggerPoint* p : points) {
    EXPECT_EQ(p->Rm.get(), manager);
    // The marker is read as the first child further down, so a checkpoint without children has to
    // stop the test here.
    ASSERT_FALSE(p->gameObject().children().empty());
  }
  // The marker of checkpoint "b" lies at its course position, turned by the placement: course
  // (0, 0.05, 30) is world (130, 0.05, 0).
  const Vec3 marker = points[1]->gameObject().children().front()->transform().position();
  // The tolerance of a millimetre allows for the rounding of the quarter turn, whose cosine isn't
  // exactly 0 in floating point.
  EXPECT_NEAR(marker.x, 130, 1e-3);
  EXPECT_NEAR(marker.y, 0.05, 1e-3);
  EXPECT_NEAR(marker.z, 0, 1e-3);
  // The hazards, one for each in the file, carry the blink material and a solid collider.
  const auto hazards = engine.FindObjectsOfType<obstacles>(true);
  ASSERT_EQ(hazards.size(), 2u);
  for (obstacles* o : hazards) {
    auto* collider = o->gameObject().GetComponent<Collider>();
    // This is checked before the collider is used, so a hazard built without one fails the test
    // instead of crashing it.
    ASSERT_NE(collider, nullptr);
    EXPECT_FALSE(collider->isTrigger);
    EXPECT_EQ(o->materialCollision.name, "hazard flash");
  }
}

}  // namespace
}  // namespace sp
