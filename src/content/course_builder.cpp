#include "content/course_builder.h"

#include <mutex>
#include <string>

#include "content/course_scenery.h"
#include "gameplay/finish_line.h"
#include "gameplay/obstacles.h"
#include "gameplay/revive_manager.h"
#include "gameplay/revive_trigger_point.h"
#include "platform/engine/sky.h"
#include "platform/physics/physics.h"

namespace sp {
namespace {

Quat EulerOf(Vec3 degrees) { return Quat::Euler(degrees.x, degrees.y, degrees.z); }
Quat Yaw(float degrees) { return Quat::AngleAxis(degrees, {0, 1, 0}); }

MeshRenderer& AddRenderer(GameObject& o, MeshRenderer::Shape shape, Vec3 size, Material m) {
  auto& r = o.AddComponent<MeshRenderer>();
  r.shape = shape;
  r.size = size;
  r.material = std::move(m);
  return r;
}

// A wedge filling the box of `size` around its centre: flat underneath, rising along +Z from
// nothing at the back edge to the full height at the front edge, where it ends in an upright
// face. Drive up it towards +Z.
std::vector<Vec3> WedgePoints(Vec3 size) {
  const float x = size.x / 2, y = size.y / 2, z = size.z / 2;
  return {{-x, -y, -z}, {x, -y, -z}, {-x, -y, z}, {x, -y, z}, {-x, y, z}, {x, y, z}};
}

void BuildPiece(GameObject& parent, const CoursePiece& p, int index) {
  static const char* const kNames[] = {"Platform ", "Ramp ", "Bridge "};
  GameObject& o = parent.CreateChild(kNames[static_cast<int>(p.kind)] + std::to_string(index));
  o.transform().SetLocalPosition(p.position);
  o.transform().SetLocalRotation(EulerOf(p.rotation));
  if (p.kind == CoursePiece::Kind::Ramp) {
    AddRenderer(o, MeshRenderer::Shape::Wedge, p.size, {"ramp", p.colour, false});
    o.AddComponent<MeshCollider>().points = WedgePoints(p.size);
  } else {
    AddRenderer(o, MeshRenderer::Shape::Box, p.size,
                {p.kind == CoursePiece::Kind::Bridge ? "bridge" : "platform", p.colour, false});
    o.AddComponent<BoxCollider>().size = p.size;
  }
}

void BuildHazard(GameObject& parent, const CourseHazard& h, const Look& look, int index) {
  GameObject& o = parent.CreateChild("Hazard " + std::to_string(index));
  o.transform().SetLocalPosition(h.position);
  o.transform().SetLocalRotation(EulerOf(h.rotation));
  MeshRenderer* renderer = nullptr;
  if (h.shape == CourseHazard::Shape::Cylinder) {
    renderer = &AddRenderer(o, MeshRenderer::Shape::Cylinder, h.size, HazardMaterial(look));
    auto& c = o.AddComponent<CylinderCollider>();
    c.radius = h.size.x / 2;
    c.height = h.size.y;
    c.axis = CylinderCollider::Axis::Y;
  } else {
    renderer = &AddRenderer(o, MeshRenderer::Shape::Box, h.size, HazardMaterial(look));
    o.AddComponent<BoxCollider>().size = h.size;
  }
  auto& hazard = o.AddComponent<obstacles>();
  hazard.material = renderer;
  hazard.materialCollision = HazardBlinkMaterial();
}

void BuildFinish(GameObject& parent, const CourseFinish& f) {
  GameObject& o = parent.CreateChild("Finish");
  o.transform().SetLocalPosition(f.position);
  o.transform().SetLocalRotation(Yaw(f.yawDegrees));
  auto& trigger = o.AddComponent<BoxCollider>();
  trigger.size = f.size;
  trigger.isTrigger = true;
  AddRenderer(o, MeshRenderer::Shape::Box, f.size,
              {"finish", Color::Bytes(60, 220, 120, 90), true});
  o.AddComponent<FinishLine>();
}

void BuildCheckpoints(GameObject& root, const CourseData& c) {
  auto& manager = root.AddComponent<reviveManager>();
  GameObject& group = root.CreateChild("Checkpoints");
  std::vector<GameObject*> built;
  for (const CourseCheckpoint& cp : c.checkpoints) {
    GameObject& o = group.CreateChild("Checkpoint " + cp.id);
    const Quat rotation = Yaw(cp.yawDegrees);
    o.transform().SetLocalPosition(cp.position);
    o.transform().SetLocalRotation(rotation);
    // The marker must be the checkpoint's first child: the checkpoint looks it up that way.
    GameObject& marker = o.CreateChild("CarPosition");
    marker.transform().SetLocalPosition(rotation.Inverse().Rotate(cp.markerPosition - cp.position));
    marker.transform().SetLocalRotation(Yaw(cp.markerYawDegrees - cp.yawDegrees));
    auto& trigger = o.AddComponent<BoxCollider>();
    trigger.size = cp.size;
    trigger.isTrigger = true;
    AddRenderer(o, MeshRenderer::Shape::Box, cp.size,
                {"checkpoint", Color::Bytes(70, 140, 255, 70), true});
    auto& point = o.AddComponent<reviveTriggerPoint>();
    point.Rm = &manager;
    if (cp.previous >= 0) point.previousPosition = built[static_cast<std::size_t>(cp.previous)];
    built.push_back(&o);
  }
}

// The look around the course: its sky, and its props on their blocks beside the road, drawn
// only (no colliders: scenery never changes how the course drives).
void BuildLook(GameObject& root, const CourseData& c, const Scenery& scenery) {
  auto& sky = root.AddComponent<Sky>();
  sky.top = c.look.skyTop;
  sky.horizon = c.look.skyHorizon;
  sky.ground = c.look.ground;
  if (scenery.blocks.empty()) return;
  GameObject& group = root.CreateChild("Scenery");
  int n = 0;
  for (const std::vector<SceneryShape>* list : {&scenery.blocks, &scenery.props})
    for (const SceneryShape& s : *list) {
      GameObject& o = group.CreateChild("Scenery " + std::to_string(++n));
      o.transform().SetLocalPosition(s.position);
      o.transform().SetLocalRotation(Yaw(s.yawDegrees));
      AddRenderer(o, s.shape, s.size, {"scenery", s.colour, false});
    }
}

// A course's scenery, placed at the course's first build and kept with the loaded course for
// every build after: checking replays builds the same course a thousand times, and placing its
// scenery cost more than building everything else of it. A course file read again (changed or
// not) is a new loaded course with a place of its own, so a build never meets another version's
// scenery. Engines on other threads may build the same course at once.
struct PlacedScenery {
  std::once_flag once;
  Scenery scenery;
};

}  // namespace

Material HazardMaterial(const Look& look) { return {"hazard", look.hazard, false}; }
Material HazardBlinkMaterial() { return {"hazard flash", Color::Bytes(255, 235, 90), true}; }

Prefab MakeCoursePrefab(std::shared_ptr<const CourseData> course) {
  Prefab p;
  p.name = course->name;
  p.position = course->placementPosition;
  p.rotation = Yaw(course->placementYawDegrees);
  p.build = [course, placed = std::make_shared<PlacedScenery>()](GameObject& root) {
    GameObject& geometry = root.CreateChild("Geometry");
    for (std::size_t i = 0; i < course->geometry.size(); ++i)
      BuildPiece(geometry, course->geometry[i], static_cast<int>(i) + 1);
    GameObject& hazards = root.CreateChild("Hazards");
    for (std::size_t i = 0; i < course->hazards.size(); ++i)
      BuildHazard(hazards, course->hazards[i], course->look, static_cast<int>(i) + 1);
    BuildFinish(root, course->finish);
    if (!course->checkpoints.empty()) BuildCheckpoints(root, *course);
    std::call_once(placed->once, [&] { placed->scenery = PlaceScenery(*course); });
    BuildLook(root, *course, placed->scenery);
  };
  return p;
}

}  // namespace sp
