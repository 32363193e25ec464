#pragma once

#include <memory>

#include "content/course_data.h"
#include "platform/engine/engine.h"
#include "platform/engine/mesh_renderer.h"

namespace sp {

// The course template: builds the geometry, the hazards, the finish trigger and the checkpoints
// (with their revive manager) under the root it is given, at the course's own placement.
Prefab MakeCoursePrefab(std::shared_ptr<const CourseData> course);

// The hazards' materials: the normal one in the course's look's colour, and the blink.
Material HazardMaterial(const Look& look);
Material HazardBlinkMaterial();

}  // namespace sp
