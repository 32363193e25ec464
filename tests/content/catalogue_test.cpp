// The content catalogue: cars.json and the course folder are read whole or refused, every
// refusal naming the file and the field, and the scenes take their cars, prices, bars, levels
// and props from it.
#include "content/catalogue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "gameplay/game_manager.h"
#include "gameplay/ui_controller.h"
#include "menu/main_menu_controller.h"
#include "platform/engine/log.h"
#include "state/game_session.h"
#include "state/progress_store.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

// One car that is valid as it stands; each bad case changes one thing in it.
const std::string kGoodCar = R"({"cars": [{
  "name": "Box",
  "price": 500,
  "colours": {"body": [1, 0, 0], "trim": [0, 0, 1]},
  "parts": [
    {"name": "Shell", "shape": "box", "size": [1.8, 0.6, 4], "offset": [0, 0.7, 0],
     "colour": "body", "solid": true},
    {"name": "Roof", "shape": "wedge", "size": [1.5, 0.5, 2], "offset": [0, 1.3, 0],
     "rotation": [0, 180, 0], "colour": [0.5, 0.5, 0.5]}
  ],
  "wheels": {"radius": 0.4, "width": 0.3, "front": [[-0.8, 1.3], [0.8, 1.3]],
             "rear": [[-0.8, -1.3], [0.8, -1.3], [-0.8, -0.4]]},
  "stats": {"topSpeed": 0.5, "engine": 0.5, "acceleration": 0.5, "grip": 0.5, "brake": 0.5}
}]})";

// Builds a bad or altered car file from one edit of the good one. The first match of `from` is
// replaced and any later match stays as it is, so `from` must be long enough to hit the intended
// field. A `from` that no longer occurs fails the running test, and the text comes back unchanged
// instead of `replace` throwing on a position of npos. Anyone rewording kGoodCar has to keep these
// search strings, spaces included.
std::string CarWith(const std::string& from, const std::string& to) {
  const std::size_t at = kGoodCar.find(from);
  EXPECT_NE(at, std::string::npos) << "the good car has no " << from;
  std::string text = kGoodCar;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(CarsFile, TheGoodCarReadsWithItsPartsWheelsAndDerivedHandling) {
  std::vector<CarData> cars;
  std::string error;
  // The error text is streamed into the assertion, so a good car that stops loading says which
  // field was refused.
  ASSERT_TRUE(LoadCarsText(kGoodCar, "cars.json", cars, error)) << error;
  ASSERT_EQ(cars.size(), 1u);
  const CarData& car = cars[0];
  EXPECT_EQ(car.price, 500);
  ASSERT_EQ(car.parts.size(), 2u);
  EXPECT_EQ(car.parts[0].colour, (Color{1, 0, 0, 1})) << "a colour named by the car";
  EXPECT_EQ(car.parts[1].colour, (Color{0.5f, 0.5f, 0.5f, 1})) << "a colour given outright";
  EXPECT_EQ(car.parts[1].shape, MeshRenderer::Shape::Wedge);
  EXPECT_TRUE(car.parts[0].solid);
  EXPECT_FALSE(car.parts[1].solid);
  std::vector<std::string> names;
  for (const CarWheel& w : car.wheels) names.push_back(w.name);
  // Wheels come out front axle first, each list in file order, and the side follows the sign of
  // the across value: -0.8 is left and 0.8 is right. The third rear wheel at [-0.8, -0.4] is a
  // second left one, so it takes the name "Wheel RL 2" to keep the names distinct.
  EXPECT_EQ(names, (std::vector<std::string>{"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR",
                                             "Wheel RL 2"}));
  EXPECT_FLOAT_EQ(car.wheels[0].position.y, 0.4f) << "a wheel centre sits one radius up";
  EXPECT_TRUE(car.wheels[1].front);
  EXPECT_FALSE(car.wheels[2].front);

  // Stronger bars give a car that is faster, pulls harder and stops shorter.
  std::vector<CarData> stronger;
  // Two bars rise from 0.5 to 0.9 in one edit. Only the direction of the change is compared, so
  // the formula behind the handling may be retuned as long as a higher bar still gives a higher
  // value.
  ASSERT_TRUE(LoadCarsText(CarWith(R"("stats": {"topSpeed": 0.5, "engine": 0.5)",
                                   R"("stats": {"topSpeed": 0.9, "engine": 0.9)"),
                           "cars.json", stronger, error))
      << error;
  EXPECT_GT(stronger[0].handling.topSpeed, car.handling.topSpeed);
  EXPECT_GT(stronger[0].handling.engineForce, car.handling.engineForce);
}

// The same car is loaded with and without a handling object. The bars are equal in both texts, so
// a value the object leaves out, such as engineForce or grip, must match the derived one exactly,
// while a value it names must be taken as written.
TEST(CarsFile, AGivenHandlingReplacesOnlyTheValuesItNames) {
  std::vector<CarData> derived, given;
  std::string error;
  ASSERT_TRUE(LoadCarsText(kGoodCar, "cars.json", derived, error)) << error;
  ASSERT_TRUE(LoadCarsText(CarWith(R"("stats":)", R"("handling": {"topSpeed": 40, "mass": 900,
                                   "steerReturnSpeed": 12, "steerGripShare": 0.5}, "stats":)"),
                           "cars.json", given, error))
      << error;
  EXPECT_EQ(given[0].handling.topSpeed, 40);
  EXPECT_EQ(given[0].handling.mass, 900);
  EXPECT_EQ(given[0].handling.steerReturnSpeed, 12);
  EXPECT_EQ(given[0].handling.steerGripShare, 0.5f);
  EXPECT_EQ(given[0].handling.engineForce, derived[0].handling.engineForce);
  EXPECT_EQ(given[0].handling.grip, derived[0].handling.grip);
}

