#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "content/looks.h"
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
  std::uint64_t contentHash = 0;   // of the file's bytes: a replay names its course by it
  std::vector<std::string> props;  // scene props shown at the start ("can")
  std::string look;                // the name of the course's look
  float fallHeight = -1e9f;        // world height below which the car has left the course
};

struct CourseLoadResult {
  bool ok = false;
  std::string error;  // names the file and the field when !ok
  Prefab prefab;      // the course template: finish, hazards, checkpoints, geometry
  CourseInfo info;
};

// Reads one course file; its "look" must name one of `looks` (none: their default). Never
// throws; a bad file gives ok = false with a clear error.
CourseLoadResult LoadCourseFile(const std::filesystem::path& file, const LookSet& looks);
CourseLoadResult LoadCourseText(const std::string& json, const std::string& fileName,
                                const LookSet& looks);

}  // namespace sp
