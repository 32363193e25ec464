// The looks file: read whole or refused with the field and the reason; a course takes the look
// it names (its pieces and hazards in the look's colours) or the default one.
#include "content/looks.h"

#include <gtest/gtest.h>

#include <string>

#include "content/catalogue.h"
#include "content/course_loader.h"
#include "gameplay/obstacles.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace sp {
namespace {

// The tests find and replace parts of this text by exact spelling, spaces included, so a change of
// layout here must be matched there. No two of its colours are alike, which lets a colour's text
// pick out a single field.
const std::string kLook = R"({"name": "harbour", "sky": [0.2, 0.4, 0.8], "horizon": [0.8, 0.8, 0.9],
  "ground": [0.1, 0.3, 0.4], "road": [0.5, 0.5, 0.5], "ramp": [0.9, 0.7, 0.1],
  "bridge": [0.3, 0.4, 0.5], "hazard": [0.9, 0.2, 0.1], "block": [0.4, 0.4, 0.4],
  "props": [{"name": "crate", "shape": "box", "size": [1, 1, 1], "colour": [0.6, 0.4, 0.2]}]})";

// Builds a file of two looks, harbour first. The second is a copy of the first with only its name
// and road colour changed, so ramp, hazard and the rest are equal in both. The lengths 7 and 15
// are those of the replaced texts, "harbour" and "[0.5, 0.5, 0.5]".
std::string TwoLooks(const std::string& fallback = "") {
  std::string second = kLook;
  second.replace(second.find("harbour"), 7, "glacier");
  second.replace(second.find("[0.5, 0.5, 0.5]"), 15, "[0.7, 0.8, 0.9]");
  // The "default" field is written only when a fallback is given; with none the file has no such
  // field at all, rather than an empty one.
  return "{" + (fallback.empty() ? "" : "\"default\": \"" + fallback + "\", ") + "\"looks\": [" +
         kLook + ", " + second + "]}";
}

// The good file with the one occurrence of `from` replaced.
std::string With(const std::string& from, const std::string& to) {
  std::string text = TwoLooks();
  // The search stops at the first match, so a text both looks share is changed in harbour, and the
  // loader's message then speaks of looks[0]. "glacier" stands only in the second look, hence
  // looks[1] in the case that changes it.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // Replacing at npos would throw, so a text that isn't found is recorded as a failure and the
  // file goes back unchanged.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(LooksFile, ReadsEveryLookAndItsDefault) {
  LookSet looks;
  std::string error;
  ASSERT_TRUE(LoadLooksText(TwoLooks("glacier"), "looks.json", looks, error)) << error;
  ASSERT_EQ(looks.looks.size(), 2u);
  // Glacier is second in the file, so a loader that simply took the first look would fail here.
  EXPECT_EQ(looks.Default().name, "glacier");
  const Look* harbour = looks.Find("harbour");
  ASSERT_NE(harbour, nullptr);
  // The file gives three numbers for a colour; the loaded one has an alpha of 1 as well.
  EXPECT_EQ(harbour->skyTop, (Color{0.2f, 0.4f, 0.8f, 1}));
  ASSERT_EQ(harbour->props.size(), 1u);
  EXPECT_EQ(harbour->props[0].shape, MeshRenderer::Shape::Box);
  EXPECT_EQ(looks.Find("desert"), nullptr);
  // Without a "default" the first look is the default.
  ASSERT_TRUE(LoadLooksText(TwoLooks(), "looks.json", looks, error)) << error;
  // The same set is loaded a second time, so this also shows that the glacier default of the first
  // load doesn't linger.
  EXPECT_EQ(looks.Default().name, "harbour");
}

// One refused file and the message expected for it. The name becomes part of the test's name, so
// it must be unique and made of characters gtest accepts there. The text is held as a string
// because it is put together at run time, while the other two point at literals.
struct BadLooks {
  const char* name;
  std::string text;
  const char* error;
};

class LooksFileRefuses : public ::testing::TestWithParam<BadLooks> {};

// The message is compared whole, so any rewording in the loader has to be repeated in the cases
// below. The set must also stay empty, even where the fault lies in the second look and the first
// one was good.
TEST_P(LooksFileRefuses, NamingTheFieldAndTheReason) {
  LookSet looks;
  std::string error;
  EXPECT_FALSE(LoadLooksText(GetParam().text, "looks.json", looks, error));
  EXPECT_TRUE(looks.looks.empty()) << "nothing of a refused file is used";
  EXPECT_EQ(error, GetParam().error);
}

// Apart from the first two, each case makes one change to the good file, so just one rule can be
// the reason for the refusal. The hazard case moves the colour to within 0.05 of the road's 0.5 in
// every channel, and the prop case asks for 90 where 8 is the most allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, LooksFileRefuses,
    ::testing::Values(
        BadLooks{"NotAnObject", "[]",
                 "looks.json: the file must hold one object, found a list of 0"},
        BadLooks{"NoLooks", R"({"looks": []})", "looks.json: looks: must hold at least one look"},
        BadLooks{"ColourAboveOne", With("[0.2, 0.4, 0.8]", "[0.2, 1.4, 0.8]"),
                 "looks.json: looks[0].sky[1]: must be between 0 and 1, found 1.4"},
        BadLooks{"ColourOfTwoNumbers", With("[0.1, 0.3, 0.4]", "[0.1, 0.3]"),
                 "looks.json: looks[0].ground: must be a list of three numbers, found a list of 2"},
        BadLooks{"ColourMissing", With(R"("block": [0.4, 0.4, 0.4],)", ""),
                 "looks.json: looks[0].block: is missing"},
        BadLooks{"HazardLikeTheRoad", With("[0.9, 0.2, 0.1]", "[0.55, 0.5, 0.45]"),
                 "looks.json: looks[0].hazard: is too close to the road colour: a hazard must "
                 "stand out from what it stands on"},
        BadLooks{"UnknownPropShape", With(R"("shape": "box")", R"("shape": "cone")"),
                 "looks.json: looks[0].props[0].shape: must be \"box\", \"cylinder\", \"wedge\" "
                 "or \"sphere\", found \"cone\""},
        BadLooks{"HugeProp", With("[1, 1, 1]", "[1, 90, 1]"),
                 "looks.json: looks[0].props[0].size[1]: must be between 0.1 and 8, found 90"},
        BadLooks{"MisspeltField", With(R"("horizon")", R"("horizont")"),
                 "looks.json: looks[0].horizont: is not a field of this object"},
        BadLooks{"NameTwice", With("glacier", "harbour"),
                 "looks.json: looks[1].name: \"harbour\" is used twice"},
        BadLooks{"UnknownDefault", TwoLooks("desert"),
                 "looks.json: default: \"desert\" is not one of the looks (\"harbour\", "
                 "\"glacier\")"}),
    [](const auto& info) { return std::string(info.param.name); });