// One refused car file. `name` becomes the last part of the test's name, so it must be unique in
// the table and hold only letters, digits or underscores. `error` is the whole message and is
// compared for equality, so a reworded message in the loader has to be changed here too.
struct BadCar {
  const char* name;
  std::string text;
  const char* error;
};

class CarsFileRefuses : public ::testing::TestWithParam<BadCar> {};

TEST_P(CarsFileRefuses, NamingTheFieldAndTheReason) {
  std::vector<CarData> cars;
  std::string error;
  EXPECT_FALSE(LoadCarsText(GetParam().text, "cars.json", cars, error));
  // The list went in empty, so this catches a loader that adds the cars it has read before it
  // meets the bad field.
  EXPECT_TRUE(cars.empty()) << "nothing of a refused file is used";
  EXPECT_EQ(error, GetParam().error);
}

// Makes one car more than the ten allowed. Position 10 is the brace that opens the car, just after
// `{"cars": [`, and the length leaves out those 10 characters and the closing `]}`, which gives
// size - 12. A change to the start or end of kGoodCar moves these numbers.
std::string ElevenCars() {
  const std::string one = kGoodCar.substr(10, kGoodCar.size() - 12);  // the car object
  std::string all = R"({"cars": [)";
  for (int i = 0; i < 11; ++i) {
    std::string car = one;
    // Each copy gets its own name, "Box 0" to "Box 10", so that the count is the only rule broken;
    // equal names are a fault of their own. The 5 characters replaced are Box with its two quotes.
    car.replace(car.find("\"Box\""), 5, "\"Box " + std::to_string(i) + "\"");
    all += (i > 0 ? "," : "") + car;
  }
  return all + "]}";
}

