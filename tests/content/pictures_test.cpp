/*
 * Checks the pictures that widgets name by string and the content draws as triangles. One test
 * loads the scenes in turn and looks up the picture names found on their images in the engine's
 * picture book. The others need no scene: they register the pictures alone, call the draw
 * functions through a painter that fills a vertex list, and judge the shape and shade of what came
 * out.
 */
#include "content/pictures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/picture.h"
#include "platform/engine/ui.h"
#include "state/progress_store.h"

namespace sp {
namespace {

// Every picture a widget of the game's scenes names is one the content drew, or the plain panel;
// a misspelt name would quietly draw as a panel in the window build.
TEST(GamePictures, EveryPictureTheScenesNameIsInTheBook) {
  Log::SetEcho(false);
  Engine engine;
  RegisterGameScenes(engine);
  // The level number is stored before any scene loads, so it is already there for whatever reads
  // it while a scene is being built.
  ProgressStore(engine).WriteInt(keys::kLevelNo, 1);
  const PictureBook& book = PictureBook::Of(engine);
  std::set<std::string> seen;
  for (int scene : {kSplashScene, kMenuScene, kGameplayScene}) {
    engine.LoadSceneNow(scene);
    // A frame is run after the load so that names set during the first update are checked too.
    engine.RunFrameSeconds(1.0 / 60);
    for (const Image* img : engine.FindObjectsOfType<Image>(true)) {
      seen.insert(img->sprite);
      // A template's picture is named when a copy is made (a day's coin pile).
      if (img->sprite == "panel" || img->sprite.empty()) continue;
      EXPECT_NE(book.Find(img->sprite), nullptr)
          << img->gameObject().Path() << " names \"" << img->sprite << "\"";
    }
  }
  // With no images found the loop above would check nothing and pass, so a count of distinct names
  // guards against that.
  EXPECT_GT(seen.size(), 10u) << "the scenes were walked";
}

// Each of them is whole triangles inside its box, at any shape of box.
TEST(GamePictures, EachIsDrawnAsWholeTrianglesInsideItsBox) {
  Engine engine;
  RegisterGamePictures(engine);
  const PictureBook& book = PictureBook::Of(engine);
  const char* names[] = {"button", "control",    "select",       "selected",    "Buy",
                         "toggle", "coin",       "coins",        "coins1",      "coins7",
                         "star",   "star_full",  "star_empty",   "lock",        "steering_wheel",
                         "tick",   "hand",       "ripple",       "highlight",   "pricetag",
                         "car",    "gear_drive", "gear_reverse", "tile_select", "claimed_shade",
                         "bar",    "reward_tile"};
  // A square, a wide and a tall box, to catch a drawing that fits only when both sides are equal.
  const struct { float w, h; } boxes[] = {{100, 100}, {300, 40}, {30, 120}};
  for (const char* name : names) {
    const PictureBook::Draw* draw = book.Find(name);
    ASSERT_NE(draw, nullptr) << name;
    for (auto box : boxes) {
      std::vector<SpriteVertex> v;
      Painter p(v);
      (*draw)(p, name, box.w, box.h);
      // An empty list would pass the checks below, as 0 divides by 3 and has no vertex outside the
      // box.
      ASSERT_FALSE(v.empty()) << name;
      EXPECT_EQ(v.size() % 3, 0u) << name;
      for (const SpriteVertex& c : v) {
        EXPECT_GE(c.p.x, -0.01f) << name << " " << box.w << "x" << box.h;
        EXPECT_LE(c.p.x, box.w + 0.01f) << name << " " << box.w << "x" << box.h;
        EXPECT_GE(c.p.y, -0.01f) << name << " " << box.w << "x" << box.h;
        EXPECT_LE(c.p.y, box.h + 0.01f) << name << " " << box.w << "x" << box.h;
      }
    }
  }
}

TEST(GamePictures, AnEmptyStarLooksDifferentFromAFullOneAndPilesGrowWithTheirNumber) {
  Engine engine;
  RegisterGamePictures(engine);
  const PictureBook& book = PictureBook::Of(engine);
  // The name is passed on to the draw function as well as used for the lookup, because a pile's
  // size depends on the number in it.
  auto draw = [&](const char* name) {
    std::vector<SpriteVertex> v;
    Painter p(v);
    (*book.Find(name))(p, name, 100, 100);
    return v;
  };
  bool darkInside = false;
  for (const SpriteVertex& v : draw("star_empty")) darkInside = darkInside || v.shade.r < 0.5f;
  EXPECT_TRUE(darkInside);
  // A vertex may be darker only if it is partly transparent: a red of 0.3 passes with alpha 0.5
  // but fails with alpha 1.
  for (const SpriteVertex& v : draw("star_full"))
    EXPECT_TRUE(v.shade.r >= 0.99f || v.shade.a < 1) << "a full star is all tint";
  // Vertex counts stand in for the number of coins, so three must give more than one.
  EXPECT_LT(draw("coins1").size(), draw("coins3").size());
  EXPECT_EQ(draw("coins").size(), draw("coins1").size()) << "no number: one coin";
}

}  // namespace
}  // namespace sp
