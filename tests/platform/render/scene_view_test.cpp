/*
 * Checks the step from engine objects to things to draw: first the projection, view and model
 * matrices on their own, then which camera and shapes CollectScene picks and how it sorts them.
 * The scene tests share a fixture whose helpers put cameras and shapes into one engine. A
 * SceneView is collected anew after a change to the scene, and the tests read positions back by
 * sending points of the unit mesh through each draw's model matrix.
 */
#include "platform/render/scene_view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sp::render {
namespace {

TEST(RenderMath, ProjectionPutsWhatTheCameraFacesInTheMiddleAndKeepsLeftAndRight) {
  // A camera at (0, 2, -10) turned to look along +X.
  const Quat turn = Quat::AngleAxis(90, {0, 1, 0});
  // The view stands on the right, so it is applied first: world to camera, then camera to screen.
  const Mat4 vp = Mat4::Perspective(60, 16.0f / 9, 0.1f, 100) * Mat4::View({0, 2, -10}, turn);
  Vec3 ahead = vp.TransformPoint({10, 2, -10});
  EXPECT_NEAR(ahead.x, 0, 1e-4);
  EXPECT_NEAR(ahead.y, 0, 1e-4);
  EXPECT_GT(ahead.z, -1);
  EXPECT_LT(ahead.z, 1);
  // The camera's right is -Z when it faces +X; that point must land right of the middle.
  EXPECT_GT(vp.TransformPoint({10, 2, -12}).x, 0.1f);
  EXPECT_GT(vp.TransformPoint({10, 4, -10}).y, 0.1f);
  // Depth grows with distance: near plane -1, far plane 1.
  EXPECT_NEAR(vp.TransformPoint({-10 + 10.1f, 2, -10}).z, -1, 1e-3);
  // This point is 90 units ahead, short of the far plane at 100, yet its depth is already about
  // 0.9998, since depth grows very slowly far from the near plane.
  EXPECT_NEAR(vp.TransformPoint({90, 2, -10}).z, 1, 1e-3);
}

TEST(RenderMath, ModelMatrixScalesThenTurnsThenMoves) {
  const Mat4 m = Mat4::FromTRS({5, 0, 0}, Quat::AngleAxis(90, {0, 1, 0}), {2, 1, 1});
  // Local +X, scaled by 2, turned a quarter about up (to -Z), then moved.
  Vec3 p = m.TransformPoint({1, 0, 0});
  // (1, 0, 0) becomes (2, 0, 0), then (0, 0, -2), then (5, 0, -2). Turning before scaling would
  // leave z at -1, because only X is scaled.
  EXPECT_NEAR(p.x, 5, 1e-5);
  EXPECT_NEAR(p.z, -2, 1e-5);
}

class SceneViewTest : public ::testing::Test {
 protected:
  MeshRenderer& Shape(const std::string& name, Vec3 at, Color c, GameObject* parent = nullptr) {
    GameObject& o = parent != nullptr ? parent->CreateChild(name) : engine.CreateObject(name);
    o.transform().SetPosition(at);
    auto& r = o.AddComponent<MeshRenderer>();
    r.material.color = c;
    return r;
  }
  Camera& AddCamera(const std::string& name, Vec3 at, int depth) {
    GameObject& o = engine.CreateObject(name);
    o.transform().SetPosition(at);
    auto& c = o.AddComponent<Camera>();
    c.depth = depth;
    return c;
  }
  Engine engine;
};

TEST_F(SceneViewTest, TheEnabledCameraOnAnActiveObjectWithTheHighestDepthIsUsed) {
  EXPECT_EQ(ActiveCamera(engine), nullptr);
  EXPECT_FALSE(CollectScene(engine, 1).hasCamera);
  Camera& low = AddCamera("Low", {0, 0, 0}, 0);
  Camera& high = AddCamera("High", {0, 5, 0}, 3);
  Camera& hidden = AddCamera("Hidden", {0, 9, 0}, 9);
  // Hidden (9) and Off (8) both outrank High (3), so a choice by depth alone would take one of
  // them.
  hidden.gameObject().SetActive(false);
  Camera& off = AddCamera("Off", {0, 9, 0}, 8);
  off.SetEnabled(false);
  EXPECT_EQ(ActiveCamera(engine), &high);
  high.gameObject().SetActive(false);
  EXPECT_EQ(ActiveCamera(engine), &low);
  SceneView v = CollectScene(engine, 1.5f);
  EXPECT_TRUE(v.hasCamera);
  EXPECT_EQ(v.eye, (Vec3{0, 0, 0}));
}

TEST_F(SceneViewTest, ShownShapesAreCollectedAndSeeThroughOnesComeFarthestFirst) {
  AddCamera("Eye", {0, 0, 0}, 0);
  Shape("Solid", {0, 0, 5}, {1, 0, 0, 1});
  Shape("NearGlass", {0, 0, 3}, {0, 1, 0, 0.4f});
  Shape("FarGlass", {0, 0, 30}, {0, 0, 1, 0.4f});
  Shape("Invisible", {0, 0, 4}, {1, 1, 1, 0});
  MeshRenderer& hiddenParent = Shape("HiddenParent", {0, 0, 6}, {1, 1, 1, 1});
  // The child is never switched off itself; its inactive parent is what must keep it out.
  Shape("HiddenChild", {0, 0, 7}, {1, 1, 1, 1}, &hiddenParent.gameObject());
  hiddenParent.gameObject().SetActive(false);
  Shape("Disabled", {0, 0, 8}, {1, 1, 1, 1}).SetEnabled(false);

  SceneView v = CollectScene(engine, 1);
  ASSERT_EQ(v.opaque.size(), 1u);
  EXPECT_EQ(v.opaque[0].color, (Color{1, 0, 0, 1}));
  ASSERT_EQ(v.transparent.size(), 2u);
  // NearGlass was created first, so this order comes from sorting. Blending needs it: a
  // see-through surface mixes with what is already drawn behind it.
  EXPECT_FLOAT_EQ(v.transparent[0].distance, 30);
  EXPECT_FLOAT_EQ(v.transparent[1].distance, 3);
}

TEST_F(SceneViewTest, ASeeThroughVolumeIsLeftOutWhileTheEyeIsInsideIt) {
  Camera& eye = AddCamera("Eye", {0, 1, 0}, 0);
  MeshRenderer& gate = Shape("Finish", {0, 1.5f, 0}, {0.2f, 0.9f, 0.5f, 0.35f});
  // Centred on (0, 1.5, 0), the box spans z from -3 to 3, so the eye at z = 0 is inside and at z =
  // -3.5 is half a unit outside.
  gate.size = {10, 3, 6};
  EXPECT_TRUE(CollectScene(engine, 1).transparent.empty());
  eye.transform().SetPosition({0, 1, -3.5f});  // just behind the gate's back face
  EXPECT_EQ(CollectScene(engine, 1).transparent.size(), 1u);
}

TEST_F(SceneViewTest, AGlowingSeeThroughBoxIsDrawnAsAGateAcrossItsWiderSide) {
  AddCamera("Eye", {0, 2, -20}, 0);
  MeshRenderer& gate = Shape("Checkpoint", {0, 1.5f, 0}, {0.3f, 0.5f, 1, 0.3f});
  gate.size = {8, 3, 2};
  // The glow is what splits the box into several draws; the plain see-through volume in the test
  // above stays a single one.
  gate.material.emissive = true;
  SceneView v = CollectScene(engine, 1);
  ASSERT_EQ(v.opaque.size(), 3u);  // two posts and the beam, solid
  ASSERT_EQ(v.transparent.size(), 1u);
  for (const MeshDraw& d : v.opaque) EXPECT_EQ(d.color.a, 1);
  // The posts stand at the ends of the 8 m side, inside the box.
  Vec3 left = v.opaque[0].model.TransformPoint({0, 0, 0});
  Vec3 right = v.opaque[1].model.TransformPoint({0, 0, 0});
  // Each post's centre is half a post, 0.16, in from its end of the box, so the centres are 7.68
  // apart.
  EXPECT_NEAR(std::fabs(right.x - left.x), 8 - 0.32f, 0.01f);  // a post is 0.32 m wide
  EXPECT_NEAR(v.opaque[2].model.TransformPoint({0, 0.5f, 0}).y, 3, 1e-4) << "the beam on top";
  EXPECT_LT(v.transparent[0].model.TransformPoint({0, 0.5f, 0}).y, 0.1f) << "the floor below";
}

TEST_F(SceneViewTest, AShapeIsSizedByItsRendererAndTheScaleOfItsObjectAndParents) {
  MeshRenderer& r = Shape("Box", {1, 2, 3}, {1, 1, 1, 1});
  r.size = {2, 4, 6};
  r.gameObject().transform().SetLocalScale({0.5f, 1, 2});
  // No camera exists in this test: shapes are collected all the same.
  SceneView v = CollectScene(engine, 1);
  ASSERT_EQ(v.opaque.size(), 1u);
  // The sizes multiply to 1 x 4 x 12, and this corner of the unit box lies half of that from the
  // centre.
  Vec3 corner = v.opaque[0].model.TransformPoint({0.5f, 0.5f, 0.5f});
  EXPECT_NEAR(corner.x, 1 + 0.5f, 1e-5);
  EXPECT_NEAR(corner.y, 2 + 2, 1e-5);
  EXPECT_NEAR(corner.z, 3 + 6, 1e-5);
}

}  // namespace
}  // namespace sp::render
