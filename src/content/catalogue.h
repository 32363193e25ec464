#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/car_data.h"
#include "content/course_loader.h"
#include "content/looks.h"

namespace sp {

// "Bought" records one character per owned car, so only car numbers 0 to 9 can ever be owned.
inline constexpr std::size_t kMaxCars = 10;
inline constexpr std::size_t kMaxCourses = 99;

// The courses in level order: entry i is level i + 1.
struct CourseSet {
  std::vector<Prefab> prefabs;
  std::vector<CourseInfo> infos;
};

// Everything the game plays that is data: the cars of data/cars.json in showroom order, the
// looks of data/looks.json and the courses of data/courses/. Loaded whole or not at all.
struct Catalogue {
  std::vector<CarData> cars;
  LookSet looks;
  CourseSet courses;

  [[nodiscard]] int levelCount() const { return static_cast<int>(courses.infos.size()); }
};

struct CatalogueLoadResult {
  std::shared_ptr<const Catalogue> catalogue;  // null when any file was refused
  std::string error;  // every refused file, one "file: field: reason" line each
};

// Reads data/cars.json, data/looks.json and the courses from `dataDir`. The courses are the files
// listed in courses/index.json, in its order, or else every courses/*.json in file-name order.
CatalogueLoadResult LoadCatalogue(const std::filesystem::path& dataDir);

// Reads the text of a cars file; gives false with `error` set ("cars.json: cars[2].price: ...").
bool LoadCarsText(const std::string& json, const std::string& fileName, std::vector<CarData>& cars,
                  std::string& error);

// The data folder: $STUNTPARK_DATA when set, else the one beside the program, found from where
// the program is: ../share/stuntpark when installed, the source tree's data/ in the build folder.
std::filesystem::path DataDirectory();
// Empty when DataDirectory() holds the courses, else one line saying where they were looked for
// and how to point at them.
std::string MissingDataError();

// The catalogue of DataDirectory(), read on first use and kept for the process: for tools and
// tests that build scenes or cars without a host. A refused catalogue is reported once and reads
// as empty (no cars, no courses).
const Catalogue& ShippedCatalogue();
std::shared_ptr<const Catalogue> ShippedCataloguePtr();

}  // namespace sp
