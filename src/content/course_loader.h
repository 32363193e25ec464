#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace sp {

// What the autopilot and the drivability test need besides the course template.
struct CourseInfo {
  std::string file;
  std::string title;
  Vec3 spawnPosition;
  Quat spawnRotation;
  std::vector<Vec3> route;        // points the autopilot drives through, in order
  std::vector<float> routeSpeed;  // target speed (m/s) at each point; empty means a default
  double threeStarSeconds = 30;   // the course's own bound from scene load to the completion panel
  bool hasRevive = false;
};

struct CourseLoadResult {
  bool ok = false;
  std::string error;  // names the file and the field when !ok
  Prefab prefab;      // the course template: finish, hazards, checkpoints, geometry
  CourseInfo info;
};

// Reads one course file. Never throws; a bad file gives ok = false with a clear error.
CourseLoadResult LoadCourseFile(const std::filesystem::path& file);
CourseLoadResult LoadCourseText(const std::string& json, const std::string& fileName);

// The shipped courses, level 1 first ("level01.json" ... "level18.json" under data/courses).
// A course that fails to load is left out of `prefabs` (its slot holds an invalid Prefab) and
// reported once.
struct CourseSet {
  std::vector<Prefab> prefabs;
  std::vector<CourseInfo> infos;
};
const CourseSet& ShippedCourses();
// The data folder: $STUNTPARK_DATA when set, else the one beside the program, found from where
// the program is: ../share/stuntpark when installed, the source tree's data/ in the build folder.
std::filesystem::path DataDirectory();
// Empty when DataDirectory() holds the courses, else one line saying where they were looked for
// and how to point at them.
std::string MissingDataError();

}  // namespace sp
