/*
 * Checks the triangles the renderer makes for flat pictures and for solid shapes. BuildSprite
 * takes a name and a box size and looks in the game's PictureBook before falling back on the
 * renderer's own shapes; ShapeMesh returns one flat array of floats per shape. The tests walk the
 * vertices to see that they stay within their bounds and come in whole triangles.
 */
#include "platform/render/sprite_shapes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/render/shape_meshes.h"

namespace sp::render {
namespace {

// Fills its box in a shade none of the renderer's own shapes uses, so the test sees which it got.
void Marker(Painter& p, std::string_view /*name*/, float w, float h) {
  // The zero green is the mark: the test tells a book picture from the others by the first
  // vertex's green alone.
  p.Box(0, 0, w, h, {0.25f, 0, 0, 1});
}

TEST(SpriteShapes, TheGamesPicturesComeFromItsBookAndTheRestAreTheRenderersOwn) {
  Engine engine;
  PictureBook& book = PictureBook::Of(engine);
  book.Add("star", Marker);
  // A family answers for names that begin with its own, so "coins3" is found under "coins".
  book.AddFamily("coins", Marker);
  struct Case {
    const char* name;
    bool fromBook;
  };
  const Case cases[] = {
      {"star", true},  {"coins3", true}, {"rect", false}, {"bar", false},
      {"knob", false}, {"panel", false}, {"lock", false}, {"no such picture", false},
      {"", false}};
  const struct { float w, h; } boxes[] = {{100, 100}, {300, 40}, {30, 120}};
  for (const Case& c : cases)
    for (auto box : boxes) {
      std::vector<SpriteVertex> v = BuildSprite(&book, c.name, box.w, box.h);
      ASSERT_FALSE(v.empty()) << c.name;
      EXPECT_EQ(v.size() % 3, 0u) << c.name;
      EXPECT_EQ(v.front().shade.g == 0, c.fromBook) << c.name;
      for (const SpriteVertex& p : v) {
        EXPECT_GE(p.p.x, -0.01f) << c.name << " " << box.w << "x" << box.h;
        EXPECT_LE(p.p.x, box.w + 0.01f) << c.name << " " << box.w << "x" << box.h;
        EXPECT_GE(p.p.y, -0.01f) << c.name << " " << box.w << "x" << box.h;
        EXPECT_LE(p.p.y, box.h + 0.01f) << c.name << " " << box.w << "x" << box.h;
      }
    }
  // A box with no width gives no triangles, even for a picture in the book.
  EXPECT_TRUE(BuildSprite(&book, "star", 0, 50).empty());
  EXPECT_FALSE(BuildSprite(nullptr, "star", 50, 50).empty()) << "no book: a plain panel";
  EXPECT_TRUE(IsKnownSprite(&book, "coins3"));
  EXPECT_TRUE(IsKnownSprite(nullptr, "knob"));
  // "lock" still drew something above, so getting triangles back does not mean that a name is
  // known.
  EXPECT_FALSE(IsKnownSprite(&book, "lock"));
}

// The wedge the renderer draws is the ramp the physics drives on: flat underneath, rising to
// the full height at +Z.
TEST(ShapeMeshes, EachShapeFillsTheUnitBoxAndTheWedgeRisesTowardsPlusZ) {
  for (auto shape : {MeshRenderer::Shape::Box, MeshRenderer::Shape::Cylinder,
                     MeshRenderer::Shape::Wedge, MeshRenderer::Shape::Sphere}) {
    std::vector<float> m = ShapeMesh(shape);
    // A vertex is six floats, position then normal, and a triangle is three vertices, hence 18.
    ASSERT_EQ(m.size() % 18, 0u);
    // The bounds start outside the expected -0.5 to 0.5, crossed over, so the first vertex
    // replaces them all.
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
    // The top lies at y = 0.5; the slightly lower limit allows for rounding.
    if (wedge[i + 1] > 0.49f) {
      EXPECT_NEAR(wedge[i + 2], 0.5f, 1e-4) << "the top edge is at the front";
    }
  }
}

}  // namespace
}  // namespace sp::render
