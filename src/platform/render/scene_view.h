#pragma once

#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/ui.h"
#include "platform/render/render_math.h"

namespace sp::render {

// One shape to draw: its unit mesh, the matrix that places and sizes it, and its material.
struct MeshDraw {
  MeshRenderer::Shape shape = MeshRenderer::Shape::Box;
  Mat4 model;
  Color color;
  bool emissive = false;
  float distance = 0;  // from the eye, for the back-to-front order of see-through shapes
};

// What the 3D pass draws this frame: the view of the active camera and every shown shape.
struct SceneView {
  bool hasCamera = false;
  Vec3 eye;
  Quat rotation;
  float fieldOfView = 60;
  Mat4 view, projection;
  std::vector<MeshDraw> opaque;
  std::vector<MeshDraw> transparent;  // sorted far to near
  // The scene's sky (its first enabled Sky), or a clear day over grass.
  Color skyTop{0.22f, 0.45f, 0.82f, 1};
  Color skyHorizon{0.78f, 0.85f, 0.9f, 1};
  Color ground{0.36f, 0.52f, 0.3f, 1};
};

inline constexpr float kNearPlane = 0.1f;
inline constexpr float kFarPlane = 600.0f;

// The enabled camera on an active object with the highest depth (the first found among equals),
// or nullptr.
const Camera* ActiveCamera(const Engine& engine);

// Every enabled MeshRenderer on an active object, seen from the active camera, with `aspect`
// the width over the height of the picture. A glowing see-through box (a trigger gate) comes as
// two posts and a beam across its wider side, over a see-through floor.
SceneView CollectScene(const Engine& engine, float aspect);

// Everything one frame draws, gathered in one walk over the scene: the 3D view as CollectScene
// gives it and the widgets as CollectWidgets gives them (ui_view.h), for a window of
// `width` x `height` pixels.
struct FrameView {
  SceneView scene;
  std::vector<const Widget*> widgets;
};
FrameView CollectFrame(const Engine& engine, int width, int height);
// The same into `into`, reusing the memory of its lists.
void CollectFrame(const Engine& engine, int width, int height, FrameView& into);

}  // namespace sp::render
