#include "platform/render/scene_view.h"

#include <algorithm>
#include <cmath>

namespace sp::render {
namespace {

bool Inside(Vec3 local, Vec3 size) {
  return std::fabs(local.x) <= size.x / 2 && std::fabs(local.y) <= size.y / 2 &&
         std::fabs(local.z) <= size.z / 2;
}

// A glowing see-through box is a trigger the player drives through (a checkpoint, the finish):
// it is drawn as a gate, two posts and a beam across its wider side over a painted floor, so
// driving through it does not tint the whole picture.
void AddGate(const Transform& t, const MeshRenderer& r, Vec3 eye, SceneView& out) {
  const Vec3 size = r.size;
  const bool acrossX = size.x >= size.z;
  const float span = acrossX ? size.x : size.z;
  const float bar = std::clamp(span * 0.04f, 0.15f, 0.4f);
  Color solid = r.material.color;
  solid.a = 1;
  auto part = [&](Vec3 localCentre, Vec3 localSize, Color c, std::vector<MeshDraw>& into) {
    MeshDraw d;
    d.shape = MeshRenderer::Shape::Box;
    const Vec3 at = t.TransformPoint(localCentre);
    d.model = Mat4::FromTRS(at, t.rotation(), t.lossyScale().Scale(localSize));
    d.color = c;
    d.emissive = true;
    d.distance = Vec3::Distance(at, eye);
    into.push_back(d);
  };
  const float side = span / 2 - bar / 2;
  const Vec3 postSize{bar, size.y, bar};
  part(acrossX ? Vec3{-side, 0, 0} : Vec3{0, 0, -side}, postSize, solid, out.opaque);
  part(acrossX ? Vec3{side, 0, 0} : Vec3{0, 0, side}, postSize, solid, out.opaque);
  part({0, size.y / 2 - bar / 2, 0}, acrossX ? Vec3{size.x, bar, bar} : Vec3{bar, bar, size.z},
       solid, out.opaque);
  Color floor = r.material.color;
  floor.a = std::min(0.6f, floor.a * 1.6f);
  part({0, -size.y / 2 + 0.03f, 0}, {size.x, 0.04f, size.z}, floor, out.transparent);
}

void Walk(const GameObject& o, const SceneView& view, SceneView& out) {
  if (o.destroyed() || !o.activeInHierarchy()) return;
  for (const auto& c : o.components()) {
    const auto* r = dynamic_cast<const MeshRenderer*>(c.get());
    if (r == nullptr || !r->isActiveAndEnabled() || r->material.color.a <= 0.001f) continue;
    const Transform& t = o.transform();
    MeshDraw d;
    d.shape = r->shape;
    d.model = Mat4::FromTRS(t.position(), t.rotation(), t.lossyScale().Scale(r->size));
    d.color = r->material.color;
    d.emissive = r->material.emissive;
    d.distance = Vec3::Distance(t.position(), view.eye);
    if (d.color.a < 0.999f && d.emissive && d.shape == MeshRenderer::Shape::Box) {
      AddGate(t, *r, view.eye, out);
      continue;
    }
    if (d.color.a < 0.999f) {
      // From inside a see-through volume (a camera in the finish gate) it would tint the whole
      // picture; it is left out while the eye is in it.
      if (view.hasCamera && Inside(t.InverseTransformPoint(view.eye), r->size)) continue;
      out.transparent.push_back(d);
    } else {
      out.opaque.push_back(d);
    }
  }
  for (const auto& child : o.children()) Walk(*child, view, out);
}

}  // namespace

const Camera* ActiveCamera(const Engine& engine) {
  const Camera* best = nullptr;
  for (const Camera* c : engine.FindObjectsOfType<Camera>())
    if (c->isActiveAndEnabled() && (best == nullptr || c->depth > best->depth)) best = c;
  return best;
}

SceneView CollectScene(const Engine& engine, float aspect) {
  SceneView out;
  if (const Camera* cam = ActiveCamera(engine)) {
    out.hasCamera = true;
    out.eye = cam->transform().position();
    out.rotation = cam->transform().rotation().Normalized();
    out.fieldOfView = std::clamp(cam->fieldOfView, 1.0f, 179.0f);
  }
  out.view = Mat4::View(out.eye, out.rotation);
  out.projection =
      Mat4::Perspective(out.fieldOfView, aspect > 0 ? aspect : 1, kNearPlane, kFarPlane);
  for (const auto& root : engine.roots()) Walk(*root, out, out);
  std::stable_sort(out.transparent.begin(), out.transparent.end(),
                   [](const MeshDraw& a, const MeshDraw& b) { return a.distance > b.distance; });
  return out;
}

}  // namespace sp::render