// A course of one road, one ramp, one hazard, with `extra` fields at its top.
std::string Course(const std::string& extra) {
  // The extra text is spliced in between two fields, so it must bring its own trailing comma, as
  // in "look": "glacier",. An empty one leaves valid JSON. The last box has a colour of its own,
  // which the look must not override.
  return R"({"title": "T", )" + extra + R"( "threeStarSeconds": 20,
    "spawn": {"position": [0, 0.05, 0]},
    "geometry": [{"kind": "box", "size": [10, 1, 60], "position": [0, -0.5, 25]},
                 {"kind": "ramp", "size": [10, 1.5, 8], "position": [0, 0.75, 12]},
                 {"kind": "box", "size": [4, 1, 4], "position": [0, -0.5, 50], "colour": [0, 1, 0]}],
    "hazards": [{"shape": "box", "size": [1, 1, 1], "position": [-4, 0.5, 30]}],
    "finish": {"position": [0, 1.5, 45], "size": [10, 3, 6]},
    "route": [{"position": [0, 0, 20]}, {"position": [0, 0, 45]}]})";
}

// The colours the built course shows, by material name, in building order.
std::vector<std::pair<std::string, Color>> Colours(const Prefab& prefab) {
  // The engine lives only for this call, so names and colours are copied out rather than returned
  // as renderers. Finish and scenery are left out, which leaves the three pieces and the hazard.
  Engine engine;
  engine.Instantiate(prefab);
  std::vector<std::pair<std::string, Color>> out;
  for (const MeshRenderer* r : engine.FindObjectsOfType<MeshRenderer>(true))
    if (r->material.name != "finish" && r->material.name != "scenery")
      out.emplace_back(r->material.name, r->material.color);
  return out;
}

TEST(CourseLook, PiecesAndHazardsTakeTheNamedLooksColoursUnlessGivenTheirOwn) {
  Log::SetEcho(false);
  LookSet looks;
  std::string error;
  ASSERT_TRUE(LoadLooksText(TwoLooks(), "looks.json", looks, error)) << error;
  struct Case {
    const char* extra;
    const char* look;
    Color road;
  };
  // The second case names no look and the file sets no default, so the course must get harbour,
  // the first one.
  for (const Case& c : {Case{R"("look": "glacier",)", "glacier", {0.7f, 0.8f, 0.9f, 1}},
                        Case{"", "harbour", {0.5f, 0.5f, 0.5f, 1}}}) {
    SCOPED_TRACE(c.look);
    const CourseLoadResult r = LoadCourseText(Course(c.extra), "t.json", looks);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.info.look, c.look);
    const auto colours = Colours(r.prefab);
    // This has to stop the test on a wrong count, since the lines below index up to 3.
    ASSERT_EQ(colours.size(), 4u);
    EXPECT_EQ(colours[0], std::make_pair(std::string("platform"), c.road));
    // Ramp and hazard are the same in both looks, so one expected colour serves both cases; only
    // the road tells the looks apart.
    EXPECT_EQ(colours[1], std::make_pair(std::string("ramp"), Color{0.9f, 0.7f, 0.1f, 1}));
    EXPECT_EQ(colours[2].second, (Color{0, 1, 0, 1})) << "a piece's own colour stays";
    EXPECT_EQ(colours[3], std::make_pair(std::string("hazard"), Color{0.9f, 0.2f, 0.1f, 1}));
  }
  // A course naming a look that isn't in the set is refused; it doesn't fall back to the default.
  const CourseLoadResult unknown = LoadCourseText(Course(R"("look": "desert",)"), "t.json", looks);
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.error,
            "t.json: look: \"desert\" is not one of the looks (\"harbour\", "
            "\"glacier\")");
}

TEST(ShippedLooks, EveryCourseNamesOneAndEveryLookDressesSomeCourse) {
  Log::SetEcho(false);
  const Catalogue& shipped = ShippedCatalogue();
  ASSERT_GE(shipped.looks.looks.size(), 4u);
  // The names are listed by hand, so a newly shipped look is checked here only once it is added.
  for (const char* name : {"dockyard", "canyon", "rooftops", "ice"}) {
    SCOPED_TRACE(name);
    const Look* look = shipped.looks.Find(name);
    ASSERT_NE(look, nullptr);
    EXPECT_GE(look->props.size(), 3u) << "a look is more than its colours";
    int courses = 0;
    for (const CourseInfo& info : shipped.courses.infos) courses += info.look == name ? 1 : 0;
    EXPECT_GT(courses, 0) << "a look no course uses";
  }
}

}  // namespace
}  // namespace sp
