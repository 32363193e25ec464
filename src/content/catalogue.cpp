/*
 * Gathers the cars, looks and courses of the data folder into one Catalogue, which is handed out
 * only when nothing was refused. LoadCatalogue reads the cars, then the looks, then the courses,
 * which need the looks; it carries on after a fault so that one run reports as many as it can.
 * CourseFiles settles the level order before any course is opened. DataDirectory chooses the
 * folder, and ShippedCataloguePtr loads from it once and shares the result for the rest of the
 * process.
 */
#include "content/catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>

#include "content/data_reader.h"
#include "platform/engine/log.h"
#include "platform/engine/program_file.h"

namespace sp {
namespace {

using data::Json;
using Reader = data::DataReader;

constexpr const char* kCarsFile = "cars.json";
constexpr const char* kLooksFile = "looks.json";
constexpr const char* kCoursesFolder = "courses";
constexpr const char* kIndexFile = "index.json";

// The index has the same extension as the courses, so it is left out by name; otherwise it would
// count as a course.
bool IsCourseFile(const std::filesystem::path& p) {
  return p.extension() == ".json" && p.filename() != kIndexFile;
}

// The course files of `folder`, in level order; gives false with `error` set.
bool CourseFiles(const std::filesystem::path& folder, std::vector<std::string>& files,
                 std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    error = std::string(kCoursesFolder) + ": the folder " + folder.string() + " is missing";
    return false;
  }
  // Serves both as the default order and as the list of names the index is checked against.
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && IsCourseFile(entry.path()))
      present.insert(entry.path().filename().string());
  if (ec) {
    error = std::string(kCoursesFolder) + ": cannot list " + folder.string() + " (" + ec.message() +
            ")";
    return false;
  }

  const std::filesystem::path index = folder / kIndexFile;
  if (!std::filesystem::exists(index, ec)) {
    // Names compare character by character, so "10.json" comes before "2.json" unless the numbers
    // are padded with zeros.
    files.assign(present.begin(), present.end());  // a set is in file-name order already
  } else {
    const std::string name = std::string(kCoursesFolder) + "/" + kIndexFile;
    std::string text;
    if (!data::ReadFileText(index, name, text, error)) return false;
    Reader r(name);
    Json top;
    // Stays null when the index cannot be parsed or has other keys. The loop below is then
    // skipped, and the reader's error decides the outcome.
    const Json* list = nullptr;
    if (data::ParseText(r, text, top) && r.OnlyKeys(top, "", {"courses"}))
      list = r.List(top, "", "courses", kMaxCourses, true);
    for (std::size_t i = 0; list != nullptr && i < list->size(); ++i) {
      const Json& j = (*list)[i];
      const std::string at = Reader::At("courses", i);
      if (!j.is_string()) {
        r.Fail(at, "must be a file name, found " + Reader::Describe(j));
        break;
      }
      const std::string file = j.get<std::string>();
      if (!present.contains(file)) {
        r.Fail(at, "\"" + file + "\" is not a course file of the folder");
        break;
      }
      // A course listed twice would take up two level numbers.
      if (std::find(files.begin(), files.end(), file) != files.end()) {
        r.Fail(at, "\"" + file + "\" is listed twice");
        break;
      }
      files.push_back(file);
    }
    // The other half of the match: a course file that the index forgets is an error instead of
    // silently missing from the game. It is looked for only while no earlier fault is recorded.
    for (const std::string& file : present)
      if (r.error().empty() && std::find(files.begin(), files.end(), file) == files.end())
        r.Fail("courses", "\"" + file + "\" is in the folder but not listed");
    if (!r.error().empty()) {
      error = r.error();
      return false;
    }
  }
  if (files.empty()) {
    error = std::string(kCoursesFolder) + ": no course files in " + folder.string();
    return false;
  }
  // Matters most without an index, since the index's list was already read with this limit.
  if (files.size() > kMaxCourses) {
    error = std::string(kCoursesFolder) + ": " + std::to_string(files.size()) +
            " course files, at most " + std::to_string(kMaxCourses) + " are allowed";
    return false;
  }
  return true;
}