// Each case breaks one rule and expects the path of the field, with indices counted from 0: the
// wedge is the second part, so its errors say parts[1]. The handling cases put a handling object
// in front of the stats, because the good car has none. The steering limits are tried on both
// sides where it matters, with a lock of 70 against a top of 60 and a lock of 0 against a bottom
// that is itself refused. Range errors for steering also end with the car's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CarsFileRefuses,
    ::testing::Values(
        BadCar{"NotJson", "{",
               "cars.json: not valid JSON: parse error at line 1, column 2: syntax error while "
               "parsing object key - unexpected end of input; expected string literal"},
        BadCar{"NoCars", R"({"cars": []})", "cars.json: cars: must hold at least one car"},
        BadCar{"ElevenCars", ElevenCars(),
               "cars.json: cars: has 11 cars, at most 10 are allowed: the store records each "
               "owned car as one digit"},
        BadCar{"UnknownField", CarWith(R"("price": 500)", R"("price": 500, "prize": 1)"),
               "cars.json: cars[0].prize: is not a field of this object"},
        BadCar{"FractionalPrice", CarWith(R"("price": 500)", R"("price": 500.5)"),
               "cars.json: cars[0].price: must be a whole number of coins"},
        BadCar{"NegativePrice", CarWith(R"("price": 500)", R"("price": -1)"),
               "cars.json: cars[0].price: must be between 0 and 1e+07, found -1"},
        BadCar{"UnknownColourName", CarWith(R"("colour": "body")", R"("colour": "chrome")"),
               "cars.json: cars[0].parts[0].colour: \"chrome\" is not one of the car's colours"},
        BadCar{"UnknownShape", CarWith(R"("shape": "wedge")", R"("shape": "cone")"),
               "cars.json: cars[0].parts[1].shape: must be \"box\", \"cylinder\", \"wedge\" or "
               "\"sphere\", found \"cone\""},
        BadCar{"NoSolidPart", CarWith(R"("solid": true)", R"("solid": false)"),
               "cars.json: cars[0].parts: one part at least must be solid: the car needs a body"},
        BadCar{"SolidWedge", CarWith(R"([0, 1.3, 0],)", R"([0, 1.3, 0], "solid": true,)"),
               "cars.json: cars[0].parts[1].solid: only a box can be solid"},
        BadCar{"FlatPart", CarWith("[1.8, 0.6, 4]", "[1.8, 0, 4]"),
               "cars.json: cars[0].parts[0].size: every side must be above 0"},
        BadCar{"NoRearWheels",
               CarWith(R"("rear": [[-0.8, -1.3], [0.8, -1.3], [-0.8, -0.4]])", R"("rear": [])"),
               "cars.json: cars[0].wheels.rear: must hold at least one wheel"},
        BadCar{"WheelWithThreeNumbers", CarWith("[[-0.8, 1.3],", "[[-0.8, 1.3, 0],"),
               "cars.json: cars[0].wheels.front[0]: must be [across, along] in metres, found a "
               "list of 3"},
        BadCar{"BarAboveOne", CarWith(R"("grip": 0.5)", R"("grip": 1.5)"),
               "cars.json: cars[0].stats.grip: must be between 0 and 1, found 1.5"},
        BadCar{"MissingBar", CarWith(R"(, "brake": 0.5)", ""),
               "cars.json: cars[0].stats.brake: is missing"},
        BadCar{"ZeroMass", CarWith(R"("stats":)", R"("handling": {"mass": 0}, "stats":)"),
               "cars.json: cars[0].handling.mass: must be above 0"},
        // Steering the vehicle would refuse to drive is refused at load, naming the car.
        BadCar{"SteeringPastItsLock",
               CarWith(R"("stats":)", R"("handling": {"maxSteerAngle": 70}, "stats":)"),
               "cars.json: cars[0].handling.maxSteerAngle: must be above 0 and at most 60, found "
               "70 (car \"Box\")"},
        BadCar{"NoSteeringLock",
               CarWith(R"("stats":)", R"("handling": {"maxSteerAngle": 0}, "stats":)"),
               "cars.json: cars[0].handling.maxSteerAngle: must be above 0 and at most 60, found "
               "0 (car \"Box\")"},
        BadCar{"SteeringThatSnaps",
               CarWith(R"("stats":)", R"("handling": {"steerSpeed": 25}, "stats":)"),
               "cars.json: cars[0].handling.steerSpeed: must be above 0 and at most 20, found 25 "
               "(car \"Box\")"},
        BadCar{"SteeringThatNeverReturns",
               CarWith(R"("stats":)", R"("handling": {"steerReturnSpeed": -2}, "stats":)"),
               "cars.json: cars[0].handling.steerReturnSpeed: must be above 0 and at most 40, "
               "found -2 (car \"Box\")"},
        BadCar{"SteeringPastTheGrip",
               CarWith(R"("stats":)", R"("handling": {"steerGripShare": 1.2}, "stats":)"),
               "cars.json: cars[0].handling.steerGripShare: must be above 0 and at most 1, found "
               "1.2 (car \"Box\")"},
        BadCar{"SteeringNotANumber",
               CarWith(R"("stats":)", R"("handling": {"steerSpeed": "fast"}, "stats":)"),
               "cars.json: cars[0].handling.steerSpeed: must be a number, found a text"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CarsFile, TwoCarsOfOneNameAreRefused) {
  std::string two = kGoodCar;
  const std::string car = kGoodCar.substr(10, kGoodCar.size() - 12);
  // The second car goes in before the last two characters, `]}`, which close the list and the
  // file. The comma in front keeps the text valid JSON, so the refusal can come only from the
  // repeated name, and it points at the later car, cars[1].
  two.insert(two.size() - 2, "," + car);
  std::vector<CarData> cars;
  std::string error;
  EXPECT_FALSE(LoadCarsText(two, "cars.json", cars, error));
  EXPECT_EQ(error, "cars.json: cars[1].name: \"Box\" is used twice");
}

// A content folder of one good car and the given course files.
class CatalogueFolder : public ::testing::Test {
 protected:
  // Gives each test a folder of its own with good cars, the shipped looks and an empty courses
  // folder, so a test adds only the courses it needs. mkdtemp creates the folder and writes its
  // real name over the six X characters in `pattern`, which is why dir_ is set after the call and
  // not before.
  void SetUp() override {
    Log::SetEcho(false);
    std::string pattern = (fs::temp_directory_path() / "stuntpark-catalogue-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "courses");
    Write("cars.json", kGoodCar);
    fs::copy_file(DataDirectory() / "looks.json", dir_ / "looks.json");
  }
  void TearDown() override {
    // With an error code passed in, remove_all reports a failure there instead of throwing, so a
    // folder that can't be cleared doesn't fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // `file` is relative to the test's folder. The stream is a temporary that closes at the end of
  // the statement, so the text is on disk before the next load. Truncating lets a test write the
  // same file again, as the index and props tests do between two loads.
  void Write(const std::string& file, const std::string& text) {
    std::ofstream(dir_ / file, std::ios::binary | std::ios::trunc) << text;
  }
  // A valid course titled `title`, from a shipped one.
  void Course(const std::string& file, const std::string& title, const std::string& props = "") {
    std::ifstream in(DataDirectory() / "courses" / "level01.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // This needs the shipped first level to keep the title "First Drive", which is 11 characters
    // long; if it isn't found, `replace` throws.
    text.replace(text.find("First Drive"), 11, title);
    // `props` is raw JSON for a list. The last closing brace in the file ends the top-level
    // object, so the new field lands at the top level, after a comma.
    if (!props.empty()) text.insert(text.rfind('}'), ", \"props\": " + props);
    Write("courses/" + file, text);
  }
  std::vector<std::string> Titles() {
    CatalogueLoadResult r = LoadCatalogue(dir_);
    EXPECT_NE(r.catalogue, nullptr) << r.error;
    std::vector<std::string> titles;
    // A refused catalogue is a null pointer. The failure is already recorded above, and the empty
    // list returned then fails the caller's comparison too, rather than crashing the program.
    if (r.catalogue)
      for (const CourseInfo& info : r.catalogue->courses.infos) titles.push_back(info.title);
    return titles;
  }
  std::string Refusal() {
    CatalogueLoadResult r = LoadCatalogue(dir_);
    EXPECT_EQ(r.catalogue, nullptr) << "a refused catalogue gives nothing to play";
    return r.error;
  }
  fs::path dir_;
};

TEST_F(CatalogueFolder, CoursesGoInFileNameOrderWithoutAnIndex) {
  // The files are written out of order, so neither the order of creation nor the order in which
  // the system lists the folder can pass for name order. The text file shows that other kinds of
  // file are passed over without a refusal.
  Course("b.json", "Second");
  Course("a.json", "First");
  Course("c.json", "Third");
  Write("courses/notes.txt", "not a course");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"First", "Second", "Third"}));
}

TEST_F(CatalogueFolder, AnIndexSetsTheOrder) {
  Course("a.json", "One");
  Course("b.json", "Two");
  // The index reverses the order of the file names, so the result can't come from sorting.
  Write("courses/index.json", R"({"courses": ["b.json", "a.json"]})");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Two", "One"}));
}

TEST_F(CatalogueFolder, RefusesAnIndexThatLeavesACourseOutOrListsOneTwice) {
  Course("a.json", "One");
  Course("b.json", "Two");
  Write("courses/index.json", R"({"courses": ["a.json"]})");
  EXPECT_EQ(Refusal(), "courses/index.json: courses: \"b.json\" is in the folder but not listed");
  // The third entry repeats the first, so the error points at courses[2]. Both files are listed
  // this time, which leaves the repetition as the only fault.
  Write("courses/index.json", R"({"courses": ["a.json", "b.json", "a.json"]})");
  EXPECT_EQ(Refusal(), "courses/index.json: courses[2]: \"a.json\" is listed twice");
}

TEST_F(CatalogueFolder, EveryBadFileIsNamedAndNothingIsPlayed) {
  // One good course stands among three refused files, to show that it isn't enough for a
  // catalogue. The load goes on after the first refusal and gathers one message for each bad file.
  Course("a.json", "Good");
  Write("courses/b.json", "{}");
  Course("c.json", "Tree", R"(["tree"])");
  Write("cars.json", R"({"cars": 1})");
  const std::string error = Refusal();
  EXPECT_NE(error.find("cars.json: cars: must be a list, found a number"), std::string::npos)
      << error;
  EXPECT_NE(error.find("b.json: title: is missing"), std::string::npos) << error;
  EXPECT_NE(error.find("c.json: props[0]: \"tree\" is not a prop of the gameplay scene (\"can\")"),
            std::string::npos)
      << error;
  // Three refused files make three lines joined by two line breaks, with none at the end. The
  // empty object in b.json lacks several fields but still adds one line, as a file stops at its
  // first error.
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 2) << "one line per refused file";
}

