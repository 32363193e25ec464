#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/looks.h"
#include "platform/engine/math.h"

namespace sp {

// A course as its file describes it, checked and in the course's own frame (before its
// placement). The loader fills it; the course template builds from it.
struct CoursePiece {
  enum class Kind { Box, Ramp, Bridge };
  Kind kind = Kind::Box;
  Vec3 size;
  Vec3 position;
  Vec3 rotation;  // degrees: pitch (X), yaw (Y), roll (Z)
  Color colour;
};

struct CourseHazard {
  enum class Shape { Box, Cylinder };
  Shape shape = Shape::Box;
  Vec3 size;  // a cylinder stands on its Y axis: size.x is its diameter, size.y its height
  Vec3 position;
  Vec3 rotation;
};

struct CourseFinish {
  Vec3 position;
  Vec3 size;
  float yawDegrees = 0;
};

struct CourseCheckpoint {
  std::string id;
  Vec3 position;
  Vec3 size;
  float yawDegrees = 0;
  Vec3 markerPosition;  // where the car is put back, in the course's frame
  float markerYawDegrees = 0;
  int previous = -1;  // index of the checkpoint before this one, -1 for none
};

// The gameplay scene's objects a course may show at its start (its "props" list).
inline constexpr const char* kCanProp = "can";  // the tip card, GameManager.can
inline constexpr const char* kCourseProps[] = {kCanProp};

struct CourseData {
  std::string name;   // "level07"
  std::string title;  // shown to level authors and in logs
  Vec3 placementPosition;
  float placementYawDegrees = 0;
  Vec3 spawnPosition;
  float spawnYawDegrees = 0;
  double threeStarSeconds = 30;
  // Below this height (the course's frame) the car has left the course; unset: a little below
  // the lowest road surface.
  std::optional<float> fallHeight;
  std::vector<CoursePiece> geometry;
  std::vector<CourseHazard> hazards;
  CourseFinish finish;
  std::vector<CourseCheckpoint> checkpoints;
  std::vector<Vec3> route;
  std::vector<float> routeSpeed;   // one per route point, or empty
  std::vector<std::string> props;  // names from kCourseProps
  Look look;                       // read before the geometry: pieces take its colours
};

}  // namespace sp