// Puts the line break between entries only, so the text has no blank first line and no trailing
// break.
void AddLine(std::string& lines, const std::string& line) {
  if (!lines.empty()) lines += '\n';
  lines += line;
}

}  // namespace

CatalogueLoadResult LoadCatalogue(const std::filesystem::path& dataDir) {
  auto catalogue = std::make_shared<Catalogue>();
  std::string errors;

  std::string text, error;
  if (!data::ReadFileText(dataDir / kCarsFile, kCarsFile, text, error) ||
      !LoadCarsText(text, kCarsFile, catalogue->cars, error))
    AddLine(errors, error);

  // The courses are read with the looks they name; without the looks file only the course
  // files' own faults can be told.
  text.clear();
  if (!data::ReadFileText(dataDir / kLooksFile, kLooksFile, text, error) ||
      !LoadLooksText(text, kLooksFile, catalogue->looks, error)) {
    AddLine(errors, error);
    // Lets the courses still be read and their own faults reported. The error is already recorded,
    // so a catalogue with these looks is never handed out.
    catalogue->looks = PlainLooks();
  }

  const std::filesystem::path folder = dataDir / kCoursesFolder;
  std::vector<std::string> files;
  if (!CourseFiles(folder, files, error)) AddLine(errors, error);
  // After a fault in the index, `files` may still hold the names before it; those courses are read
  // as well, and their errors join the list.
  for (const std::string& file : files) {
    CourseLoadResult r = LoadCourseFile(folder / file, catalogue->looks);
    if (!r.ok) {
      AddLine(errors, r.error);
      continue;
    }
    // Both lists grow together, and a refused course joins neither, so one index means the same
    // level in each.
    catalogue->courses.prefabs.push_back(std::move(r.prefab));
    catalogue->courses.infos.push_back(std::move(r.info));
  }

  CatalogueLoadResult result;
  if (errors.empty())
    result.catalogue = std::move(catalogue);
  else
    result.error = std::move(errors);
  return result;
}

// A set, non-empty STUNTPARK_DATA wins and is returned without looking at the disk.
std::filesystem::path DataDirectory() {
  if (const char* env = std::getenv("STUNTPARK_DATA"); env != nullptr && *env != '\0') return env;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path program = ProgramFile();
  if (program.empty()) return STUNTPARK_INSTALLED_DATA;
  // Folds ".." in the text alone: a program in /opt/game/bin with ../share/stuntpark gives
  // /opt/game/share/stuntpark.
  const fs::path installed = (program.parent_path() / STUNTPARK_INSTALLED_DATA).lexically_normal();
  for (const fs::path& folder :
       {installed, (program.parent_path() / STUNTPARK_BUILD_DATA).lexically_normal()}) {
    if (fs::is_directory(folder / "courses", ec)) return folder;
  }
  // Neither folder holds courses, so the installed one is given for the error message to name.
  return installed;
}

std::string MissingDataError() {
  const std::filesystem::path folder = DataDirectory();
  std::error_code ec;
  if (std::filesystem::is_directory(folder / "courses", ec)) return {};
  return "cannot find the game's courses in " + (folder / "courses").string() +
         "; set STUNTPARK_DATA to the folder that holds courses/";
}

// The static is initialised on the first call, once even with several threads. A refused load is
// kept too, so mending the files or changing STUNTPARK_DATA afterwards needs a new process.
std::shared_ptr<const Catalogue> ShippedCataloguePtr() {
  static const std::shared_ptr<const Catalogue> shipped = [] {
    CatalogueLoadResult r = LoadCatalogue(DataDirectory());
    if (r.catalogue) return r.catalogue;
    Log::Error("catalogue",
               "the content in " + DataDirectory().string() + " is refused:\n" + r.error);
    // Empty but not null, because ShippedCatalogue dereferences the pointer without a check.
    return std::make_shared<const Catalogue>();
  }();
  return shipped;
}

const Catalogue& ShippedCatalogue() { return *ShippedCataloguePtr(); }

}  // namespace sp
