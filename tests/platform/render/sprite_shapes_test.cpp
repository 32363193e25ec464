#include "platform/render/sprite_shapes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/render/shape_meshes.h"

namespace sp::render {
namespace {

// Every picture the content names (and a name it does not know) is drawn inside its own box.
TEST(SpriteShapes, EveryPictureIsDrawnAsWholeTrianglesInsideItsBox) {
  const char* names[] = {"panel",
                         "button",
                         "control",
                         "select",
                         "selected",
                         "Buy",
                         "toggle",
                         "bar",
                         "coin",
                         "coins",
                         "coins1",
                         "coins7",
                         "star",
                         "star_full",
                         "star_empty",
                         "lock",
                         "steering_wheel",
                         "tick",
                         "hand",
                         "ripple",
                         "highlight",
                         "pricetag",
                         "car",
                         "gear_drive",
                         "gear_reverse",
                         "tile_select",
                         "claimed_shade",
                         "knob",
                         "no such picture",
                         ""};
  const struct { float w, h; } boxes[] = {{100, 100}, {300, 40}, {30, 120}};
  for (const char* name : names)
    for (auto box : boxes) {
      std::vector<SpriteVertex> v = BuildSprite(name, box.w, box.h);
      ASSERT_FALSE(v.empty()) << name;
      EXPECT_EQ(v.size() % 3, 0u) << name;
      for (const SpriteVertex& p : v) {
        EXPECT_GE(p.p.x, -0.01f) << name << " " << box.w << "x" << box.h;
        EXPECT_LE(p.p.x, box.w + 0.01f) << name << " " << box.w << "x" << box.h;
        EXPECT_GE(p.p.y, -0.01f) << name << " " << box.w << "x" << box.h;
        EXPECT_LE(p.p.y, box.h + 0.01f) << name << " " << box.w << "x" << box.h;
      }
    }
  EXPECT_TRUE(BuildSprite("star", 0, 50).empty());
}

TEST(SpriteShapes, AnEmptyStarLooksDifferentFromAFullOne) {
  auto full = BuildSprite("star_full", 100, 100);
  auto empty = BuildSprite("star_empty", 100, 100);
  bool darkInside = false;
  for (const SpriteVertex& v : empty) darkInside = darkInside || v.shade.r < 0.5f;
  EXPECT_TRUE(darkInside);
  for (const SpriteVertex& v : full)
    EXPECT_TRUE(v.shade.r >= 0.99f || v.shade.a < 1) << "a full star is all tint";
  EXPECT_TRUE(IsKnownSprite("coins3"));
  EXPECT_FALSE(IsKnownSprite("no such picture"));
}

// The wedge the renderer draws is the ramp the physics drives on: flat underneath, rising to
// the full height at +Z.
TEST(ShapeMeshes, EachShapeFillsTheUnitBoxAndTheWedgeRisesTowardsPlusZ) {
  for (auto shape : {MeshRenderer::Shape::Box, MeshRenderer::Shape::Cylinder,
                     MeshRenderer::Shape::Wedge, MeshRenderer::Shape::Sphere}) {
    std::vector<float> m = ShapeMesh(shape);
    ASSERT_EQ(m.size() % 18, 0u);
    float lo[3] = {1, 1, 1}, hi[3] = {-1, -1, -1};
    for (std::size_t i = 0; i < m.size(); i += 6) {
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], m[i + static_cast<std::size_t>(a)]);
        hi[a] = std::max(hi[a], m[i + static_cast<std::size_t>(a)]);
      }
      const float n = std::sqrt(m[i + 3] * m[i + 3] + m[i + 4] * m[i + 4] + m[i + 5] * m[i + 5]);
      EXPECT_NEAR(n, 1, 1e-4);
    }
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(lo[a], -0.5f, 1e-4) << static_cast<int>(shape);
      EXPECT_NEAR(hi[a], 0.5f, 1e-4) << static_cast<int>(shape);
    }
  }
  std::vector<float> wedge = ShapeMesh(MeshRenderer::Shape::Wedge);
  for (std::size_t i = 0; i < wedge.size(); i += 6) {
    if (wedge[i + 1] > 0.49f) {
      EXPECT_NEAR(wedge[i + 2], 0.5f, 1e-4) << "the top edge is at the front";
    }
  }
}

}  // namespace
}  // namespace sp::render
