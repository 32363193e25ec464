#pragma once

#include <vector>

#include "content/course_data.h"

namespace sp {

// One shape of a course's scenery, in the course's frame: turned about Y only.
struct SceneryShape {
  MeshRenderer::Shape shape = MeshRenderer::Shape::Box;
  Vec3 position;  // centre
  Vec3 size;
  float yawDegrees = 0;
  Color colour;
};

// Where a course's look stands its props: on slabs beside the road whose tops lie just under the
// road's, off every piece of the course, clear of the route (jumps
// included) and of the sight lines from the route to each hazard ahead of it. Scenery is drawn
// only: it has no colliders, so it never changes how a course drives.
struct Scenery {
  std::vector<SceneryShape> blocks;
  std::vector<SceneryShape> props;
};

// The same course and look always give the same scenery.
Scenery PlaceScenery(const CourseData& course);

// How far from the route a hazard is watched for: from any route point closer than this before
// it, the line to the hazard is kept free of scenery.
inline constexpr float kHazardSightDistance = 45;
// The least gap between a scenery block and any piece of the course or the route.
inline constexpr float kSceneryClearance = 1.5f;

}  // namespace sp
