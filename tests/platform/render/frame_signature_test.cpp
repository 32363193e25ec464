/*
 * Checks that the signature of a frame depends on what the frame would show and on the window's
 * size. The fixture builds one small scene with a camera, a box, a text and an image, and a table
 * of changes is run against it. Each entry is applied, compared with the signature taken just
 * before, then undone, so all entries share the same scene and must leave it as they found it.
 */
#include "platform/render/frame_signature.h"

#include <gtest/gtest.h>

#include "platform/engine/camera.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/ui.h"

namespace sp::render {
namespace {

class FrameSignatureTest : public ::testing::Test {
 protected:
  // The undo steps in the table write these starting values back as literals, such as the text "0"
  // and the box at z = 10, so a value changed here must be changed there too.
  void SetUp() override {
    camera = &engine.CreateObject("Camera").AddComponent<Camera>();
    shape = &engine.CreateObject("Box").AddComponent<MeshRenderer>();
    shape->transform().SetPosition({0, 0, 10});
    GameObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Panel>().rect = {0, 0, 1280, 720};
    label = &canvas.CreateChild("Label").AddComponent<Text>();
    label->rect = {100, 100, 300, 50};
    label->text = "0";
    bar = &canvas.CreateChild("Bar").AddComponent<Image>();
    bar->rect = {100, 200, 300, 20};
    bar->sprite = "bar";
  }
  std::uint64_t Now() { return FrameSignature(engine, 1280, 720); }
  Engine engine;
  Camera* camera = nullptr;
  MeshRenderer* shape = nullptr;
  Text* label = nullptr;
  Image* bar = nullptr;
};

// Each change that shows on screen makes a new signature; undoing it gives the old one back, and
// changes far too small to see keep it.
TEST_F(FrameSignatureTest, ChangesThatShowAreSeenAndInvisibleOnesAreNot) {
  struct Case {
    const char* what;
    std::function<void()> change, undo;
    bool shows;
  };
  const std::vector<Case> cases = {
      {"a text", [&] { label->text = "1000"; }, [&] { label->text = "0"; }, true},
      {"a bar's fill", [&] { bar->fillAmount = 0.5f; }, [&] { bar->fillAmount = 1; }, true},
      {"a widget's place",
       [&] {
         label->animOffset = {0, 4};
       },
       [&] { label->animOffset = {}; }, true},
      {"a widget's fade", [&] { label->animAlpha = 0.5f; }, [&] { label->animAlpha = 1; }, true},
      {"a hidden widget", [&] { bar->gameObject().SetActive(false); },
       [&] { bar->gameObject().SetActive(true); }, true},
      {"a material",
       [&] {
         shape->material.color = {1, 0, 0, 1};
       },
       [&] { shape->material.color = Color::White(); }, true},
      {"a shape's place",
       [&] {
         shape->transform().SetPosition({0, 0.1f, 10});
       },
       [&] {
         shape->transform().SetPosition({0, 0, 10});
       },
       true},
      {"the camera",
       [&] {
         camera->transform().SetRotation(Quat::AngleAxis(2, {0, 1, 0}));
       },
       [&] { camera->transform().SetRotation({}); }, true},
      {"a creep of the camera",
       [&] {
         // The box is 10 units away, so this step is a millionth of the distance, far less than a
         // pixel.
         camera->transform().SetPosition({0, 0, 0.00001f});
       },
       [&] {
         camera->transform().SetPosition({0, 0, 0});
       },
       false},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = Now();
    c.change();
    EXPECT_EQ(Now() != before, c.shows) << c.what;
    c.undo();
    // Getting the exact old value back shows that the signature comes from the present state, not
    // from a count of changes.
    EXPECT_EQ(Now(), before) << c.what;
  }
  // Both sizes are 16:9, so the shape of the picture is the same and the size itself has to count.
  EXPECT_NE(FrameSignature(engine, 1280, 720), FrameSignature(engine, 1920, 1080))
      << "a resized window draws again";
}

}  // namespace
}  // namespace sp::render