TEST_F(CatalogueFolder, RefusesAFolderWithoutCoursesOrCars) {
  // SetUp leaves the courses folder empty, so nothing has to be removed for the first refusal.
  EXPECT_EQ(Refusal(), "courses: no course files in " + (dir_ / "courses").string());
  Course("a.json", "One");
  fs::remove(dir_ / "cars.json");
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // error begins with these words and leaves the rest of the message open.
  EXPECT_EQ(Refusal().rfind("cars.json: cannot read ", 0), 0u);
}

TEST_F(CatalogueFolder, ACourseNamesItsPropsOnce) {
  Course("a.json", "Twice", R"(["can", "can"])");
  EXPECT_EQ(Refusal(), "a.json: props[1]: \"can\" is listed twice");
  Course("a.json", "Once", R"(["can"])");
  CatalogueLoadResult r = LoadCatalogue(dir_);
  ASSERT_NE(r.catalogue, nullptr) << r.error;
  EXPECT_EQ(r.catalogue->courses.infos[0].props, std::vector<std::string>{"can"});
}

// The shipped catalogue, as the scenes use it.
TEST(ShippedCatalogue, TheScenesTakeTheirLevelsPropsPricesAndCarsFromIt) {
  Log::SetEcho(false);
  const Catalogue& shipped = ShippedCatalogue();
  ASSERT_EQ(shipped.levelCount(), 18);
  ASSERT_EQ(shipped.cars.size(), 6u);

  Engine engine;
  RegisterGameScenes(engine);
  // This has to be set before the menu scene loads, since the controller reads the session when it
  // starts during the frame below.
  GameSession::Of(engine).firstTime = true;  // a later menu entry: the controller starts at once
  engine.LoadSceneNow(1);
  engine.RunFrameSeconds(1.0 / 60);
  auto menus = engine.FindObjectsOfType<MainMenuController>(true);
  ASSERT_EQ(menus.size(), 1u);
  const MainMenuController& menu = *menus.front();
  EXPECT_EQ(menu.levels.size(), 18u);
  EXPECT_EQ(menu.star1.size(), 18u);
  EXPECT_EQ(menu.starLevels, 18);
  // The sizes must agree before the loop, because it reads both lists with one index.
  ASSERT_EQ(menu.carPrices.size(), shipped.cars.size());
  for (std::size_t i = 0; i < shipped.cars.size(); ++i)
    EXPECT_EQ(menu.carPrices[i], shipped.cars[i].price) << shipped.cars[i].name;
  EXPECT_EQ(menu.carPrices.front(), 0) << "the first car is free, as the showroom presents it";

  // The level number is stored before the gameplay scene loads, so that the scene has a level to
  // open.
  engine.prefs().SetInt(std::string(keys::kLevelNo), 1);
  engine.LoadSceneNow(2);
  auto* gm = engine.FindObjectOfType<GameManager>();
  ASSERT_NE(gm, nullptr);
  // canLevels below holds indices from 0, one less than the level numbers: level 3 is entry 2 and
  // level 18 is entry 17.
  EXPECT_EQ(gm->levels.size(), 18u);
  // The tip card comes up on level numbers 3, 4, 10, 14, 16, 17 and 18.
  EXPECT_EQ(gm->canLevels, (std::vector<int>{2, 3, 9, 13, 15, 16, 17}));
  auto* ui = engine.FindObjectOfType<UIController>();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->i_TotalLevelsInGame, 18);
}

}  // namespace
}  // namespace sp
