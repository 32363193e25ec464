// The game plays what its data folder holds: a folder with a nineteenth course and a seventh car
// is played through the real menu, and a folder with a broken file is refused before anything
// starts, naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/runner/game_host.h"
#include "app/runner/script_runner.h"
#include "content/catalogue.h"
#include "gameplay/game_manager.h"
#include "menu/main_menu_controller.h"
#include "platform/engine/log.h"
#include "scoped_env.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

// Reads the bytes untranslated. The stream's state is not checked, so a file that cannot be opened
// comes back as an empty string, and Shipped then fails in the JSON parser.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Truncates first, so a short broken text leaves no tail of the shipped file it replaces. The
// stream is flushed and closed on return, before a test lets the host read the folder.
void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// A content folder made from the shipped one, removed when the test ends.
class ContentFolder {
 public:
  // Copies the shipped courses, cars and looks into a fresh directory, so a test can change one
  // file and leave the shipped folder alone. mkdtemp replaces the X characters in place, hence the
  // writable string, and picks a unique name, so test processes running side by side do not meet.
  ContentFolder() {
    std::string pattern = (fs::temp_directory_path() / "stuntpark-content-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    fs::create_directories(dir_ / "courses");
    for (const auto& e : fs::directory_iterator(shipped_ / "courses"))
      fs::copy_file(e.path(), dir_ / "courses" / e.path().filename());
    fs::copy_file(shipped_ / "cars.json", dir_ / "cars.json");
    fs::copy_file(shipped_ / "looks.json", dir_ / "looks.json");
  }
  // The error_code overload keeps a failed removal from throwing; an exception leaving a
  // destructor would end the whole test program.
  ~ContentFolder() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A copy would hold the same dir_, and whichever object died first would remove the folder under
  // the other.
  ContentFolder(const ContentFolder&) = delete;
  ContentFolder& operator=(const ContentFolder&) = delete;

  [[nodiscard]] const fs::path& dir() const { return dir_; }
  // Reads from shipped_, not dir_, so the result does not depend on earlier Write calls. Invalid
  // JSON throws.
  [[nodiscard]] nlohmann::json Shipped(const std::string& file) const {
    return nlohmann::json::parse(ReadAll(shipped_ / file));
  }
  void Write(const std::string& file, const nlohmann::json& j) const {
    WriteAll(dir_ / file, j.dump(2));
  }
  // Writes the text as it stands, which lets a test put down a file that is not JSON at all.
  void Write(const std::string& file, const std::string& text) const {
    WriteAll(dir_ / file, text);
  }

 private:
  // Taken while the object is constructed, which in both tests is before STUNTPARK_DATA is pointed
  // at dir_.
  fs::path shipped_ = DataDirectory();
  fs::path dir_;
};

// Plays `script` on `host` as stuntpark-sim plays a script file; gives the runner's output.
std::string Play(GameHost& host, const std::string& script, RunStatus& status) {
  std::ostringstream out;
  ScriptRunner runner(host, out, false);
  std::istringstream in(script);
  int number = 0;
  for (std::string text; !runner.Stopped() && std::getline(in, text);) {
    runner.Execute(++number, text);
    runner.RunOwedFrames();
  }
  // Finish comes before the text is read, so whatever it writes is part of the returned output.
  status = runner.Finish();
  return out.str();
}

// One host plays two scripts: the first buys the new car, the second starts the new level from the
// menu the first left open. Counting differs by place: the course is 19 in the store and in
// #Level19 but 18 in GameManager.levelNo, and the seventh car is index 6.
TEST(ContentAsData, ANineteenthCourseAndASeventhCarArePlayedThroughTheMenu) {
  Log::SetEcho(false);
  ContentFolder content;
  // Level 19 is a new straight with its own title and the tip card; car 7 a pickup of its own
  // shape with its handling given rather than derived.
  nlohmann::json course = content.Shipped("courses/level01.json");
  course["title"] = "Nineteenth Straight";
  course["props"] = {"can"};
  content.Write("courses/level19.json", course);
  nlohmann::json cars = content.Shipped("cars.json");
  // A copy of the first car, so what is not overwritten below stays. Its stats are kept that way,
  // and the showroom bar is later compared with them, not with the new handling.topSpeed.
  nlohmann::json pickup = cars["cars"][0];
  pickup["name"] = "Hauler";
  pickup["price"] = 15000;
  // nlohmann reads a braced list of pairs that each begin with a string as an object, and the
  // plain number lists as arrays.
  pickup["colours"] = {{"body", {0.2, 0.5, 0.3}}, {"trim", {0.9, 0.9, 0.9}}};
  pickup["parts"] = nlohmann::json::parse(R"([
    {"name": "Chassis", "shape": "box", "size": [1.9, 0.6, 4.6], "offset": [0, 0.72, 0],
     "colour": "body", "solid": true},
    {"name": "Cab", "shape": "box", "size": [1.7, 0.7, 1.5], "offset": [0, 1.37, 0.7],
     "colour": "trim"},
    {"name": "Bed rail", "shape": "box", "size": [1.9, 0.25, 2.1], "offset": [0, 1.15, -1.2],
     "colour": [0.1, 0.1, 0.1]}])");
  pickup["handling"] = {{"topSpeed", 24}, {"mass", 1500}};
  cars["cars"].push_back(pickup);
  content.Write("cars.json", cars);

