#include "platform/render/scene_view.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <typeinfo>

#include "platform/engine/sky.h"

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

// The drawn kinds by their exact class, which costs a comparison of two addresses where a cast
// would search the class tree of every component of every object, every frame. Each of these
// classes is final, so no subclass can be missed.
template <class T>
const T* Exactly(const Component& c) {
  static_assert(std::is_final_v<T>);
  return &typeid(c) == &typeid(T) ? static_cast<const T*>(&c) : nullptr;
}

const Widget* AsWidget(const Component& c) {
  const std::type_info* t = &typeid(c);
  if (t == &typeid(Image) || t == &typeid(Text) || t == &typeid(Toggle) || t == &typeid(Button) ||
      t == &typeid(Panel) || t == &typeid(DragControl))
    return static_cast<const Widget*>(&c);
  return nullptr;
}
static_assert(std::is_final_v<Image> && std::is_final_v<Text> && std::is_final_v<Toggle> &&
              std::is_final_v<Button> && std::is_final_v<Panel> && std::is_final_v<DragControl>);

// A shape seen in the walk, before the camera is known.
struct Found {
  const GameObject* object;
  const MeshRenderer* renderer;
};

void AddShape(const GameObject& o, const MeshRenderer& r, SceneView& out) {
  const Transform& t = o.transform();
  MeshDraw d;
  d.shape = r.shape;
  const Vec3 position = t.position();
  d.model = Mat4::FromTRS(position, t.rotation(), t.lossyScale().Scale(r.size));
  d.color = r.material.color;
  d.emissive = r.material.emissive;
  d.distance = Vec3::Distance(position, out.eye);
  if (d.color.a < 0.999f && d.emissive && d.shape == MeshRenderer::Shape::Box) {
    AddGate(t, r, out.eye, out);
    return;
  }
  if (d.color.a < 0.999f) {
    // From inside a see-through volume (a camera in the finish gate) it would tint the whole
    // picture; it is left out while the eye is in it.
    if (out.hasCamera && Inside(t.InverseTransformPoint(out.eye), r.size)) return;
    out.transparent.push_back(d);
  } else {
    out.opaque.push_back(d);
  }
}

struct Walker {
  SceneView* scene;
  std::vector<const Widget*>* widgets;
  std::vector<Found> shapes;
  const Camera* camera = nullptr;
  const Sky* sky = nullptr;

  // Widgets are drawn parents first, siblings (and scene roots) by the layer of their first
  // widget, equal layers in creation order.
  void Siblings(const std::vector<std::unique_ptr<GameObject>>& objects) {
    if (objects.empty()) return;
    struct Entry {
      int layer;
      const GameObject* object;
    };
    std::vector<Entry> order;
    order.reserve(objects.size());
    bool layered = false;
    for (const auto& o : objects) {
      if (o->destroyed() || !o->activeInHierarchy()) continue;
      int layer = 0;
      for (const auto& c : o->components())
        if (const Widget* w = AsWidget(*c)) {
          layer = w->layer;
          break;
        }
      layered = layered || layer != 0;
      order.push_back({layer, o.get()});
    }
    if (layered)
      std::stable_sort(order.begin(), order.end(),
                       [](const Entry& a, const Entry& b) { return a.layer < b.layer; });
    for (const Entry& e : order) Object(*e.object);
  }

  void Object(const GameObject& o) {
    for (const auto& c : o.components()) {
      if (scene != nullptr) {
        if (const MeshRenderer* r = Exactly<MeshRenderer>(*c)) {
          if (r->isActiveAndEnabled() && r->material.color.a > 0.001f) shapes.push_back({&o, r});
          continue;
        }
        // The enabled camera with the highest depth, the first found among equals.
        if (const Camera* cam = Exactly<Camera>(*c)) {
          if (cam->isActiveAndEnabled() && (camera == nullptr || cam->depth > camera->depth))
            camera = cam;
          continue;
        }
        if (const Sky* s = Exactly<Sky>(*c)) {
          if (sky == nullptr && s->isActiveAndEnabled()) sky = s;
          continue;
        }
      }
      if (widgets != nullptr)
        if (const Widget* w = AsWidget(*c); w != nullptr && w->isActiveAndEnabled())
          widgets->push_back(w);
    }
    Siblings(o.children());
  }
};

}  // namespace

const Camera* ActiveCamera(const Engine& engine) {
  const Camera* best = nullptr;
  for (const Camera* c : engine.FindObjectsOfType<Camera>())
    if (c->isActiveAndEnabled() && (best == nullptr || c->depth > best->depth)) best = c;
  return best;
}

namespace {

void SetView(const Camera* cam, float aspect, SceneView& out) {
  if (cam != nullptr) {
    out.hasCamera = true;
    out.eye = cam->transform().position();
    out.rotation = cam->transform().rotation().Normalized();
    out.fieldOfView = std::clamp(cam->fieldOfView, 1.0f, 179.0f);
  }
  out.view = Mat4::View(out.eye, out.rotation);
  out.projection =
      Mat4::Perspective(out.fieldOfView, aspect > 0 ? aspect : 1, kNearPlane, kFarPlane);
}

// The walk; the shapes are placed once the camera is known. The list of shapes found keeps its
// memory from frame to frame.
void Collect(const Engine& engine, float aspect, SceneView* scene,
             std::vector<const Widget*>* widgets) {
  static thread_local std::vector<Found> found;
  found.clear();
  Walker walker{scene, widgets, std::move(found), nullptr, nullptr};
  walker.Siblings(engine.roots());
  found = std::move(walker.shapes);
  if (scene == nullptr) return;
  SetView(walker.camera, aspect, *scene);
  if (walker.sky != nullptr) {
    scene->skyTop = walker.sky->top;
    scene->skyHorizon = walker.sky->horizon;
    scene->ground = walker.sky->ground;
  }
  scene->opaque.reserve(found.size());
  const std::vector<Found>& shapes = found;
  for (const Found& f : shapes) AddShape(*f.object, *f.renderer, *scene);
  std::stable_sort(scene->transparent.begin(), scene->transparent.end(),
                   [](const MeshDraw& a, const MeshDraw& b) { return a.distance > b.distance; });
}

}  // namespace

SceneView CollectScene(const Engine& engine, float aspect) {
  SceneView out;
  Collect(engine, aspect, &out, nullptr);
  return out;
}

FrameView CollectFrame(const Engine& engine, int width, int height) {
  FrameView f;
  CollectFrame(engine, width, height, f);
  return f;
}

void CollectFrame(const Engine& engine, int width, int height, FrameView& into) {
  // The lists keep their memory: a scene of thousands of shapes then needs no new pages a frame.
  std::vector<MeshDraw> opaque = std::move(into.scene.opaque);
  std::vector<MeshDraw> transparent = std::move(into.scene.transparent);
  opaque.clear();
  transparent.clear();
  into.scene = {};
  into.scene.opaque = std::move(opaque);
  into.scene.transparent = std::move(transparent);
  into.widgets.clear();
  Collect(engine, static_cast<float>(width) / static_cast<float>(height > 0 ? height : 1),
          &into.scene, &into.widgets);
}

std::vector<const Widget*> CollectWidgets(const Engine& engine) {
  std::vector<const Widget*> out;
  Collect(engine, 1, nullptr, &out);
  return out;
}

}  // namespace sp::render