  // Declared after `content` and before `host`, so at the end the host is destroyed first, then
  // this variable, then the folder.
  const testing::ScopedEnv env("STUNTPARK_DATA", content.dir().c_str());
  std::string error;
  std::unique_ptr<GameHost> host = GameHost::Create(RunnerOptions{}, error);
  ASSERT_NE(host, nullptr) << error;
  ASSERT_NE(host->catalogue(), nullptr);
  EXPECT_EQ(host->catalogue()->levelCount(), 19);
  EXPECT_EQ(host->catalogue()->courses.infos.back().title, "Nineteenth Straight");

  RunStatus status{};
  // The 20000 coins less the price of 15000 leave the 5000 expected after the purchase.
  // UnlockLevels starts at 18 and is expected to be 19 once the second script has finished the new
  // level.
  std::string out = Play(*host, R"(
set store showConsent int 1
set store setConsent int 1
set store Coins int 20000
set store UnlockLevels int 18
wait 4
expect scene MainMenu
tap #TapToStart
wait 1
tap #DailyCloseWindow
wait 1
tap #PlayButton
wait 3.5
tap #RightButton
tap #RightButton
tap #RightButton
tap #RightButton
tap #RightButton
tap #RightButton
expect field MainMenuController.currentCar 6
expect text MainMenuController.price[6] "15000"
tap #EquipButton
expect text #BuyQuestion "Buy Hauler for 15000 coins?"
tap #ConfirmPurchase
expect store Bought 6
expect store CarNo 6
expect store Coins 5000
wait 4
expect active #Level19
)",
                         status);
  // An ASSERT, because the second script carries on from the state this one leaves.
  ASSERT_EQ(status, RunStatus::Ok) << out;
  auto* menu = host->engine().FindObjectOfType<MainMenuController>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->levels.size(), 19u) << "one tile per course";
  EXPECT_EQ(menu->cars.size(), 7u) << "one showroom car per car";
  EXPECT_EQ(menu->cars.back()->name(), "Hauler");
  EXPECT_FLOAT_EQ(menu->topspeedfill.at(6), pickup["stats"]["topSpeed"].get<float>());

  out = Play(*host, R"(
tap #Level19
expect store LevelNo 19
wait 0.5
tap #StartLevel
wait 5
expect scene CarParking
expect field GameManager.levelNo 18
expect field GameManager.activeCar 6
expect active #Hauler
expect active GameManager.can
expect text UIController._txtLevelNo "LEVEL : 19"
autopilot on
wait 20
expect event LevelProgression Complete Level18
expect active UIController.levelComplete
expect store StarLevel19 3
expect store UnlockLevels 19
)",
             status);
  EXPECT_EQ(status, RunStatus::Ok) << out;
  auto* gm = host->engine().FindObjectOfType<GameManager>();
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->CurrentCar->name(), "Hauler");
}

struct RefusedCase {
  const char* name;
  const char* file;  // relative to the content folder
  const char* text;  // what is written there
  const char* said;  // what the refusal must say
};

class RefusedContent : public ::testing::TestWithParam<RefusedCase> {};

// Each case starts from a complete copy and writes a single file, replacing a shipped one or
// adding one such as level20.json, so the refusal can be laid to that file.
TEST_P(RefusedContent, TheGameDoesNotStartAndSaysWhichFileIsWrong) {
  Log::SetEcho(false);
  const RefusedCase& c = GetParam();
  ContentFolder content;
  // The text is wrapped because a const char* converts equally well to std::string and to json,
  // which would make the call to Write ambiguous.
  content.Write(c.file, std::string(c.text));
  const testing::ScopedEnv env("STUNTPARK_DATA", content.dir().c_str());
  std::string error;
  std::unique_ptr<GameHost> host = GameHost::Create(RunnerOptions{}, error);
  EXPECT_EQ(host, nullptr);
  EXPECT_NE(error.find("the content in " + content.dir().string() + " is refused"),
            std::string::npos)
      << error;
  EXPECT_NE(error.find(c.said), std::string::npos) << error;
}

// The lambda turns the case's name into the test's name, so names must be unique and made of
// letters, digits or underscores. Positions in the expected texts count from 0: sky[2] is the
// third number, 1.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedContent,
    ::testing::Values(
        RefusedCase{"BrokenCarsFile", "cars.json", "{\"cars\": [", "cars.json: not valid JSON"},
        RefusedCase{"CarWithoutPrice", "cars.json",
                    R"({"cars": [{"name": "A", "colours": {"body": [1, 1, 1]}}]})",
                    "cars.json: cars[0].price: is missing"},
        RefusedCase{"BrokenCourse", "courses/level07.json", "{\"title\": 3}",
                    "level07.json: title: must be a text"},
        RefusedCase{"NewCourseWithoutItsBound", "courses/level20.json", R"({"title": "x"})",
                    "level20.json: threeStarSeconds: is missing"},
        RefusedCase{"CourseNamingAnUnknownLook", "courses/level07.json",
                    R"({"title": "x", "look": "desert", "threeStarSeconds": 20})",
                    "level07.json: look: \"desert\" is not one of the looks (\"dockyard\", "
                    "\"canyon\", \"rooftops\", \"ice\")"},
        RefusedCase{"LooksFileWithABadColour", "looks.json",
                    R"({"looks": [{"name": "a", "sky": [0, 0, 1.5]}]})",
                    "looks.json: looks[0].sky[2]: must be between 0 and 1, found 1.5"},
        RefusedCase{"IndexNamingAMissingCourse", "courses/index.json",
                    R"({"courses": ["level01.json", "level99.json"]})",
                    "courses/index.json: courses[1]: \"level99.json\" is not a course file"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sp
